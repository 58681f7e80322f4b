#include "app/home_page/home_page_windows.h"

#include "app/home_page/home_page_state.h"
#include "app/home_page/home_page_tabs.h"
#include "app/window_control.h"
#include "core/window_manager/window_registry.h"
#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "services/window_channel/local_window_channel.h"
#include "utils/errors.h"
#include "utils/platform_utils.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

HomePageWindows::HomePageWindows(HomePageState& page) : HomePageWindows(page, Hooks()) {}

HomePageWindows::HomePageWindows(HomePageState& page, Hooks hooks)
    : HomePagePart(page, QStringLiteral("windows")), hooks_(std::move(hooks)) {
    if (!hooks_.registry) hooks_.registry = &WindowRegistry::instance();
    host_ = hooks_.host;
}

HomePageWindows::~HomePageWindows() { *alive_ = false; }

HomePageTabs* HomePageWindows::tabs() const { return page().part<HomePageTabs>(); }

int HomePageWindows::createWindow(const Json& arguments) {
    if (!host_) throw StateError(QStringLiteral("Failed to create window: no window channel"),
                                 QStringLiteral("无法创建窗口：窗口通道不可用"), QStringLiteral("no_channel"));
    return host_->createWindow(arguments);
}

void HomePageWindows::initStep(HomeInitStep step) {
    if (step != HomeInitStep::windowCalls) return;
    if (!host_) {
        ownHost_ = std::make_unique<WindowHost>();
        host_ = ownHost_.get();
    }
    try {
        host_->listen();
    } catch (...) {
        // Without the channel the page works alone; sub-windows cannot start.
        qWarning().noquote() << "[HomePage] window channel unavailable:" << failureMessage(std::current_exception());
    }
    installCalls();
}

void HomePageWindows::installCalls() {
    QPointer<HomePageWindows> self = this;
    MainWindowCalls::Hooks hooks;
    hooks.openAttachmentLink = hooks_.openAttachmentLink;
    hooks.openWikiLink = hooks_.openWikiLink;
    hooks.noteTitle = [self](const QString& id) -> std::optional<QString> {
        if (!self) return std::nullopt;
        for (const auto& e : self->page().listedNotes()) {
            if (e->id() == id) return e->title();
        }
        return std::nullopt;
    };
    hooks.navigateToNote = [self](const QString& id) {
        if (!self || !self->tabs()) return;
        for (const auto& e : self->page().listedNotes()) {
            if (e->id() == id) {
                self->tabs()->openNoteInTab(e);
                return;
            }
        }
    };
    hooks.focusMainWindow = [self] {
        if (self && self->page().services().window) self->page().services().window->showAndFocus();
    };
    calls_ = std::make_unique<MainWindowCalls>(NoteService::instance(), FileService::instance(), std::move(hooks));
    calls_->install(host_->incoming());
    // The note store's save barrier asks every sub-window to flush.
    WindowHost* host = host_;
    NoteService::instance().setSubWindowLister([self, host]() {
        QList<std::shared_ptr<WindowChannel>> out;
        if (!self) return out;
        for (int id : host->subWindowIds()) {
            if (auto link = host->link(id)) out << link;
        }
        return out;
    });
    if (HomePageTabs* t = tabs()) {
        HomePageTabs::Hooks th;
        th.registry = hooks_.registry;
        th.subWindowIds = [host]() -> QCoro::Task<QList<int>> { co_return host->subWindowIds(); };
        th.invokeWindow = [host](int id, QString method, Json args) -> QCoro::Task<Json> {
            co_return co_await host->invokeMethod(id, std::move(method), std::move(args));
        };
        th.openLink = [](QString url) { safeLaunchUrl(url); };
        t->setHooks(std::move(th));
    }
}

void HomePageWindows::firstFrameStep(HomeFrameStep step) {
    if (step != HomeFrameStep::windowRegistryCleanup) return;
    // Entries of windows that are gone (a crash, a kill) would keep their
    // notes from opening here.
    const QList<int> live = host_ ? host_->subWindowIds() : QList<int>{};
    hooks_.registry->cleanupStaleEntries(live);
}

void HomePageWindows::disposeStep(HomeDisposeStep step) {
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
        if (!id || !tabs()) return;
        const int index = tabs()->tabIndexOfNoteId(*id);
        if (index >= 0) showReloadPrompt(index);
    } else if (type == QLatin1String("open_note")) {
        onOpenNote(message);
    }
}

QCoro::Task<void> HomePageWindows::onOpenNote(WindowMessage message) {
    QPointer<HomePageWindows> self = this;
    const std::optional<QString> path = message.text("note_path");
    if (!path || !tabs()) co_return;
    co_await tabs()->activateOrOpenPath(*path);
    if (!self) co_return;
    try {
        if (page().services().window) page().services().window->showAndFocus();
    } catch (...) {
    }
    const int sender = message.fromWindowId;
    std::weak_ptr<bool> alive = alive_;
    closeTimer_ = page().services().timers->startSingleShot(std::chrono::milliseconds(100), [this, alive, sender] {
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
    HomePageTabs* t = tabs();
    if (!t || tabIndex < 0 || tabIndex >= t->tabs().size()) return;
    reloadTab_ = tabIndex;
    reloadPrompt_ = QStringLiteral("Note \"%1\" has been modified in another window").arg(t->tabs()[tabIndex]->title());
    Q_EMIT reloadPromptChanged();
}

void HomePageWindows::reload() {
    const int index = reloadTab_;
    dismissReloadPrompt();
    if (HomePageTabs* t = tabs()) t->reloadNote(index);
}

void HomePageWindows::dismissReloadPrompt() {
    reloadTab_ = -1;
    if (reloadPrompt_.isEmpty()) return;
    reloadPrompt_.clear();
    Q_EMIT reloadPromptChanged();
}
