// The save chain's flushes of the tabs' panes and what a pane reports
// back (a title, a flag or the tags changed).
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/page_snack.h"
#include "app/notes_app.h"
#include "core/library/library_tag_hooks.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "foundation/io/atomic_file.h"
#include "import/embed_content_query.h"
#include "import/wiki_link_rename.h"
#include "core/derived/derived_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "import/note_blocks_query.h"
#include "models/note_model.h"
#include "core/app_settings/note_style_resolver.h"
#include "models/primary_note_doc.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/file_service/attachment_import.h"
#include "services/file_service/file_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "widgets/dialogs/image_compression_dialog.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <algorithm>
#include <mutex>
#include <stdexcept>

// ---- Save-chain flushes -----------------------------------------------------------

QCoro::Task<void> HomePageTabs::flushAndSave() {
    QPointer<HomePageTabs> self = this;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    EditorPaneState* pane = current ? findMountedEditorState(current->id()) : nullptr;
    if (!pane) pane = activeEditor();
    if (pane) {
        try {
            co_await pane->flushSaveChainAsync();
        } catch (...) {
            // The note store reports its failure with a retry; the entry is still saved.
            qWarning().noquote() << "[Tabs] flush before save failed:" << failureMessage(std::current_exception());
        }
        if (!self) co_return;
    }
    co_await context().save();
}

void HomePageTabs::flushCurrentEditorIfDirty() {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    EditorPaneKeyPtr key = (paneKeys_.isEmpty() || !current) ? singleEditorKey_ : paneKeys_.value(current->file());
    // In the narrow layout the current note is in the single pane even
    // though tabs exist; the active pane is whichever is mounted.
    if ((!key || !key->isMounted()) && current) {
        if (EditorPaneState* active = activeEditor()) {
            active->flushSaveChain();
            return;
        }
    }
    if (key && key->isMounted()) key->currentState()->flushSaveChain();
}

void HomePageTabs::flushEditorDrafts() {
    // Every mounted pane: with tabs in the narrow layout the note is shown
    // by the single pane, which must not be missed.
    for (const auto& [key, pane] : panes_) pane->flushSaveChain();
}

bool HomePageTabs::isNoteEditing(const QString& noteId) const {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (current && current->id() == noteId) return true;
    if (!tabsEnabled()) return false;
    for (const auto& e : context().listedNotes()) {
        if (e->id() == noteId && paneKeys_.contains(e->file())) return true;
    }
    return false;
}

// ---- Pane callbacks ---------------------------------------------------------------

QCoro::Task<void> HomePageTabs::onTitleChangedInPane(std::shared_ptr<NoteEntry> note, QString oldTitle,
                                                     QString newTitle) {
    QPointer<HomePageTabs> self = this;
    const auto showTitle = [this, &note](const QString& title) {
        note->setTitle(title);
        // The library may list its own entry of the note: it shows the title
        // now, and the lists and the panes' link targets follow the listing.
        peers_->titleChangedInLibrary(note);
        // The field too, before the index write is awaited: the page's save
        // takes the note's title from it, and one run meanwhile would put
        // the old title back into the note and its record.
        if (context().currentNote() == note) {
            context().setSuppressDirtyMark(true);
            setTitleField(title);
            context().setSuppressDirtyMark(false);
        }
        if (context().isMounted()) notifyRebuilt();
    };
    showTitle(newTitle);
    const qint64 now = context().services().clock->nowMs();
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
            if (!self) co_return;
            showTitle(oldTitle);
            SignalService::instance().post(SignalType::error,
                                           bilingual(QStringLiteral("Rename failed: "), QStringLiteral("重命名失败: ")) +
                                               failureMessage(std::current_exception()));
            co_return;
        }
        if (!self) co_return;
    }
    co_await checkAndTriggerRefactor(note, oldTitle, newTitle);
    if (!self) co_return;
    co_await context().save(true);
}

QCoro::Task<void> HomePageTabs::checkAndTriggerRefactor(std::shared_ptr<NoteEntry> note, QString oldTitle,
                                                        QString newTitle) {
    if (newTitle.isEmpty() || newTitle == oldTitle) co_return;
    NoteResolver::instance().handleTitleChange(note->id(), oldTitle, newTitle);
    if (oldTitle.isEmpty()) co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        co_await batchUpdateWikiLinks(oldTitle, newTitle, note);
    } catch (...) {
        qWarning().noquote() << "[WikiLink] rename of links failed:" << failureMessage(std::current_exception());
    }
    // Also when no index knew a linking note: what the open editors show follows.
    if (!alive.expired()) repairAllEditorWikiLinks(oldTitle, newTitle);
}

namespace tessik::detail_home_page_tabs_pane_events {

QStringList linkingNoteIds(const QString& renamedId, const QString& oldTitle) {
    QStringList ids;
    DerivedService& derived = DerivedService::instance();
    if (derived.isInitialized()) {
        for (const BacklinkIndexEntry& e : derived.getBacklinksTo(renamedId)) {
            if (!ids.contains(e.noteId)) ids << e.noteId;
        }
    }
    if (ids.isEmpty()) ids = KnowledgeService::instance().getBacklinksFor(oldTitle);
    return ids;
}

KnowledgeVaultReader knowledgeReader(std::shared_ptr<EncryptedRepo> repo) {
    KnowledgeVaultReader r;
    r.noteIdFromPath = [](const QString& path) { return library::noteIdFromPath(path); };
    r.hasNotePassword = [](QString id) -> QCoro::Task<bool> {
        const bool has = co_await FileService::instance().hasNotePassword(std::move(id));
        co_return has;
    };
    r.cachedNotePassword = [](const QString& id) { return FileService::instance().getCachedNpPassword(id); };
    r.readPrimaryJson = [repo](QString id, std::optional<QString> np) -> QCoro::Task<std::optional<Json>> {
        std::optional<Json> doc = co_await repo->readPrimaryJson(std::move(id), std::nullopt, std::move(np));
        co_return doc;
    };
    r.readPlain = [repo](QString id, std::optional<QString> np) -> QCoro::Task<QString> {
        QString text = co_await repo->noteKeys().readPlain(std::move(id), std::move(np));
        co_return text;
    };
    return r;
}

}  // namespace tessik::detail_home_page_tabs_pane_events

QCoro::Task<void> HomePageTabs::batchUpdateWikiLinks(QString oldTitle, QString newTitle,
                                                     std::shared_ptr<NoteEntry> renamed) {
    namespace d = tessik::detail_home_page_tabs_pane_events;
    if (oldTitle == newTitle || oldTitle.isEmpty() || newTitle.isEmpty() || !renamed) co_return;
    std::weak_ptr<bool> alive = alive_;
    QStringList linking = d::linkingNoteIds(renamed->id(), oldTitle);
    if (linking.isEmpty() && FileService::instance().hasRepo()) {
        // Neither index knows a link yet (the derived one still building
        // after the vault opened): the title index is read from the notes now.
        QList<KnowledgeNote> listed;
        for (const auto& e : context().listedNotes()) listed.append(KnowledgeNote{e->file(), e->title()});
        co_await KnowledgeService::instance().rebuildIndex(d::knowledgeReader(FileService::instance().repo()),
                                                           std::move(listed));
        if (alive.expired()) co_return;
        linking = KnowledgeService::instance().getBacklinksFor(oldTitle);
    }
    if (linking.isEmpty()) co_return;
    SignalService::instance().post(
        SignalType::refactoring,
        bilingual(QStringLiteral("Refactoring %1 references...").arg(linking.size()),
                  QStringLiteral("正在重构 %1 处引用...").arg(linking.size())));
    int updated = 0;
    for (const QString& id : linking) {
        if (alive.expired()) co_return;
        std::shared_ptr<NoteEntry> entry;
        for (const auto& e : context().listedNotes()) {
            if (e->id() == id) entry = e;
        }
        if (!entry) {
            qWarning().noquote() << "[WikiLink]" << id << ":"
                                 << bilingual(QStringLiteral("Note not found in memory"), QStringLiteral("笔记在内存中未找到"));
            continue;
        }
        bool rewritten = false;
        try {
            // The stored document, read after an open editor of the note
            // wrote what it holds, and reloaded into it after: nothing
            // typed there is lost, and its next save keeps the new links.
            NoteService& notes = NoteService::instance();
            std::optional<Json> document = co_await notes.beginOutsideEdit(id);
            if (document && wiki_rename::updatePrimaryJsonWikiTargets(*document, oldTitle, newTitle) > 0) {
                const qint64 now = context().services().clock->nowMs();
                if (auto meta = document->find("meta"); meta != document->end() && meta->is_object()) {
                    (*meta)["updated_at"] = now;
                }
                std::function<void(IndexRecord&)> stamp = [now](IndexRecord& r) { r.updated = now; };
                co_await notes.finishOutsideEdit(id, std::move(*document), std::move(stamp));
                rewritten = true;
            }
        } catch (...) {
            qWarning().noquote() << "[WikiLink] document of" << id << ":" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
        try {
            if (!entry->meta().enc && !entry->isMasked()) {
                if (std::optional<QString> body = wiki_rename::replaceMarkdownWikiLinks(entry->text(), oldTitle, newTitle)) {
                    const qint64 now = context().services().clock->nowMs();
                    entry->setBody(*body, now);
                    entry->meta().updatedMs = now;
                    if (FileService::instance().hasRepo()) {
                        EncryptedRepo::Updater stamp = [now](IndexRecord& r) { r.updated = now; };
                        co_await FileService::instance().repo()->updateIndexMeta(id, std::move(stamp));
                    }
                    rewritten = true;
                }
            }
        } catch (...) {
            qWarning().noquote() << "[WikiLink] text of" << id << ":" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
        if (rewritten) ++updated;
        if (DerivedService::instance().isInitialized()) DerivedService::instance().updateNoteDebounced(id);
    }
    if (alive.expired()) co_return;
    repairAllEditorWikiLinks(oldTitle, newTitle);
    KnowledgeService& knowledge = KnowledgeService::instance();
    knowledge.updateTitleCache(renamed->id(), newTitle);
    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();  // "FileService not initialized" without one
    QList<KnowledgeNote> listed;
    for (const auto& e : context().listedNotes()) listed.append(KnowledgeNote{e->file(), e->title()});
    co_await knowledge.rebuildIndex(d::knowledgeReader(repo), std::move(listed));
    if (alive.expired()) co_return;
    SignalService::instance().post(SignalType::saved, bilingual(QStringLiteral("Updated %1 links").arg(updated),
                                                                QStringLiteral("已更新 %1 个链接").arg(updated)));
}

void HomePageTabs::onFlagChangedInPane(const char* which) {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) return;
    const bool pinned = std::string_view(which) == "pinned";
    const bool value = pinned ? current->meta().pinned : current->meta().hidden;
    if (const std::shared_ptr<NoteEntry> lib = libraryEntry(current->file()); lib && lib != current) {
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
    notifyRebuilt();
    context().cancelSaveDebounce();
    context().save(true);
}

void HomePageTabs::onTagsChangedInPane() {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) return;
    const QStringList names = current->tags();
    peers_->tagsChangedInLibrary(current);
    auto storing = storePaneTags(current->id(), names);
    Q_UNUSED(storing)
    notifyRebuilt();
    context().cancelSaveDebounce();
    context().save(true);
}

QCoro::Task<void> HomePageTabs::storePaneTags(QString noteId, QStringList tags) {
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
    if (EditorPaneState* pane = findMountedEditorState(noteId); pane && pane->isWysiwyg()) {
        pane->flushMetaChange();
        auto flushing = NoteService::instance().flushPrimaryJson(noteId);
        co_await std::move(flushing);
        co_return;
    }
    // A pending write of the pane goes first: the rewrite reads what is stored.
    auto flushing = NoteService::instance().flushPrimaryJson(noteId);
    co_await std::move(flushing);
    if (alive.expired()) co_return;
    if (library::LibraryTagHooks* tagHooks = peers_->tagHooks()) {
        QList<QPair<QString, QStringList>> lists;
        lists.append({noteId, tags});
        auto rewriting = tagHooks->storeTagLists(std::move(lists), {}, true);
        co_await std::move(rewriting);
    }
}

void HomePageTabs::takeStoredTags(const QString& noteId, const Json& document) {
    const NoteMeta stored = primary_note::readMeta(document);
    EditorPaneState* pane = findMountedEditorState(noteId);
    QList<std::shared_ptr<NoteEntry>> open = tabs_;
    open << context().currentNote();
    if (pane) open << pane->note();
    for (const std::shared_ptr<NoteEntry>& e : open) {
        if (e && e->id() == noteId) e->meta().takeTagsOf(stored);
    }
    if (pane) pane->showChangedTags();
}

void HomePageTabs::sortLibrary() {
    // The library keeps the pin order the new flag changes.
    peers_->pinFlagChanged(context().currentNote());
}
