#include "app/home_page/home_page_tab_pane_reports.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tab_links.h"
#include "app/home_page/home_page_tabs_context.h"
#include "app/home_page/home_page_tabs_peers.h"
#include "core/library/library_tag_hooks.h"
#include "models/note_model.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/clock.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPair>

#include <string_view>

HomePageTabPaneReports::HomePageTabPaneReports(HomePageTabsContext& tabs) : tabs_(tabs) {}

HomePageTabPaneReports::~HomePageTabPaneReports() = default;

void HomePageTabPaneReports::onNoteStyleChangedInPane(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    // The library's entry of the note resolves the same style.
    if (const std::shared_ptr<NoteEntry> lib = tabs_.libraryEntry(note->file()); lib && lib != note) {
        lib->meta().styleOverride = note->meta().styleOverride;
        Q_EMIT lib->changed();
    }
    tabs_.notifyRebuilt();
    const std::shared_ptr<NoteEntry> current = tabs_.page().currentNote();
    if (!current || !current->sameFile(*note)) return;
    // Dirty first: a save refused while another runs is picked up later.
    tabs_.page().setDirty(true);
    tabs_.page().cancelSaveDebounce();
    tabs_.page().save(true);
}

QCoro::Task<void> HomePageTabPaneReports::onTitleChangedInPane(std::shared_ptr<NoteEntry> note, QString oldTitle,
                                                     QString newTitle) {
    std::weak_ptr<bool> self = alive_;
    const auto showTitle = [this, &note](const QString& title) {
        note->setTitle(title);
        // The library may list its own entry of the note: it shows the title
        // now, and the lists and the panes' link targets follow the listing.
        tabs_.peers().titleChangedInLibrary(note);
        // The field too, before the index write is awaited: the page's save
        // takes the note's title from it, and one run meanwhile would put
        // the old title back into the note and its record.
        if (tabs_.page().currentNote() == note) {
            tabs_.page().setSuppressDirtyMark(true);
            tabs_.setTitleField(title);
            tabs_.page().setSuppressDirtyMark(false);
        }
        if (tabs_.page().isMounted()) tabs_.notifyRebuilt();
    };
    showTitle(newTitle);
    const qint64 now = tabs_.page().services().clock->nowMs();
    if (FileService::instance().hasRepo()) {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append(qMakePair(note->id(), EncryptedRepo::Updater([newTitle, now](IndexRecord& r) {
                                     r.title = newTitle;
                                     r.titleUpdatedMs = now;
                                 })));
        try {
            auto updating = FileService::instance().repo()->batchUpdateMeta(std::move(updates));
            co_await std::move(updating);
        } catch (...) {
            // Refused (a locked vault): the old title stays, and the user hears why.
            if (self.expired()) co_return;
            showTitle(oldTitle);
            SignalService::instance().post(SignalType::error,
                                           bilingual(QStringLiteral("Rename failed: "), QStringLiteral("重命名失败: ")) +
                                               failureMessage(std::current_exception()));
            co_return;
        }
        if (self.expired()) co_return;
    }
    co_await tabs_.links().checkAndTriggerRefactor(note, oldTitle, newTitle);
    if (self.expired()) co_return;
    co_await tabs_.page().save(true);
}

void HomePageTabPaneReports::onFlagChangedInPane(const char* which) {
    const std::shared_ptr<NoteEntry> current = tabs_.page().currentNote();
    if (!current) return;
    const bool pinned = std::string_view(which) == "pinned";
    const bool value = pinned ? current->meta().pinned : current->meta().hidden;
    if (const std::shared_ptr<NoteEntry> lib = tabs_.libraryEntry(current->file()); lib && lib != current) {
        if (pinned) {
            lib->meta().pinned = value;
        } else {
            lib->meta().hidden = value;
        }
        Q_EMIT lib->changed();
    }
    if (FileService::instance().hasRepo()) {
        FileService::instance().repo()->batchUpdateMeta({{current->id(), [pinned, value](IndexRecord& r) {
                                                              if (pinned) {
                                                                  r.pinned = value;
                                                              } else {
                                                                  r.hidden = value;
                                                              }
                                                          }}},
                                                        true);
    }
    if (pinned) sortLibrary();
    tabs_.notifyRebuilt();
    tabs_.page().cancelSaveDebounce();
    tabs_.page().save(true);
}

void HomePageTabPaneReports::onTagsChangedInPane() {
    const std::shared_ptr<NoteEntry> current = tabs_.page().currentNote();
    if (!current) return;
    const QStringList names = current->tags();
    tabs_.peers().tagsChangedInLibrary(current);
    auto storing = storePaneTags(current->id(), names);
    Q_UNUSED(storing)
    tabs_.notifyRebuilt();
    tabs_.page().cancelSaveDebounce();
    tabs_.page().save(true);
}

QCoro::Task<void> HomePageTabPaneReports::storePaneTags(QString noteId, QStringList tags) {
    std::weak_ptr<bool> alive = alive_;
    if (!FileService::instance().hasRepo()) co_return;
    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
    try {
        QList<QPair<QString, EncryptedRepo::Updater>> updates;
        updates.append({noteId, [tags](IndexRecord& r) { r.tags = tags; }});
        auto updating = repo->batchUpdateMeta(std::move(updates), true);
        co_await std::move(updating);
    } catch (...) {
        if (!alive.expired()) SignalService::instance().post(SignalType::error, failureMessage(std::current_exception()));
        co_return;
    }
    if (alive.expired()) co_return;
    // The pane writes its own document, tags included: a rewrite of the
    // stored one would drop what is typed between its read and its write.
    if (EditorPaneState* pane = tabs_.findMountedEditorState(noteId); pane && pane->isWysiwyg()) {
        pane->flushMetaChange();
        auto flushing = NoteService::instance().flushPrimaryJson(noteId);
        co_await std::move(flushing);
        co_return;
    }
    // A pending write of the pane goes first: the rewrite reads what is stored.
    auto flushing = NoteService::instance().flushPrimaryJson(noteId);
    co_await std::move(flushing);
    if (alive.expired()) co_return;
    if (library::LibraryTagHooks* tagHooks = tabs_.peers().tagHooks()) {
        QList<QPair<QString, QStringList>> lists;
        lists.append({noteId, tags});
        auto rewriting = tagHooks->storeTagLists(std::move(lists), {}, true);
        co_await std::move(rewriting);
    }
}

void HomePageTabPaneReports::takeStoredTags(const QString& noteId, const Json& document) {
    const NoteMeta stored = primary_note::readMeta(document);
    EditorPaneState* pane = tabs_.findMountedEditorState(noteId);
    QList<std::shared_ptr<NoteEntry>> open = tabs_.tabs();
    open << tabs_.page().currentNote();
    if (pane) open << pane->note();
    for (const std::shared_ptr<NoteEntry>& e : open) {
        if (e && e->id() == noteId) e->meta().takeTagsOf(stored);
    }
    if (pane) pane->showChangedTags();
}

void HomePageTabPaneReports::sortLibrary() {
    // The library keeps the pin order the new flag changes.
    tabs_.peers().pinFlagChanged(tabs_.page().currentNote());
}
