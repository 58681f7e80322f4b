// The editor area the tabs show: its slots, the editor pane made for a
// note, the link targets and embeds its panes ask for, the mounted panes.
#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_links.h"
#include "widgets/editor_pane/editor_pane_state.h"
#include "widgets/toolbox/tabs/page_tab.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tab_links.h"
#include "app/home_page/home_page_tab_pane_reports.h"
#include "app/home_page/home_page_tab_snacks.h"
#include "app/home_page/page_snack.h"
#include "app/notes_app.h"
#include "core/library/library_tag_hooks.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "foundation/io/atomic_file.h"
#include "import/embed_content_query.h"
#include "app/home_page/library/note_picker_dialog.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "markdown/primary_markdown.h"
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
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <algorithm>
#include <mutex>
#include <stdexcept>

// ---- Editor area ------------------------------------------------------------------

QList<HomePageTabs::Slot> HomePageTabs::buildEditorArea() const {
    QList<Slot> area;
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!tabsInUse()) {
        Slot s;
        if (current) {
            s.note = current;
            s.key = singleEditorKey_;
            s.kind = paneOrDeck(current, s.key);
        } else {
            s.kind = SlotKind::placeholder;
        }
        area << s;
        return area;
    }
    if (tabs_.isEmpty()) {
        area << Slot{SlotKind::placeholder, nullptr, nullptr};
        return area;
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        Slot s;
        s.note = tabs_[i];
        if (std::abs(i - activeTabIndex_) > 1) {
            s.kind = SlotKind::empty;
        } else if (tabs_[i]->isMasked() && !tabs_[i]->meta().isDeck) {
            s.kind = SlotKind::loading;
            s.busy = !userAwaited_ && reading_.contains(tabs_[i]->file());
        } else {
            s.key = paneKeys_.value(tabs_[i]->file(), singleEditorKey_);
            s.kind = paneOrDeck(tabs_[i], s.key);
        }
        area << s;
    }
    return area;
}

bool HomePageTabs::showsDeck(const NoteEntry& note) {
    if (note.meta().isDeck) return true;
    try {
        const std::optional<IndexRecord> record = EncryptedRepo::to()->recordCopy(note.id());
        return record && record->isDeck;
    } catch (...) {
        return false;
    }
}

HomePageTabs::SlotKind HomePageTabs::paneOrDeck(const std::shared_ptr<NoteEntry>& note, const EditorPaneKeyPtr& key) const {
    if (!note || !showsDeck(*note)) return SlotKind::pane;
    const auto built = key ? paneNotes_.find(key.get()) : paneNotes_.end();
    if (built == paneNotes_.end() || !built->second || !built->second->sameFile(*note)) return SlotKind::deck;
    const auto pane = panes_.find(key.get());
    return pane != panes_.end() && pane->second && pane->second->hasUnsavedEdits() ? SlotKind::pane : SlotKind::deck;
}

QString HomePageTabs::deckPaperColorHex(const std::shared_ptr<NoteEntry>& note) const {
    if (!note) return {};
    return resolveNoteStyleFor(context().pageSettings(), note->meta().kind, note->meta().styleOverride).paperColorHex;
}

void HomePageTabs::openSourceNote(const QString& id) {
    for (const auto& e : context().listedNotes()) {
        if (!e || e->id() != id) continue;
        QPointer<HomePageTabs> self = this;
        QMetaObject::invokeMethod(this, [self, e] {
            if (self) self->openNoteInTab(e);
        }, Qt::QueuedConnection);
        return;
    }
}

QString HomePageTabs::sourceNoteTitle(const QString& id) const {
    for (const auto& e : context().listedNotes()) {
        if (e && e->id() == id) return e->title();
    }
    return {};
}

QVariantList HomePageTabs::editorAreaForView() const {
    QVariantList out;
    for (const Slot& s : buildEditorArea()) {
        QVariantMap m;
        switch (s.kind) {
        case SlotKind::pane: m.insert(QStringLiteral("kind"), QStringLiteral("pane")); break;
        case SlotKind::loading: m.insert(QStringLiteral("kind"), QStringLiteral("loading")); break;
        case SlotKind::empty: m.insert(QStringLiteral("kind"), QStringLiteral("empty")); break;
        case SlotKind::placeholder: m.insert(QStringLiteral("kind"), QStringLiteral("placeholder")); break;
        case SlotKind::deck: m.insert(QStringLiteral("kind"), QStringLiteral("deck")); break;
        }
        QObject* pane = s.key ? static_cast<QObject*>(s.key->currentState()) : nullptr;
        m.insert(QStringLiteral("pane"), QVariant::fromValue(pane));
        m.insert(QStringLiteral("title"), s.note ? s.note->title() : QString());
        out << m;
    }
    return out;
}

namespace tessik::detail_home_page_tabs {
bool currentIs(const HomePageTabs* tabs, const std::shared_ptr<NoteEntry>& note) {
    const std::shared_ptr<NoteEntry> current = tabs->context().currentNote();
    return current && note && current->sameFile(*note);
}
}  // namespace tessik::detail_home_page_tabs

EditorPaneArgs HomePageTabs::buildEditorPaneForNote(std::shared_ptr<NoteEntry> note, EditorPaneKeyPtr key) {
    EditorPaneArgs a;
    a.note = note;
    a.openedByStart = note && startNotes_.contains(note->file());
    a.appSettings = context().pageSettings();
    if (const std::optional<int> tab = peers_->restoredToolboxTab()) a.appSettings.toolboxLastTab = *tab;
    // The editor reads one settings object: the note's style folded into them.
    const ResolvedEditorStyle style =
        note ? resolveNoteStyleFor(a.appSettings, note->meta().kind, note->meta().styleOverride)
             : resolveNoteStyle(a.appSettings, std::nullopt, std::nullopt);
    a.settings = style.toAppSettings(a.appSettings);
    a.linkTargets = links_->linkTargets();
    a.paperColorHex = style.paperColorHex;
    QPointer<HomePageTabs> self = this;
    // The library's other notes; the picker over the page.
    a.onPickNote = [self, note]() -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
        if (!self) co_return std::nullopt;
        QList<std::shared_ptr<NoteEntry>> candidates;
        for (const auto& e : self->context().listedNotes())
            if (e && (!note || !e->sameFile(*note))) candidates << e;
        if (candidates.isEmpty()) co_return std::nullopt;
        std::shared_ptr<NoteEntry> chosen;
        if (self->hooks_.pickNote) chosen = co_await self->hooks_.pickNote(candidates);
        else chosen = co_await showNotePickerDialog(self->peers_->dialogHost(), candidates);
        if (!chosen) co_return std::nullopt;
        co_return std::make_pair(chosen->id(), chosen->title());
    };
    a.onEnterCanvasMode = [self](CanvasModeHandle handle) {
        if (self) self->peers_->canvasModeEntered(std::move(handle));
    };
    a.onExitCanvasMode = [self] {
        if (self) self->peers_->canvasModeLeft();
    };
    a.onShowExport = [self] {
        if (self) self->peers_->performPageOperation(PageOperation::showExportForCurrentNote);
    };
    a.onContentChanged = [self] {
        if (!self) return;
        if (!self->context().isDirty()) self->context().setDirty(true);
        self->context().markDirtyAndDebounce();
    };
    a.onSaveRequested = [self](const QString&) {
        if (self) self->context().save();
    };
    a.onMetaRestored = [self] {
        if (self) self->notifyRebuilt();
    };
    // A link or list inside the pane may open a note whose tab unmounts this
    // very pane (or gives it another note): the switch runs once the event
    // that asked for it has returned, never beneath the pane's own handler.
    a.onOpenLink = [self](const QString& text) {
        if (!self) return;
        QMetaObject::invokeMethod(self, [self, text] {
            if (!self) return;
            if (!self->peers_->openLink(text) && self->hooks_.openLink) self->hooks_.openLink(text);
        }, Qt::QueuedConnection);
    };
    // Files the editor inserts become encrypted attachments of this note;
    // large pictures may first be made smaller, as the settings say or the user chooses.
    a.onImportAttachment = [self, note](QString path) -> QCoro::Task<std::optional<QString>> {
        attachment_import::BytesPreparer prepare = imageCompressionPreparer(
            [self]() -> QQuickItem* {
                return self ? self->peers_->dialogHost() : nullptr;
            },
            [self] { return self ? self->context().app().settings() : AppSettings(); },
            [self](const AppSettings& next) {
                if (self) self->context().app().updateFullSettings(next);
            });
        auto importing = attachment_import::importFileAsAttachment(note ? note->id() : QString(), std::move(path), std::move(prepare));
        co_return co_await std::move(importing);
    };
    a.onTitleChanged = [self, note](QString oldTitle, QString newTitle) -> QCoro::Task<void> {
        if (self) co_await self->paneReports_->onTitleChangedInPane(note, std::move(oldTitle), std::move(newTitle));
    };
    a.onTagsChanged = [self] {
        if (self) self->paneReports_->onTagsChangedInPane();
    };
    a.onOpenTagCenter = [self] {
        if (self) self->peers_->openTagCenter();
    };
    // The new note's tab may unmount this pane: it opens once the dialog's
    // click has returned.
    a.onNewNoteWithContent = [self](const QString& markdown) {
        if (!self) return;
        QMetaObject::invokeMethod(self, [self, markdown] {
            if (self) self->peers_->newNoteWithContent(markdown);
        }, Qt::QueuedConnection);
    };
    a.onShowKnowledgeOrganizer = [self] {
        if (self) self->peers_->showKnowledgeOrganizer();
    };
    a.buildReminderContextForAi = [self] { return self ? self->peers_->reminderContextForAi() : QString(); };
    a.aiCreateReminder = [self](const QString& title) {
        if (self) self->peers_->aiCreateReminder(title);
    };
    // The settings the page holds are the ones it saves next: the flag goes there.
    a.onToolboxIntroShown = [self] {
        if (!self) return;
        AppSettings next = self->context().app().settings();
        if (next.toolboxHandleIntroShown) return;
        next.toolboxHandleIntroShown = true;
        self->context().app().updateFullSettings(next);
    };
    a.onToolboxOpenChanged = [self](bool open) {
        if (!self) return;
        self->peers_->recordToolboxOpen(open);
    };
    a.onPinnedChanged = [self] {
        if (self) self->paneReports_->onFlagChangedInPane("pinned");
    };
    // The page style editors: the app adopts and saves the settings; a
    // note's own style is saved with the note at once.
    a.onSettingsChanged = [self](const AppSettings& next) {
        if (self) self->context().app().updateFullSettings(next);
    };
    a.onStylePicked = [self](const EditorStylePick& pick) {
        if (self) self->context().app().applyEditorStylePick(pick);
    };
    a.onNoteStyleChanged = [self, note] {
        if (self) self->paneReports_->onNoteStyleChangedInPane(note);
    };
    a.onKindThemeChanged = [self](NoteKind kind, const std::optional<NoteStyleOverride>& theme) {
        if (!self) return;
        AppSettings next = self->context().app().settings();
        if (theme && !theme->isEmpty()) {
            next.kindThemes.insert(kind, *theme);
        } else {
            next.kindThemes.remove(kind);
        }
        self->context().app().updateFullSettings(next);
    };
    a.onPageLayoutChanged = [self](const PageLayoutUpdate& u) {
        if (!self) return;
        AppSettings next = self->context().app().settings();
        u.applyTo(next);
        self->context().app().updateFullSettings(next);
    };
    a.onHiddenChanged = [self] {
        if (self) self->paneReports_->onFlagChangedInPane("hidden");
    };
    a.onKindChanged = [self, note](NoteKind kind) {
        if (self) self->peers_->kindChangedInHeader(note, kind);
    };
    a.onOpenNote = [self](std::shared_ptr<NoteEntry> e) {
        if (!self) return;
        QMetaObject::invokeMethod(self, [self, e = std::move(e)] {
            if (self) self->openNoteInTab(e);
        }, Qt::QueuedConnection);
    };
    a.onGetEmbedContent = [self](QString target) -> QCoro::Task<std::optional<blocks::EmbedContent>> {
        if (!self) co_return std::nullopt;
        auto loading = self->links().getEmbedContent(std::move(target));
        std::optional<blocks::EmbedContent> content = co_await std::move(loading);
        co_return content;
    };
    a.onFetchNoteBlocks = [self](QString title) -> QCoro::Task<QList<links::NoteBlockInfo>> {
        if (!self) co_return {};
        auto fetching = self->links().fetchNoteBlocks(std::move(title));
        QList<links::NoteBlockInfo> blocks = co_await std::move(fetching);
        co_return blocks;
    };
    a.onQueryNoteContentForPreview = [self](QString target) -> QCoro::Task<std::optional<QString>> {
        if (!self) co_return std::nullopt;
        auto querying = self->links().queryNoteContentForPreview(std::move(target));
        std::optional<QString> preview = co_await std::move(querying);
        co_return preview;
    };
    a.onQueryNoteTagsForPreview = [self](QString target) -> QCoro::Task<QStringList> {
        co_return self ? self->links().queryNoteTagsForPreview(target) : QStringList();
    };
    a.onApplyDecorationsExternally = [self](QString noteId, QList<Decoration> decorations) {
        if (self) self->links().applyDecorationsExternally(noteId, decorations);
    };
    a.onAppendContentToNote = [self](const QString& markdown) {
        if (!self) return;
        auto appending = self->links().appendContentToNote(markdown);
        Q_UNUSED(appending)
    };
    a.onNoteLockChanged = [self, note](bool locked) {
        if (!self) return;
        if (tessik::detail_home_page_tabs::currentIs(self, note)) {
            self->peers_->setCurrentNoteHasNp(locked);
        }
        self->notifyRebuilt();
    };
    a.showSnack = [self](const QString& text) {
        if (self) self->showSnack(text);
    };
    a.snackBarHost = snacks_.get();
    // The header's cover picture, from the pane's note.
    a.onLoadAttachment = [note](QString resourceId) -> QCoro::Task<QByteArray> {
        if (!note) throw std::runtime_error("onLoadAttachment: no current note");
        const QString id = library::noteIdOf(*note);
        file_service::ResolvedResource resolved =
            co_await FileService::instance().resolveResourceOrThrow(id, resourceId, QStringLiteral("coverImage"));
        co_return std::move(resolved.bytes);
    };
    a.allNotes = [self]() -> QList<std::shared_ptr<NoteEntry>> {
        if (!self) return {};
        return self->context().listedNotes();
    };
    a.key = key ? key : singleEditorKey_;
    BacklinksPanelInputs links{note, a.allNotes, a.onOpenNote, a.paperColorHex};
    std::shared_ptr<BacklinksPanelController> panel = backlinksPanels_.value(a.key.get()).lock();
    if (panel) {
        panel->setInputs(std::move(links));
    } else {
        // Freed after the current event: the pane's view lets go of it first.
        panel = std::shared_ptr<BacklinksPanelController>(new BacklinksPanelController(std::move(links)),
                                                          [](BacklinksPanelController* p) { p->deleteLater(); });
        backlinksPanels_.insert(a.key.get(), panel);
    }
    a.backlinksPanel = std::move(panel);
    return a;
}

void HomePageTabs::rebuild() {
    // Mount what the area shows, unmount the rest; a pane keeps its key.
    QSet<EditorPaneKey*> live;
    beginPaneWalk();
    auto walked = qScopeGuard([this] { endPaneWalk(); });
    for (const Slot& s : buildEditorArea()) {
        if (s.kind != SlotKind::pane || !s.key) continue;
        live.insert(s.key.get());
        auto it = panes_.find(s.key.get());
        if (it != panes_.end() && paneNotes_[s.key.get()] == s.note) continue;
        if (it != panes_.end()) {
            // The tab's pane follows its new note; it saves the old one first.
            it->second->updateArgs(buildEditorPaneForNote(s.note, s.key));
            paneNotes_[s.key.get()] = s.note;
            continue;
        }
        auto pane = std::make_unique<EditorPaneState>(buildEditorPaneForNote(s.note, s.key), this);
        pane->load();
        paneNotes_[s.key.get()] = s.note;
        std::unique_ptr<EditorPaneState>& mounted = panes_[s.key.get()];
        // One a reentrant rebuild mounted during the load goes after this one.
        if (mounted) retiredPanes_.push_back(std::move(mounted));
        mounted = std::move(pane);
    }
    QList<EditorPaneKey*> unmounted;
    for (const auto& [key, pane] : panes_) {
        if (!live.contains(key)) unmounted << key;
    }
    for (EditorPaneKey* key : unmounted) dropPane(key);
    // The panes that went are torn down before the views hear of it.
    walked.dismiss();
    endPaneWalk();
    notifyRebuilt();
}

void HomePageTabs::endPaneWalk() {
    if (--walkingPanes_ > 0) return;
    // Taken out first: a pane's teardown may walk the panes again.
    std::vector<std::unique_ptr<EditorPaneState>> gone = std::exchange(retiredPanes_, {});
    gone.clear();
}

void HomePageTabs::forEachPane(const std::function<void(EditorPaneState&)>& visit) {
    QList<EditorPaneState*> walk;
    for (const auto& [key, pane] : panes_) walk << pane.get();
    beginPaneWalk();
    const auto walked = qScopeGuard([this] { endPaneWalk(); });
    for (EditorPaneState* pane : walk) {
        const bool live = std::any_of(panes_.cbegin(), panes_.cend(), [pane](const auto& p) { return p.second.get() == pane; });
        if (live) visit(*pane);
    }
}

void HomePageTabs::dropPane(EditorPaneKey* key) {
    paneNotes_.erase(key);
    auto node = panes_.extract(key);
    if (node.empty()) return;
    if (walkingPanes_ > 0) {
        retiredPanes_.push_back(std::move(node.mapped()));
        return;
    }
    node.mapped().reset();
}

void HomePageTabs::dropAllPanes() {
    // Emptied before any pane goes: its teardown's listeners see no pane.
    std::map<EditorPaneKey*, std::unique_ptr<EditorPaneState>> gone = std::exchange(panes_, {});
    paneNotes_.clear();
    for (auto& [key, pane] : gone) {
        if (walkingPanes_ > 0) {
            retiredPanes_.push_back(std::move(pane));
        } else {
            pane.reset();
        }
    }
}

QList<EditorPaneState*> HomePageTabs::mountedPanes() const {
    QList<EditorPaneState*> out;
    for (const auto& [key, pane] : panes_) out << pane.get();
    return out;
}

EditorPaneState* HomePageTabs::activeEditor() const {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (!current) return nullptr;
    if (EditorPaneKeyPtr key = paneKeys_.value(current->file()); key && key->isMounted()) return key->currentState();
    return singleEditorKey_->currentState();
}

EditorPaneState* HomePageTabs::findMountedEditorState(const QString& noteId) const {
    for (const QString& path : paneKeyOrder_) {
        const EditorPaneKeyPtr key = paneKeys_.value(path);
        if (key && key->isMounted() && NoteEntry::idFromFile(path) == noteId) return key->currentState();
    }
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (current && current->id() == noteId) return singleEditorKey_->currentState();
    return nullptr;
}

void HomePageTabs::restylePaneOf(const std::shared_ptr<NoteEntry>& note) {
    if (!note) return;
    EditorPaneKeyPtr key = keyFor(note);
    if (!key && context().currentNote() == note) key = singleEditorKey_;
    if (key && key->isMounted()) key->currentState()->updateArgs(buildEditorPaneForNote(note, key));
    notifyRebuilt();
}

void HomePageTabs::flushCurrentEditorMetaChange() {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    EditorPaneKeyPtr key = (paneKeys_.isEmpty() || !current) ? singleEditorKey_ : paneKeys_.value(current->file());
    if (key && key->isMounted()) key->currentState()->flushMetaChange();
}
