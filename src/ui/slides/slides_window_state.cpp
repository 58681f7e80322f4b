#include "ui/slides/slides_window_state.h"

#include "core/window_manager/main_window_calls.h"
#include "core/window_manager/window_message_bus.h"
#include "platform/window_native.h"
#include "services/window_channel/window_channel.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

#include <algorithm>

SlidesWindowState::SlidesWindowState(Deps deps) : deps_(std::move(deps)) {}

SlidesWindowState::~SlidesWindowState() {
    *alive_ = false;
    if (liveness_) liveness_->stop();
    if (deps_.bus) deps_.bus->disconnect(this);
    if (deps_.link) {
        for (const char* m : {"close", "focus", "set_slide_index"}) deps_.link->removeMethodHandler(QString::fromLatin1(m));
    }
}

void SlidesWindowState::start() {
    std::weak_ptr<bool> alive = alive_;
    if (deps_.link) {
        deps_.link->setMethodHandler(QStringLiteral("close"), [this, alive](Json) -> QCoro::Task<Json> {
            if (!alive.expired()) requestClose();
            co_return Json();
        });
        deps_.link->setMethodHandler(QStringLiteral("focus"), [this, alive](Json) -> QCoro::Task<Json> {
            if (!alive.expired() && deps_.native) deps_.native->focusWindow();
            co_return Json();
        });
        // From the presenter console: shown, not reported back.
        deps_.link->setMethodHandler(QStringLiteral("set_slide_index"), [this, alive](Json args) -> QCoro::Task<Json> {
            if (alive.expired()) co_return Json();
            const int index = std::max(0, MainWindowCalls::parseSlideIndex(args.is_object() ? args.value("index", Json()) : Json()));
            if (index != index_) {
                index_ = index;
                Q_EMIT slideIndexChanged();
            }
            co_return Json();
        });
    }
    loadTitle();
    reloadSettings();
    dark_ = deps_.systemDark ? deps_.systemDark() : false;
    try {
        if (deps_.native) deps_.native->setTitleBarTheme();
    } catch (...) {
        qWarning().noquote() << "⚠️ [SlidesWindow] Failed to init window manager: " + failureMessage(std::current_exception());
    }
    if (deps_.bus) {
        connect(deps_.bus, &WindowMessageBus::received, this, &SlidesWindowState::onMessage);
        deps_.bus->startListening();
    }
    if (deps_.ping) {
        MainWindowLiveness::Options o;
        o.timers = deps_.timers;
        liveness_ = std::make_unique<MainWindowLiveness>(deps_.ping, o, [this, alive] {
            if (alive.expired()) return;
            qWarning().noquote() << "[SlidesWindow] the main window stopped answering; closing";
            requestClose();
        });
        liveness_->start();
    }
}

void SlidesWindowState::onMessage(const WindowMessage& message) {
    if (deps_.windowId >= 0 && message.fromWindowId == deps_.windowId) return;
    if (message.type == window_messages::kMainWindowClosing) {
        if (deps_.hideWindow) deps_.hideWindow();
        requestClose();
    } else if (message.type == window_messages::kSettingsChanged) {
        reloadSettings();
    } else if (message.type == window_messages::kFocus && deps_.native) {
        try {
            deps_.native->focusWindow();
        } catch (...) {
        }
    }
}

void SlidesWindowState::firstFrameShown() {
    if (!deps_.borderless || !deps_.native) return;
    try {
        deps_.native->invoke(WindowNative::kEnterBorderlessFullscreen);
    } catch (...) {
        // Framed on that display is still a presentation.
    }
}

QCoro::Task<void> SlidesWindowState::loadTitle() {
    if (!deps_.link) co_return;
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<WindowChannel> link = deps_.link;
    try {
        Json args = Json::object();
        args["note_id"] = json::toStd(deps_.noteId);
        const Json answer = co_await link->invokeMethod(QStringLiteral("resolve_note_title"), std::move(args));
        const std::optional<QString> title = json::optStr(answer);
        if (alive.expired() || !title) co_return;
        title_ = *title;
        Q_EMIT titleChanged();
    } catch (...) {
    }
}

void SlidesWindowState::callMain(const QString& method, Json args) {
    if (!deps_.link) return;
    [](std::shared_ptr<WindowChannel> link, QString method, Json args) -> QCoro::Task<void> {
        try {
            co_await link->invokeMethod(std::move(method), std::move(args));
        } catch (...) {
        }
    }(deps_.link, method, std::move(args));
}

void SlidesWindowState::showSlide(int index) {
    index = std::max(0, index);
    if (index == index_) return;
    index_ = index;
    Q_EMIT slideIndexChanged();
    callMain(QStringLiteral("slide_index_changed"), Json{{"note_id", json::toStd(deps_.noteId)}, {"index", index_}});
}

void SlidesWindowState::requestClose() {
    if (closing_) return;
    closing_ = true;
    if (liveness_) liveness_->stop();
    // The main window hears it before the line ends (a line cut while it
    // answers loses what was still on the way); a silent one is not waited
    // for long.
    std::weak_ptr<bool> alive = alive_;
    auto finish = [this, alive] {
        if (alive.expired() || closed_) return;
        closed_ = true;
        closeTimer_.reset();
        if (deps_.closeWindow) deps_.closeWindow();
    };
    if (deps_.timers) closeTimer_ = deps_.timers->startSingleShot(std::chrono::milliseconds(kCloseWaitMs), finish);
    if (!deps_.link) {
        finish();
        return;
    }
    Json args = Json::object();
    args["note_id"] = json::toStd(deps_.noteId);
    [](std::shared_ptr<WindowChannel> link, Json args, std::function<void()> finish) -> QCoro::Task<void> {
        try {
            co_await link->invokeMethod(QStringLiteral("presentation_window_closed"), std::move(args));
        } catch (...) {
        }
        finish();
    }(deps_.link, std::move(args), finish);
}

QCoro::Task<void> SlidesWindowState::reloadSettings() {
    if (!deps_.loadSettings) co_return;
    std::weak_ptr<bool> alive = alive_;
    std::function<QCoro::Task<void>()> load = deps_.loadSettings;
    try {
        co_await load();
    } catch (...) {
        if (!alive.expired()) qWarning().noquote() << "⚠️ [SlidesWindow] Failed to load settings: " + failureMessage(std::current_exception());
    }
}

void SlidesWindowState::platformBrightnessChanged() {
    const bool dark = deps_.systemDark ? deps_.systemDark() : false;
    if (dark == dark_) return;
    dark_ = dark;
    try {
        if (deps_.native) deps_.native->setTitleBarTheme();
    } catch (...) {
    }
}

QString SlidesWindowState::sourceTitle(const QString& noteId) {
    if (const auto it = titles_.constFind(noteId); it != titles_.constEnd()) return *it;
    if (!pendingTitles_.contains(noteId) && deps_.link) {
        pendingTitles_.insert(noteId);
        lookUpTitle(noteId);
    }
    return {};
}

QCoro::Task<void> SlidesWindowState::lookUpTitle(QString noteId) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<WindowChannel> link = deps_.link;
    QString title;
    try {
        Json args = Json::object();
        args["note_id"] = json::toStd(noteId);
        const Json answer = co_await link->invokeMethod(QStringLiteral("resolve_note_title"), std::move(args));
        if (const std::optional<QString> text = json::optStr(answer); text && !text->trimmed().isEmpty()) title = *text;
    } catch (...) {
    }
    if (alive.expired()) co_return;
    // An empty answer is kept too: it is not asked again.
    titles_.insert(noteId, title);
    pendingTitles_.remove(noteId);
    ++titlesRevision_;
    Q_EMIT titlesChanged();
}

void SlidesWindowState::openSource(const QString& noteId) { jumpToSource(noteId); }

QCoro::Task<void> SlidesWindowState::jumpToSource(QString noteId) {
    std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<WindowChannel> link = deps_.link;
    if (link) {
        try {
            Json args = Json::object();
            args["note_id"] = json::toStd(noteId);
            co_await link->invokeMethod(QStringLiteral("navigate_to_note"), std::move(args));
            co_await link->invokeMethod(QStringLiteral("focus_main_window"), Json::object());
        } catch (...) {
            qWarning().noquote() << "⚠️ [SlidesWindow] jump-to-source failed: " + failureMessage(std::current_exception());
        }
    }
    if (!alive.expired()) requestClose();
}
