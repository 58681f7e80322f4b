#include "app/home_page/home_page_tabs.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_last_opened.h"
#include "app/home_page/home_page_tab_fields.h"
#include "app/home_page/home_page_tab_pane_reports.h"
#include "app/home_page/home_page_tab_bar.h"
#include "app/home_page/home_page_tab_commands.h"
#include "app/home_page/home_page_tab_links.h"
#include "app/home_page/home_page_tab_snacks.h"
#include "app/home_page/home_page_tabs_owners.h"
#include "app/home_page/home_page_toolbox_hand_off.h"
#include "app/home_page/tab_preview.h"
#include "app/home_page/page_snack.h"
#include "app/notes_app.h"
#include "core/library/library_tag_hooks.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "core/library/library_entries.h"
#include "core/window_manager/window_registry.h"
#include "foundation/io/atomic_file.h"
#include "import/embed_content_query.h"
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
#include "widgets/editor_pane/editor_pane_ai.h"
#include "widgets/editor_pane/editor_pane_links.h"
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

namespace tessik::detail_home_page_tabs {

bool startsWithFrontMatter(const QString& body) {
    qsizetype i = 0;
    while (i < body.size() && body.at(i).isSpace()) ++i;
    return body.mid(i, 3) == QLatin1String("---");
}

// Waits for every task, in parallel.
QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks) {
    for (auto& t : tasks) co_await std::move(t);
}

}  // namespace tessik::detail_home_page_tabs

// ---- Construction -----------------------------------------------------------------

HomePageTabs::HomePageTabs(HomePageContext& page, std::unique_ptr<HomePageTabsPeers> peers)
    : HomePageTabs(page, std::move(peers), Hooks()) {}

HomePageTabs::HomePageTabs(HomePageContext& page, std::unique_ptr<HomePageTabsPeers> peers, Hooks hooks)
    : HomePagePart(page, QStringLiteral("tabs")), peers_(std::move(peers)),
      ownersContext_(std::make_unique<OwnersContext>(*this)) {
    dialog_ = new TabDialogController(this);
    slotsModel_ = new KeyedListModel({"kind", "pane", "title", "busy", "noteId", "paperColorHex"}, this);
    tabBar_ = new HomePageTabBar(*ownersContext_, this);
    links_ = std::make_unique<HomePageTabLinks>(*ownersContext_);
    snacks_ = std::make_unique<HomePageTabSnacks>(page);
    toolbox_ = std::make_unique<HomePageToolboxHandOff>(*ownersContext_);
    lastOpened_ = std::make_unique<HomePageLastOpened>(page);
    paneReports_ = std::make_unique<HomePageTabPaneReports>(*ownersContext_);
    fields_ = std::make_unique<HomePageTabFields>(page);
    // A note an outside client makes a deck note shows its slides once its
    // editor holds nothing unwritten.
    connect(&NoteService::instance(), &NoteService::primaryJsonReplaced, this, [this](const QString& noteId) {
        const int tab = tabIndexOfNoteId(noteId);
        const std::shared_ptr<NoteEntry> note = tab >= 0 ? tabs_[tab] : context().currentNote();
        if (note && note->id() == noteId && showsDeck(*note)) rebuild();
    });
    page.whenListedNotesChange(this, [this] {
        // Without a pane nothing needs the titles; a locked vault's go with them.
        if (panes_.empty()) {
            links_->dropLinkTargets();
            return;
        }
        const links::NoteTitleSet targets = links_->linkTargets();
        forEachPane([&targets](EditorPaneState& pane) { pane.part<EditorPaneLinks>()->setLinkTargets(targets); });
    });
    // The panes' editing surface, for the views.
    docedit::DocumentEditorItem::registerQmlType();
    setHooks(std::move(hooks));
    page.setScreenView(QStringLiteral("editorArea"), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/app/home_page/EditorArea.qml")));
    commands_ = std::make_unique<HomePageTabCommands>(*ownersContext_);
}

HomePageTabs::~HomePageTabs() {
    *alive_ = false;
    // The bound commands hold the host weakly and do nothing from here on.
    commands_.reset();
    dropAllPanes();
    retiredPanes_.clear();
}

void HomePageTabs::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    if (!hooks_.registry) hooks_.registry = &WindowRegistry::instance();
    if (!hooks_.unlockMaskedNote) {
        hooks_.unlockMaskedNote = [this](std::shared_ptr<NoteEntry> e) { return defaultUnlock(std::move(e)); };
    }
    if (!hooks_.ask) {
        hooks_.ask = [this](QString t, QString x, QList<std::pair<QString, QString>> b) {
            return dialog_->ask(std::move(t), std::move(x), std::move(b));
        };
    }
    snacks_->setShowHook(hooks_.showSnack);
    if (!hooks_.subWindowIds) {
        hooks_.subWindowIds = []() -> QCoro::Task<QList<int>> { co_return QList<int>{}; };
    }
    if (!hooks_.invokeWindow) {
        hooks_.invokeWindow = [](int, QString method, Json) -> QCoro::Task<Json> {
            throw StateError(QStringLiteral("No window answers ") + method);
            co_return Json();
        };
    }
}

void HomePageTabs::initStep(HomeInitStep step) {
    if (step == HomeInitStep::fieldListeners) {
        // The title field is written through setTitleField; nothing to hook.
    }
}

void HomePageTabs::settingsChanged(const AppSettings& previous) {
    if (previous.enableMultiTab != context().pageSettings().enableMultiTab) rebuild();
    // Every open note resolves its style over the new settings (a kind's
    // theme reaches the other notes of that kind at once).
    forEachPane([this](EditorPaneState& pane) {
        AppSettings next = context().pageSettings();
        if (const std::optional<int> tab = peers_->restoredToolboxTab()) next.toolboxLastTab = *tab;
        pane.adoptAppSettings(next);
    });
}

void HomePageTabs::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::tabPreview) {
        dialog_->dismiss();
        tabBar_->preview()->dismiss();
    }
    if (step == HomeDisposeStep::windowRegistry) {
        // Unmounting hands what the panes still hold to the note store.
        dropAllPanes();
    }
}

// ---- Small helpers ----------------------------------------------------------------

bool HomePageTabs::tabsEnabled() const { return context().pageSettings().enableMultiTab; }

bool HomePageTabs::tabsInUse() const { return tabsEnabled() && !narrow_; }

void HomePageTabs::setNarrow(bool narrow) {
    if (narrow_ == narrow) return;
    narrow_ = narrow;
    rebuild();
}

QStringList HomePageTabs::tabTitles() const {
    QStringList out;
    for (const auto& t : tabs_) out << t->title();
    return out;
}

QString HomePageTabs::snack() const { return context().snack()->text(); }

void HomePageTabs::showSnack(const QString& text, int ms) { snacks_->showSnack(text, ms); }

void HomePageTabs::setUserAwaited(bool awaited) {
    if (userAwaited_ == awaited) return;
    userAwaited_ = awaited;
    syncSlots();
}

void HomePageTabs::notifyRebuilt() {
    syncSlots();
    tabBar_->sync();
    Q_EMIT rebuilt();
}

void HomePageTabs::syncSlots() {
    QList<KeyedListModel::Row> slotRows;
    for (const Slot& s : buildEditorArea()) {
        KeyedListModel::Row r;
        r.key = s.note && tabsInUse() ? s.note->file() : QStringLiteral("single");
        QString kind;
        switch (s.kind) {
        case SlotKind::pane: kind = QStringLiteral("pane"); break;
        case SlotKind::loading: kind = QStringLiteral("loading"); break;
        case SlotKind::empty: kind = QStringLiteral("empty"); break;
        case SlotKind::placeholder: kind = QStringLiteral("placeholder"); break;
        case SlotKind::deck: kind = QStringLiteral("deck"); break;
        }
        QObject* pane = s.key ? static_cast<QObject*>(s.key->currentState()) : nullptr;
        r.fields = {{QStringLiteral("kind"), kind},
                    {QStringLiteral("pane"), QVariant::fromValue(pane)},
                    {QStringLiteral("title"), s.note ? s.note->title() : QString()},
                    {QStringLiteral("busy"), s.busy},
                    {QStringLiteral("noteId"), s.note ? s.note->id() : QString()},
                    {QStringLiteral("paperColorHex"), s.kind == SlotKind::deck ? deckPaperColorHex(s.note) : QString()}};
        slotRows << r;
    }
    slotsModel_->sync(slotRows);
}

void HomePageTabs::remaskLeaving() {
    const std::shared_ptr<NoteEntry> current = context().currentNote();
    if (context().pageSettings().npCachePolicy != QLatin1String("none") || !current || !current->meta().hasNp) return;
    const QString id = current->id();
    current->mask();
    FileService::instance().clearSessionCache(id);
    NoteService::instance().clearPrimaryJsonCache(id);
}

std::shared_ptr<NoteEntry> HomePageTabs::libraryEntry(const QString& path) const {
    for (const auto& e : context().listedNotes()) {
        if (e && e->isFile(path)) return e;
    }
    return nullptr;
}

QCoro::Task<QString> HomePageTabs::plainBodyOf(std::shared_ptr<NoteEntry> entry, QString text) {
    // Older notes carry their metadata as front matter above the body.
    if (!text.isEmpty() && tessik::detail_home_page_tabs::startsWithFrontMatter(text)) {
        try {
            std::shared_ptr<NoteEntry> parsed = NoteService::instance().parseNote(entry->file(), text);
            if (parsed) co_return parsed->text();
        } catch (...) {
        }
    }
    co_return text;
}

QCoro::Task<std::optional<QString>> HomePageTabs::defaultUnlock(std::shared_ptr<NoteEntry> entry) {
    // Notes with their own password are asked for it first.
    if (!entry) co_return std::nullopt;
    std::optional<QString> np;
    if (entry->meta().hasNp) {
        QCoro::Task<std::optional<QString>> unlocking = peers_->unlockMaskedNote(entry);
        const std::optional<QString> unlocked = co_await std::move(unlocking);
        if (!unlocked) co_return std::nullopt;
        np = FileService::instance().getCachedNpPassword(entry->id());
        // A legacy note's body comes back whole.
        if (!unlocked->isEmpty()) co_return unlocked;
    }
    std::optional<Json> doc = co_await NoteService::instance().tryReadPrimaryJson(entry->id(), np);
    if (!doc) {
        // A note made from an imported file holds Markdown until its first
        // save: its body is that text, not an empty page to save over it.
        if (!NoteService::instance().primaryJsonExists(entry->id())) {
            try {
                auto reading = EncryptedRepo::to()->noteKeys().readPlain(entry->id());
                QString legacy = co_await std::move(reading);
                co_return legacy;
            } catch (...) {
            }
        }
        co_return QString();
    }
    QStringList lines;
    const Json& d = doc->contains("doc") ? (*doc)["doc"] : Json::object();
    if (d.contains("root") && d["root"].is_array() && d.contains("blocks") && d["blocks"].is_object()) {
        for (const Json& id : d["root"]) {
            if (!id.is_string() || !d["blocks"].contains(id.get<std::string>())) continue;
            const Json& b = d["blocks"][id.get<std::string>()];
            if (b.contains("content") && b["content"].is_object() && b["content"].contains("text") &&
                b["content"]["text"].is_string()) {
                lines << json::toQ(b["content"]["text"].get<std::string>());
            }
        }
    }
    co_return lines.join(QLatin1Char('\n'));
}

EditorPaneKeyPtr HomePageTabs::keyFor(const std::shared_ptr<NoteEntry>& note) const {
    if (!note) return nullptr;
    return paneKeys_.value(note->file());
}

// ---- Opening ----------------------------------------------------------------------

QCoro::Task<bool> HomePageTabs::showInItsWindow(QString id) {
    QPointer<HomePageTabs> self = this;
    const std::optional<int> window = co_await hooks_.registry->findNoteWindow(id);
    if (!self) co_return true;
    if (!window || *window == 0) co_return false;
    bool listed = false;
    bool live = false;
    try {
        const QList<int> ids = co_await hooks_.subWindowIds();
        listed = true;
        live = ids.contains(*window);
    } catch (...) {
    }
    if (!self) co_return true;
    if (listed && live) {
        bool focused = true;
        try {
            co_await hooks_.invokeWindow(*window, QStringLiteral("focus"), Json::object());
        } catch (...) {
            focused = false;
        }
        if (!self || !context().isMounted()) co_return true;
        if (focused) {
            SignalService::instance().post(SignalType::info, bilingual(QStringLiteral("Note opened in separate window"),
                                                                       QStringLiteral("笔记已在单独的窗口中打开")));
        } else {
            SignalService::instance().post(SignalType::warning, bilingual(QStringLiteral("Unable to switch to window"),
                                                                          QStringLiteral("无法切换到该窗口")));
        }
        co_return true;
    }
    co_await hooks_.registry->unregisterNote(id);
    co_return !self;
}

void HomePageTabs::countOpen(OpenedBy by, const std::shared_ptr<NoteEntry>& note) {
    if (by != OpenedBy::user) return;
    ++userOpens_;
    if (note) startNotes_.remove(note->file());
}

QCoro::Task<void> HomePageTabs::openNoteInTab(std::shared_ptr<NoteEntry> entry, OpenedBy by) {
    if (!entry) co_return;
    countOpen(by, entry);
    QPointer<HomePageTabs> self = this;
    if (!tabsEnabled()) {
        // A note an editor window shows is not opened here a second time.
        const std::shared_ptr<NoteEntry> current = context().currentNote();
        if (!current || !current->sameFile(*entry)) {
            if (co_await showInItsWindow(entry->id()) || !self) co_return;
        }
        co_await switchToNote(entry, by);
        co_return;
    }
    for (int i = 0; i < tabs_.size(); ++i) {
        if (!tabs_[i]->sameFile(*entry)) continue;
        // Its tab is there already: the start has nothing to reopen.
        if (by == OpenedBy::start) co_return;
        co_await switchToTab(i);
        if (!self) co_return;
        SignalService::instance().post(SignalType::info,
                                       bilingual(QStringLiteral("Switched to \"%1\""), QStringLiteral("已切换到“%1”"))
                                           .arg(tabs_.value(i, entry)->title()));
        co_return;
    }
    const QString id = entry->id();
    if (co_await showInItsWindow(id) || !self || startYields(by)) co_return;
    const qsizetype before = tabs_.size();
    co_await loadAndOpenNoteTab(entry, by);
    if (!self || tabs_.size() == before) co_return;
    co_await hooks_.registry->registerNote(id, 0);
    if (!self) co_return;
    co_await saveSessionState();
}

QCoro::Task<void> HomePageTabs::loadAndOpenNoteTab(std::shared_ptr<NoteEntry> entry, OpenedBy by) {
    countOpen(by, entry);
    QPointer<HomePageTabs> self = this;
    flushCurrentEditorIfDirty();
    remaskLeaving();
    rebuild();
    try {
        if (entry->isMasked()) {
            std::optional<QString> body = co_await hooks_.unlockMaskedNote(entry);
            if (!self) co_return;
            if (!body) {
                rebuild();
                co_return;
            }
            entry->unmask();
            entry->setLoadedBody(*body);
        }
        if (!entry->text().isEmpty() && tessik::detail_home_page_tabs::startsWithFrontMatter(entry->text())) {
            const QString plain = co_await plainBodyOf(entry, entry->text());
            if (!self) co_return;
            entry->setLoadedBody(plain);
        }
        if (startYields(by)) {
            rebuild();
            co_return;
        }
        paneKeys_.insert(entry->file(), std::make_shared<EditorPaneKey>());
        paneKeyOrder_.removeAll(entry->file());
        paneKeyOrder_.append(entry->file());
        entry->clearDirty();
        tabs_.append(entry);
        activeTabIndex_ = int(tabs_.size()) - 1;
        if (by == OpenedBy::start) startNotes_.insert(entry->file());
        context().setCurrentNote(entry);
        context().setDirty(false);
        fields_->setFieldsFrom(entry);
        rebuild();
        if (!entry->meta().hasNp && !entry->meta().hidden) co_await lastOpened_->saveLastOpenedNote(entry->id());
        if (!self) co_return;
        Q_EMIT ensureActiveTabVisible();
    } catch (...) {
        if (!self) co_return;
        rebuild();
        SignalService::instance().post(SignalType::error,
                                       QStringLiteral("Failed to load note: ") + failureMessage(std::current_exception()));
    }
}

QCoro::Task<void> HomePageTabs::switchToTab(int index) {
    if (index < 0 || index >= tabs_.size()) co_return;
    countOpen(OpenedBy::user, tabs_[index]);
    if (index == activeTabIndex_ && context().currentNote() == tabs_[index]) co_return;
    tabBar_->preview()->dismiss();
    QPointer<HomePageTabs> self = this;
    flushCurrentEditorIfDirty();
    remaskLeaving();
    activeTabIndex_ = index;
    const std::shared_ptr<NoteEntry> note = tabs_[index];
    context().setCurrentNote(note);
    context().setDirty(false);
    fields_->setFieldsFrom(note);
    rebuild();
    // An open floating chat follows the active tab.
    if (const EditorPaneKeyPtr key = keyFor(note); key && key->currentState()) key->currentState()->part<EditorPaneAi>()->syncAiChatToOverlay();
    if (note->isMasked()) {
        co_await ensureNoteContentLoaded(note);
        if (!self) co_return;
        if (context().isMounted()) rebuild();
    }
    co_await saveSessionState();
    if (!self) co_return;
    Q_EMIT ensureActiveTabVisible();
}

QCoro::Task<void> HomePageTabs::switchToNote(std::shared_ptr<NoteEntry> entry, OpenedBy by) {
    if (!entry || (switchingNote_ && (!startSwitching_ || by == OpenedBy::start))) co_return;
    const std::shared_ptr<NoteEntry> leaving = context().currentNote();
    if (leaving && leaving->sameFile(*entry)) co_return;
    countOpen(by, entry);
    QPointer<HomePageTabs> self = this;
    flushCurrentEditorIfDirty();
    EditorPaneState* single = singleEditorKey_->currentState();
    const bool exported = single ? single->flushWysMarkdownBeforeLeave() : false;
    if ((leaving && leaving->isDirty()) || context().isDirty() || exported) context().save();
    remaskLeaving();
    switchingNote_ = true;
    startSwitching_ = by == OpenedBy::start;
    notifyRebuilt();
    const std::optional<qint64> updated = entry->meta().updatedMs;
    bool switched = false;
    // The user opened a note meanwhile: a switch of theirs that cut in ends
    // the switching itself.
    auto yielded = [this, by] {
        if (!startYields(by)) return false;
        if (startSwitching_) {
            switchingNote_ = false;
            startSwitching_ = false;
            rebuild();
        }
        return true;
    };
    try {
        QString text;
        bool have = true;
        if (entry->isMasked()) {
            std::optional<QString> body = co_await hooks_.unlockMaskedNote(entry);
            if (!self) co_return;
            if (!body) {
                have = false;
            } else {
                entry->unmask();
                entry->setLoadedBody(*body);
                text = *body;
            }
        } else {
            text = entry->text();
        }
        if (have) {
            try {
                const QString plain = co_await plainBodyOf(entry, text);
                if (!self || yielded()) co_return;
                if (entry->text() != plain) entry->setLoadedBody(plain);
                entry->meta().updatedMs = updated;
                entry->clearDirty();
                if (by == OpenedBy::start) startNotes_.insert(entry->file());
                context().setCurrentNote(entry);
                context().setLastSavedSnapshot(context().snapshotForCompare());
                context().setDirty(false);
                switched = true;
                if (!entry->meta().hasNp && !entry->meta().hidden) co_await lastOpened_->saveLastOpenedNote(entry->id());
                if (!self || yielded()) co_return;
                fields_->setFieldsFrom(entry);
            } catch (...) {
            }
        }
    } catch (...) {
        qWarning().noquote() << "[HomePage] switching notes failed:" << failureMessage(std::current_exception());
    }
    if (!self || !context().isMounted()) co_return;
    switchingNote_ = false;
    startSwitching_ = false;
    rebuild();
    Q_UNUSED(switched);
    // Another window or a sync may have restyled the note since it was listed.
    peers_->reloadCurrentNoteStyleOverride();
    if (pendingScrollBlockId_) {
        const QString block = *pendingScrollBlockId_;
        pendingScrollBlockId_.reset();
        scrollToBlockId(block);
    }
}

QCoro::Task<bool> HomePageTabs::ensureNoteContentLoaded(std::shared_ptr<NoteEntry> entry) {
    if (!entry) co_return false;
    if (!entry->isMasked()) co_return true;
    // The tab's ring turns while this read runs, and stands still once it
    // ended, however it ended (a cancelled password leaves the note masked).
    struct Reading {
        HomePageTabs* tabs;
        std::shared_ptr<bool> alive;
        QString file;
        Reading(HomePageTabs* t, QString f) : tabs(t), alive(t->alive_), file(std::move(f)) {
            ++tabs->reading_[file];
            tabs->syncSlots();
        }
        ~Reading() {
            if (!*alive) return;
            if (--tabs->reading_[file] <= 0) tabs->reading_.remove(file);
            tabs->syncSlots();
        }
    } reading(this, entry->file());
    try {
        std::optional<QString> body = co_await hooks_.unlockMaskedNote(entry);
        if (!body) co_return false;
        const QString plain = co_await plainBodyOf(entry, *body);
        entry->unmask();
        entry->setLoadedBody(plain);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

void HomePageTabs::flushProtectedPanes() {
    auto flush = [](EditorPaneState* pane) {
        try {
            if (pane) pane->flushSaveChain();
        } catch (...) {
        }
    };
    if (tabsEnabled()) {
        for (const auto& tab : std::as_const(tabs_)) {
            if (!tab->meta().hasNp) continue;
            if (const EditorPaneKeyPtr key = paneKeys_.value(tab->file()); key && key->isMounted()) flush(key->currentState());
        }
    } else if (const std::shared_ptr<NoteEntry> current = context().currentNote(); current && current->meta().hasNp) {
        flush(singleEditorKey_->currentState());
    }
}

void HomePageTabs::closeProtectedTabs() {
    if (tabsEnabled()) {
        for (qsizetype i = tabs_.size() - 1; i >= 0; --i) {
            const std::shared_ptr<NoteEntry> tab = tabs_[i];
            if (!tab->meta().hasNp) continue;
            tab->mask();
            if (const EditorPaneKeyPtr key = paneKeys_.take(tab->file())) {
                dropPane(key.get());
            }
            paneKeyOrder_.removeAll(tab->file());
            NoteService::instance().cleanupDebounceState(tab->id());
            tabs_.removeAt(i);
        }
        if (!tabs_.isEmpty()) {
            if (activeTabIndex_ >= tabs_.size()) activeTabIndex_ = int(tabs_.size()) - 1;
            context().setCurrentNote(tabs_[activeTabIndex_]);
        } else {
            activeTabIndex_ = 0;
            context().setCurrentNote(nullptr);
        }
    } else if (const std::shared_ptr<NoteEntry> current = context().currentNote(); current && current->meta().hasNp) {
        current->mask();
        context().setCurrentNote(nullptr);
    }
    fields_->showCurrentNoteFields();
    rebuild();
}


QCoro::Task<void> HomePageTabs::flushAllPanes() {
    QList<EditorPaneState*> live;
    for (const auto& [key, pane] : panes_) live << pane.get();
    QPointer<HomePageTabs> self = this;
    for (EditorPaneState* pane : live) {
        if (!self) co_return;
        // A pane may go while an earlier one writes.
        bool stillLive = false;
        for (const auto& [key, p] : panes_) stillLive = stillLive || p.get() == pane;
        if (!stillLive) continue;
        try {
            co_await pane->flushSaveChainAsync();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Tabs] flush before a vault operation failed:" << e.what();
        }
    }
}

// ---- Windows ----------------------------------------------------------------------

QCoro::Task<bool> HomePageTabs::activateOrOpenPath(QString path) {
    for (int i = 0; i < tabs_.size(); ++i) {
        if (!tabs_[i]->isFile(path)) continue;
        activeTabIndex_ = i;
        context().setCurrentNote(tabs_[i]);
        rebuild();
        co_return true;
    }
    const std::shared_ptr<NoteEntry> e = libraryEntry(path);
    if (!e) co_return false;
    co_await openNoteInTab(e);
    co_return true;
}

int HomePageTabs::tabIndexOfNoteId(const QString& noteId) const {
    for (int i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i]->id() == noteId) return i;
    }
    return -1;
}

void HomePageTabs::reloadNote(int index) {
    if (index < 0 || index >= tabs_.size()) return;
    try {
        const std::shared_ptr<NoteEntry> old = tabs_[index];
        QFile file(old->file());
        if (!file.exists()) throw IoError(QStringLiteral("Note file not found"), QStringLiteral("找不到笔记文件"));
        std::shared_ptr<NoteEntry> fresh;
        if (old->file().endsWith(QLatin1String(".md.enc")) || old->file().endsWith(QLatin1String(".enc"))) {
            // Sealed notes are re-read through the note store by the pane.
            NoteService::instance().clearPrimaryJsonCache(old->id());
            fresh = old;
            dropPane(paneKeys_.value(old->file()).get());
        } else {
            if (!file.open(QIODevice::ReadOnly)) {
                throw IoError(QStringLiteral("Note file not found"), QStringLiteral("找不到笔记文件"));
            }
            fresh = NoteService::instance().parseNote(old->file(), QString::fromUtf8(file.readAll()));
            tabs_[index] = fresh;
            if (index == activeTabIndex_) context().setCurrentNote(fresh);
        }
        rebuild();
        showSnack(QStringLiteral("Note reloaded"));
    } catch (...) {
        showSnack(QStringLiteral("Reload failed: ") + failureMessage(std::current_exception()));
    }
}
