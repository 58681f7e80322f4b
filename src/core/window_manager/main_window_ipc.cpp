#include "core/window_manager/main_window_ipc.h"

#include "utils/bilingual.h"

#include <QtCore/QDebug>

#include <coroutine>

namespace detail_main_window_ipc {

// Resumed by whichever comes first: the answer or the time limit. Both
// resume on the thread they run on, so a driven clock reads the due time.
struct Race {
    bool settled = false;
    bool timedOut = false;
    Json value;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
    std::unique_ptr<TimerSource::Handle> timer;

    void settle() {
        settled = true;
        timer.reset();
        if (auto w = std::exchange(waiter, nullptr)) w.resume();
    }
};

struct RaceAwaiter {
    std::shared_ptr<Race> race;
    bool await_ready() const noexcept { return race->settled; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
};

QCoro::Task<void> runCall(std::shared_ptr<WindowChannel> channel, QString method, Json args,
                          std::shared_ptr<Race> race) {
    try {
        Json value = co_await channel->invokeMethod(std::move(method), std::move(args));
        if (race->settled) co_return;
        race->value = std::move(value);
    } catch (...) {
        if (race->settled) co_return;
        race->failure = std::current_exception();
    }
    race->settle();
}

std::shared_ptr<MainWindowIPC> g_instance;

}  // namespace detail_main_window_ipc

using namespace detail_main_window_ipc;

IPCException::IPCException(QString message, std::optional<QString> cause, QString zhMessage)
    : AppError(cause ? message + QStringLiteral(": ") + *cause : message,
               zhMessage.isEmpty() ? QString() : (cause ? zhMessage + QStringLiteral("：") + *cause : zhMessage),
               QStringLiteral("ipc_failed")),
      message_(std::move(message)), zhMessage_(std::move(zhMessage)), cause_(std::move(cause)) {}

QString IPCException::messageText() const {
    return zhMessage_.isEmpty() ? message_ : bilingual(message_, zhMessage_);
}

struct MainWindowIPC::Outcome {};

MainWindowIPC::MainWindowIPC(std::shared_ptr<WindowChannel> channel, std::shared_ptr<TimerSource> timers)
    : channel_(std::move(channel)), timers_(timers ? std::move(timers) : TimerSource::system()) {}

MainWindowIPC* MainWindowIPC::instance() { return g_instance.get(); }

void MainWindowIPC::setInstance(std::shared_ptr<MainWindowIPC> ipc) { g_instance = std::move(ipc); }

int MainWindowIPC::nextDelayMs(int delayMs) {
    const int next = static_cast<int>(delayMs * 1.5);
    return std::clamp(next, kFirstDelayMs, kMaxDelayMs);
}

QCoro::Task<std::optional<Json>> MainWindowIPC::callWithin(QString method, Json args, qint64 limitMs) {
    auto race = std::make_shared<Race>();
    std::weak_ptr<Race> weak = race;
    race->timer = timers_->startSingleShot(std::chrono::milliseconds(limitMs), [weak] {
        if (auto r = weak.lock(); r && !r->settled) {
            r->timedOut = true;
            r->settle();
        }
    });
    runCall(channel_, std::move(method), std::move(args), race);
    RaceAwaiter awaiter{race};
    co_await awaiter;
    if (race->timedOut) co_return std::nullopt;
    if (race->failure) std::rethrow_exception(race->failure);
    Json value = race->value;
    co_return value;
}

QCoro::Task<void> MainWindowIPC::wait(qint64 ms) {
    auto race = std::make_shared<Race>();
    std::weak_ptr<Race> weak = race;
    race->timer = timers_->startSingleShot(std::chrono::milliseconds(ms), [weak] {
        if (auto r = weak.lock()) r->settle();
    });
    RaceAwaiter awaiter{race};
    co_await awaiter;
}

QCoro::Task<void> MainWindowIPC::ensureReady() {
    if (ready_) co_return;
    int delay = kFirstDelayMs;
    for (int attempt = 0; attempt < kPingAttempts; ++attempt) {
        try {
            const std::optional<Json> answer = co_await callWithin(QStringLiteral("ping"), Json::object(), kPingTimeoutMs);
            if (answer && answer->is_string() && answer->get<std::string>() == "pong") {
                ready_ = true;
                co_return;
            }
        } catch (const std::exception& e) {
            qDebug().noquote() << "[MainWindowIPC] ping failed:" << e.what();
        }
        co_await wait(delay);
        delay = nextDelayMs(delay);
    }
    throw IPCException(QStringLiteral("Main window not responding after %1 attempts").arg(kPingAttempts), std::nullopt,
                       QStringLiteral("主窗口在 %1 次尝试后仍无响应").arg(kPingAttempts));
}

QCoro::Task<Json> MainWindowIPC::invoke(QString method, Json args) {
    co_await ensureReady();
    std::optional<Json> answer;
    try {
        answer = co_await callWithin(method, std::move(args), kCallTimeoutSecs * 1000LL);
    } catch (const std::exception& e) {
        throw IPCException(QStringLiteral("IPC call \"%1\" failed").arg(method), failureMessage(e),
                           QStringLiteral("窗口间调用“%1”失败").arg(method));
    }
    if (!answer) {
        throw IPCException(QStringLiteral("IPC call \"%1\" timed out after %2s").arg(method).arg(kCallTimeoutSecs),
                           std::nullopt,
                           QStringLiteral("窗口间调用“%1”在 %2 秒后超时").arg(method).arg(kCallTimeoutSecs));
    }
    Json value = std::move(*answer);
    co_return value;
}

QCoro::Task<bool> MainWindowIPC::ping(qint64 limitMs) {
    try {
        const std::optional<Json> answer = co_await callWithin(QStringLiteral("ping"), Json::object(), limitMs);
        co_return answer && answer->is_string() && answer->get<std::string>() == "pong";
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MainWindowIPC] ping failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<std::optional<QString>> MainWindowIPC::resolveNoteId(QString title) {
    try {
        Json args = Json::object();
        args["title"] = json::toStd(title);
        const Json answer = co_await invoke(QStringLiteral("resolve_note_id"), std::move(args));
        co_return json::optStr(answer);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MainWindowIPC] resolve_note_id failed:" << e.what();
        co_return std::nullopt;
    }
}

QCoro::Task<void> MainWindowIPC::navigateToNote(QString noteId) {
    try {
        Json args = Json::object();
        args["note_id"] = json::toStd(noteId);
        co_await invoke(QStringLiteral("navigate_to_note"), std::move(args));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MainWindowIPC] navigate_to_note failed:" << e.what();
    }
}

QCoro::Task<void> MainWindowIPC::openLink(QString url) {
    try {
        Json args = Json::object();
        args["url"] = json::toStd(url);
        co_await invoke(QStringLiteral("open_link"), std::move(args));
    } catch (const std::exception& e) {
        qDebug().noquote() << "[MainWindowIPC] open_link failed:" << e.what();
    }
}

QCoro::Task<void> MainWindowIPC::encryptNote(QString noteId, QString content) {
    Json args = Json::object();
    args["note_id"] = json::toStd(noteId);
    args["content"] = json::toStd(content);
    co_await invoke(QStringLiteral("encrypt_note"), std::move(args));
}

QCoro::Task<QString> MainWindowIPC::decryptNote(QString noteId) {
    Json args = Json::object();
    args["note_id"] = json::toStd(noteId);
    args["np_password"] = nullptr;
    const Json answer = co_await invoke(QStringLiteral("decrypt_note"), std::move(args));
    if (!answer.is_string()) {
        throw IPCException(QStringLiteral("IPC call \"decrypt_note\" failed"),
                           bilingual(QStringLiteral("no text in the answer"), QStringLiteral("回答中没有文本")),
                           QStringLiteral("窗口间调用“decrypt_note”失败"));
    }
    co_return json::toQ(answer.get<std::string>());
}
