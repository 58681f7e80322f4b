#include "app/home_page/home_page_windows.h"

#include "app/home_page/home_page_context.h"
#include "app/notes_app.h"
#include "app/window_control.h"
#include "app/window_geometry.h"
#include "core/window_manager/sub_window_args.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "services/window_channel/local_window_channel.h"
#include "utils/bilingual.h"
#include "utils/errors.h"
#include "utils/platform_utils.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QSet>

#include <vector>

HomePageWindows::HomePageWindows(HomePageContext& page, std::unique_ptr<HomePageWindowsPeers> peers)
    : HomePageWindows(page, std::move(peers), Hooks()) {}

HomePageWindows::HomePageWindows(HomePageContext& page, std::unique_ptr<HomePageWindowsPeers> peers, Hooks hooks)
    : HomePagePart(page, QStringLiteral("windows")), peers_(std::move(peers)), hooks_(std::move(hooks)) {
    if (!hooks_.registry) hooks_.registry = &WindowRegistry::instance();
    host_ = hooks_.host;
}

HomePageWindows::~HomePageWindows() { *alive_ = false; }

void HomePageWindows::setHooks(Hooks hooks) {
    hooks_ = std::move(hooks);
    if (!hooks_.registry) hooks_.registry = &WindowRegistry::instance();
    if (hooks_.host) host_ = hooks_.host;
}

int HomePageWindows::createWindow(const Json& arguments, std::optional<QRect> frame, const QString& title) {
    std::optional<WindowPlacement> placement;
    if (frame) placement = WindowPlacement{*frame, title};
    if (hooks_.createWindow) return hooks_.createWindow(arguments, std::move(placement));
    if (!host_) throw StateError(QStringLiteral("no window channel"), QStringLiteral("窗口通道不可用"), QStringLiteral("no_channel"));
    return host_->createWindow(arguments, std::move(placement));
}

int HomePageWindows::nextWindowId() const {
    if (hooks_.nextWindowId) return hooks_.nextWindowId();
    return host_ ? host_->nextWindowId() : 1;
}

QList<int> HomePageWindows::subWindowIds() const {
    if (hooks_.subWindowIds) return hooks_.subWindowIds();
    return host_ ? host_->openWindowIds() : QList<int>{};
}

QCoro::Task<Json> HomePageWindows::invokeWindow(int windowId, QString method, Json args) {
    if (hooks_.invokeWindow) co_return co_await hooks_.invokeWindow(windowId, std::move(method), std::move(args));
    if (!host_) throw WindowCallError(QStringLiteral("no window channel"), QStringLiteral("窗口通道不可用"), QStringLiteral("no_channel"));
    co_return co_await host_->invokeMethod(windowId, std::move(method), std::move(args));
}

std::optional<QPoint> HomePageWindows::mainCorner() const {
    WindowControl* window = context().services().window;
    if (!window) return std::nullopt;
    const std::optional<QRect> frame = window->frame();
    if (!frame) return std::nullopt;
    return frame->topLeft();
}

int HomePageWindows::createEditorWindow(const std::shared_ptr<NoteEntry>& note) {
    SubWindowArgs args;
    args.type = SubWindowArgs::Type::editor;
    args.noteId = note->id();
    args.notePath = note->file();
    return createWindow(args.toJson(), window_geometry::editorWindowFrame(mainCorner()), note->title());
}

QCoro::Task<std::shared_ptr<NoteEntry>> HomePageWindows::replacementFor(std::shared_ptr<NoteEntry> leaving) {
    QSet<QString> elsewhere;
    const QList<int> live = subWindowIds();
    for (const auto& [noteId, window] : co_await hooks_.registry->read()) {
        if (window != 0 && live.contains(window)) elsewhere.insert(noteId);
    }
    const QList<std::shared_ptr<NoteEntry>>& listed = context().listedNotes();
    std::shared_ptr<NoteEntry> none;
    if (listed.isEmpty()) co_return none;
    for (const auto& n : listed) {
        if (n->sameFile(*leaving) || n->meta().hidden || n->meta().hasNp || elsewhere.contains(n->id())) continue;
        co_return n;
    }
    co_return listed.first()->sameFile(*leaving) ? none : listed.first();
}

namespace {

QString failedToCreate(const QString& error) {
    return bilingual(QStringLiteral("Failed to create window: "), QStringLiteral("创建窗口失败：")) + error;
}

}  // namespace

QCoro::Task<void> HomePageWindows::popoutTab(int index) {
    HomePageWindowsPeers* t = peers_.get();
    const QList<std::shared_ptr<NoteEntry>> open = t->openTabs();
    if (index < 0 || index >= open.size()) co_return;
    QPointer<HomePageWindows> self = this;
    const std::shared_ptr<NoteEntry> note = open[index];
    bool created = false;
    try {
        // The new window reads the note from the vault: what was typed here
        // is written first.
        if (EditorPaneState* pane = t->mountedPaneOf(note->id())) {
            auto flushing = pane->flushSaveChainAsync();
            co_await std::move(flushing);
            if (!self) co_return;
        }
        co_await NoteService::instance().flushPrimaryJson(note->id());
        if (!self) co_return;
        const int windowId = createEditorWindow(note);
        created = true;
        // The tab may have moved while the writes ran.
        const int now = t->openTabs().indexOf(note);
        if (now >= 0) {
            co_await t->closeTabQuietly(now);
            if (!self) co_return;
        }
        co_await hooks_.registry->registerNote(note->id(), windowId);
        if (!self) co_return;
        if (t->openTabs().isEmpty()) {
            const std::shared_ptr<NoteEntry> next = co_await replacementFor(note);
            if (!self) co_return;
            if (next) co_await t->openNoteInTab(next);
        }
    } catch (...) {
        if (!self) co_return;
        const QString error = failureMessage(std::current_exception());
        qWarning().noquote() << "[HomePage] pop-out failed" << (created ? "after the window started:" : ":") << error;
        t->showTabsSnack(failedToCreate(error));
    }
}

void HomePageWindows::requestOpenNoteInNewWindow(const QString& file) {
    for (const auto& n : context().listedNotes()) {
        if (n->isFile(file)) {
            openNoteInNewWindow(n);
            return;
        }
    }
}

QCoro::Task<void> HomePageWindows::openNoteInNewWindow(std::shared_ptr<NoteEntry> entry) {
    HomePageWindowsPeers* t = peers_.get();
    if (!entry || !t->hasTabs()) co_return;
    QPointer<HomePageWindows> self = this;
    const QString id = entry->id();
    try {
        const std::optional<int> shown = co_await hooks_.registry->findNoteWindow(id);
        if (!self) co_return;
        if (shown && *shown != 0) {
            bool focused = false;
            try {
                co_await invokeWindow(*shown, QStringLiteral("focus"), Json::object());
                focused = true;
            } catch (...) {
            }
            if (!self) co_return;
            if (focused) {
                if (context().isMounted()) {
                    SignalService::instance().post(SignalType::info,
                                                   bilingual(QStringLiteral("Note is already open in another window"),
                                                             QStringLiteral("笔记已在另一个窗口中打开")));
                }
                co_return;
            }
            co_await hooks_.registry->unregisterNote(id);
            if (!self) co_return;
        }
        const int tab = t->tabIndexOfNoteId(id);
        if (tab >= 0) {
            co_await popoutTab(tab);
            co_return;
        }
        // Without tabs the one pane may show the note: it is written first
        // and the pane lets it go, so the note is shown in one place only.
        const std::shared_ptr<NoteEntry> current = context().currentNote();
        const bool inPane = current && current->sameFile(*entry);
        if (inPane) {
            if (EditorPaneState* pane = t->singlePane()) {
                auto flushing = pane->flushSaveChainAsync();
                co_await std::move(flushing);
                if (!self) co_return;
            }
            co_await NoteService::instance().flushPrimaryJson(id);
            if (!self) co_return;
        }
        const int windowId = createEditorWindow(entry);
        co_await hooks_.registry->registerNote(id, windowId);
        if (!self) co_return;
        if (inPane) {
            t->removeTabsOfMovedNotes({entry->file()});
            const std::shared_ptr<NoteEntry> next = co_await replacementFor(entry);
            if (!self) co_return;
            if (next) co_await t->openNoteInTab(next);
        }
    } catch (...) {
        if (!self) co_return;
        t->showTabsSnack(failedToCreate(failureMessage(std::current_exception())));
    }
}

QCoro::Task<void> HomePageWindows::mergeAllWindows() {
    HomePageWindowsPeers* t = peers_.get();
    if (!t->hasTabs()) co_return;
    QPointer<HomePageWindows> self = this;
    const QList<int> ids = subWindowIds();
    if (ids.isEmpty()) {
        if (context().isMounted()) t->showTabsSnack(bilingual(QStringLiteral("No other windows"), QStringLiteral("没有其他窗口")));
        co_return;
    }
    try {
        QStringList noteIds;
        for (int id : ids) {
            noteIds << co_await hooks_.registry->getWindowNotes(id);
            if (!self) co_return;
        }
        // Each window answers "close" once it wrote what was typed there:
        // no tab opens an older text. A window that does not answer (the
        // guide) stays open.
        std::vector<QCoro::Task<void>> closes;
        for (int id : ids) {
            closes.push_back([](QPointer<HomePageWindows> self, int id) -> QCoro::Task<void> {
                if (!self) co_return;
                try {
                    co_await self->invokeWindow(id, QStringLiteral("close"), Json::object());
                } catch (...) {
                }
            }(self, id));
        }
        for (QCoro::Task<void>& c : closes) co_await std::move(c);
        if (!self) co_return;
        for (const QString& noteId : noteIds) {
            const QList<std::shared_ptr<NoteEntry>>& listed = context().listedNotes();
            if (listed.isEmpty()) {
                throw StateError(QStringLiteral("the library is empty"), QStringLiteral("笔记库为空"),
                                 QStringLiteral("no_notes"));
            }
            std::shared_ptr<NoteEntry> note;
            for (const auto& n : listed) {
                if (n->id() == noteId) {
                    note = n;
                    break;
                }
            }
            if (!note) {
                for (const auto& n : listed) {
                    if (n->isFile(noteId)) {
                        note = n;
                        break;
                    }
                }
            }
            if (!note) note = listed.first();
            if (t->tabIndexOfNoteId(note->id()) >= 0) continue;
            co_await t->loadAndOpenNoteTab(note);
            if (!self) co_return;
        }
        t->showTabsSnack(bilingual(QStringLiteral("Merged %1 notes"), QStringLiteral("已合并 %1 篇笔记")).arg(noteIds.size()));
    } catch (...) {
        if (!self) co_return;
        t->showTabsSnack(bilingual(QStringLiteral("Failed to merge windows: "), QStringLiteral("合并窗口失败：")) +
                     failureMessage(std::current_exception()));
    }
}

QCoro::Task<void> HomePageWindows::restoreWindowLayout() {
    WindowControl* window = context().services().window;
    if (!window) co_return;
    try {
        const window_geometry::RestoredLayout layout =
            window_geometry::restoredLayout(context().pageSettings(), window->screenSize());
        if (layout.frame) window->setFrame(*layout.frame);
        if (layout.maximize) window->maximize();
    } catch (...) {
        qDebug().noquote() << "[HomePage] frame not restored:" << failureMessage(std::current_exception());
    }
    co_return;
}

void HomePageWindows::debounceWindowLayoutSave() {
    if (!context().pageSettings().rememberWindowLayout) return;
    std::weak_ptr<bool> alive = alive_;
    layoutTimer_ = context().services().timers->startSingleShot(std::chrono::seconds(1), [this, alive] {
        if (alive.expired()) return;
        auto keep = std::move(layoutTimer_);
        saveWindowLayout();
    });
}

void HomePageWindows::saveWindowLayout() {
    WindowControl* window = context().services().window;
    if (!window || !context().isMounted()) return;
    try {
        const std::optional<QRect> frame = window->frame();
        if (!frame) return;
        const AppSettings next = window_geometry::withLayout(context().pageSettings(), *frame, window->isMaximized());
        context().setPageSettings(next);
        context().app().updateFullSettings(next);
    } catch (...) {
    }
}

void HomePageWindows::initStep(HomeInitStep step) {
    if (step == HomeInitStep::windowManager) {
        if (WindowControl* window = context().services().window) {
            QPointer<HomePageWindows> self = this;
            window->setFrameListener([self] {
                if (self) self->debounceWindowLayoutSave();
            });
        }
        return;
    }
    if (step != HomeInitStep::windowCalls) return;
    if (!host_) {
        ownHost_ = std::make_unique<WindowHost>();
        host_ = ownHost_.get();
    }
    installCalls();
}

void HomePageWindows::listenForSubWindows() {
    if (!host_ || host_->isListening()) return;
    try {
        host_->listen();
    } catch (...) {
        // Without the channel the page works alone; sub-windows cannot start.
        qWarning().noquote() << "[HomePage] window channel unavailable:" << failureMessage(std::current_exception());
    }
}

void HomePageWindows::installCalls() {
    QPointer<HomePageWindows> self = this;
    MainWindowCalls::Hooks hooks;
    hooks.openAttachmentLink = hooks_.openAttachmentLink;
    hooks.openWikiLink = hooks_.openWikiLink;
    // A sub-window's links open here as the main window's own do.
    if (!hooks.openAttachmentLink) {
        hooks.openAttachmentLink = [self](const QString& url) {
            if (self) self->peers_->openAttachmentLink(url);
        };
    }
    if (!hooks.openWikiLink) {
        hooks.openWikiLink = [self](const QString& target) {
            if (self) self->peers_->openWikiLink(target);
        };
    }
    hooks.noteTitle = [self](const QString& id) -> std::optional<QString> {
        if (!self) return std::nullopt;
        for (const auto& e : self->context().listedNotes()) {
            if (e->id() == id) return e->title();
        }
        return std::nullopt;
    };
    hooks.navigateToNote = [self](const QString& id) {
        if (!self || !self->peers_->hasTabs()) return;
        for (const auto& e : self->context().listedNotes()) {
            if (e->id() == id) {
                self->peers_->openNoteInTab(e);
                return;
            }
        }
    };
    hooks.focusMainWindow = [self] {
        if (self && self->context().services().window) self->context().services().window->showAndFocus();
    };
    hooks.applyConsoleIndex = [self](const QString& noteId, int index) {
        if (self) self->peers_->applyConsoleIndexFromWindow(noteId, index);
    };
    hooks.presentationClosed = [self](const QString& noteId) {
        if (self) self->peers_->clearDeckConsole(noteId);
    };
    // A slides window shows one note's deck: it reads that note's pictures only.
    hooks.attachmentNoteOf = [host = host_](int windowId) -> std::optional<QString> {
        return host ? sub_window_args::attachmentNoteOf(host->argumentsOf(windowId)) : std::nullopt;
    };
    calls_ = std::make_unique<MainWindowCalls>(NoteService::instance(), FileService::instance(), std::move(hooks));
    calls_->install(host_->incoming());
    // The note store's save barrier asks every sub-window to flush: those
    // still connected, as one whose line closed is ending and wrote what it
    // held before.
    WindowHost* host = host_;
    NoteService::instance().setSubWindowLister([self, host]() {
        QList<std::shared_ptr<WindowChannel>> out;
        if (!self) return out;
        for (const std::shared_ptr<WindowLink>& link : host->connectedLinks()) out << link;
        return out;
    });
    if (peers_->hasTabs()) {
        HomePageWindowsPeers::TabWindowAccess access;
        access.registry = hooks_.registry;
        // A window whose line closed is ending: its notes open here, and it
        // is neither focused nor merged (the call would fail as gone).
        access.subWindowIds = [host]() -> QCoro::Task<QList<int>> { co_return host->openWindowIds(); };
        access.invokeWindow = [host](int id, QString method, Json args) -> QCoro::Task<Json> {
            co_return co_await host->invokeMethod(id, std::move(method), std::move(args));
        };
        access.openLink = [](QString url) { safeLaunchUrl(url); };
        peers_->giveTabsWindowAccess(std::move(access));
    }
}

void HomePageWindows::firstFrameStep(HomeFrameStep step) {
    if (step != HomeFrameStep::windowRegistryCleanup) return;
    // Only a sub-window started from here is told the channel's socket, and
    // none starts before this: its folder entry and bind (a file system write)
    // wait until the window's first frame is drawn.
    listenForSubWindows();
    // Entries of windows that are gone (a crash, a kill) would keep their
    // notes from opening here.
    const QList<int> live = subWindowIds();
    hooks_.registry->cleanupStaleEntries(live);
}

void HomePageWindows::disposeStep(HomeDisposeStep step) {
    if (step == HomeDisposeStep::windowManagerAndFields) {
        // A window moved just before quitting keeps where it was put.
        if (layoutTimer_) {
            layoutTimer_.reset();
            saveWindowLayout();
        }
        if (WindowControl* window = context().services().window) window->setFrameListener({});
    }
    if (step == HomeDisposeStep::windowRegistry) {
        hooks_.registry->cleanupWindow(0);
        NoteService::instance().setSubWindowLister({});
        closeTimer_.reset();
    }
}

void HomePageWindows::windowMessage(const WindowMessage& message) {
    // Our own broadcasts come back too; only other windows' concern us.
    if (message.fromWindowId == 0) return;
    const QString& type = message.type;
    if (type == QLatin1String("signal_saving")) {
        SignalService::instance().post(SignalType::saving);
    } else if (type == QLatin1String("signal_saved")) {
        SignalService::instance().post(SignalType::saved);
    } else if (type == QLatin1String("signal_error")) {
        SignalService::instance().post(SignalType::error, message.text("message").value_or(QStringLiteral("Save failed")));
    } else if (type == QLatin1String("note_updated")) {
        const std::optional<QString> id = message.text("note_id");
        if (!id || !peers_->hasTabs()) return;
        const int index = peers_->tabIndexOfNoteId(*id);
        if (index >= 0) showReloadPrompt(index);
    } else if (type == QLatin1String("open_note")) {
        onOpenNote(message);
    }
}

QCoro::Task<void> HomePageWindows::onOpenNote(WindowMessage message) {
    QPointer<HomePageWindows> self = this;
    const std::optional<QString> path = message.text("note_path");
    if (!path || !peers_->hasTabs()) co_return;
    co_await peers_->activateOrOpenPath(*path);
    if (!self) co_return;
    try {
        if (context().services().window) context().services().window->showAndFocus();
    } catch (...) {
    }
    const int sender = message.fromWindowId;
    std::weak_ptr<bool> alive = alive_;
    closeTimer_ = context().services().timers->startSingleShot(std::chrono::milliseconds(100), [this, alive, sender] {
        if (alive.expired()) return;
        auto keep = std::move(closeTimer_);
        if (!host_) return;
        [](WindowHost* host, int id) -> QCoro::Task<void> {
            try {
                co_await host->invokeMethod(id, QStringLiteral("close"), Json::object());
            } catch (...) {
            }
        }(host_, sender);
    });
}

void HomePageWindows::showReloadPrompt(int tabIndex) {
    const QList<std::shared_ptr<NoteEntry>> open = peers_->openTabs();
    if (tabIndex < 0 || tabIndex >= open.size()) return;
    reloadTab_ = tabIndex;
    reloadPrompt_ = QStringLiteral("Note \"%1\" has been modified in another window").arg(open[tabIndex]->title());
    Q_EMIT reloadPromptChanged();
}

void HomePageWindows::reload() {
    const int index = reloadTab_;
    dismissReloadPrompt();
    if (peers_->hasTabs()) peers_->reloadNote(index);
}

void HomePageWindows::dismissReloadPrompt() {
    reloadTab_ = -1;
    if (reloadPrompt_.isEmpty()) return;
    reloadPrompt_.clear();
    Q_EMIT reloadPromptChanged();
}
