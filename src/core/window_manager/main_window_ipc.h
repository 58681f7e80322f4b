#pragma once
// A sub-window's calls to the main window (window 0). The main window may
// still be starting when a sub-window comes up, so the first call waits for
// it to answer a ping; every call then has a time limit.
#include "services/window_channel/window_channel.h"
#include "utils/errors.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

// A failed call to the main window. Its text is the message, or the
// message, ": " and the cause; in Chinese with the Chinese message.
class IPCException : public AppError {
public:
    explicit IPCException(QString message, std::optional<QString> cause = std::nullopt, QString zhMessage = {});
    // The message without its cause, in the interface's language.
    QString messageText() const;
    const std::optional<QString>& cause() const { return cause_; }
    QString text() const { return en(); }

private:
    QString message_;
    QString zhMessage_;
    std::optional<QString> cause_;
};

class MainWindowIPC {
public:
    static constexpr int kPingAttempts = 30;
    static constexpr int kPingTimeoutMs = 200;
    static constexpr int kFirstDelayMs = 50;
    static constexpr int kMaxDelayMs = 200;
    static constexpr int kCallTimeoutSecs = 15;

    explicit MainWindowIPC(std::shared_ptr<WindowChannel> channel,
                           std::shared_ptr<TimerSource> timers = TimerSource::system());

    // The sub-window's instance; null until set at start-up.
    static MainWindowIPC* instance();
    static void setInstance(std::shared_ptr<MainWindowIPC> ipc);

    // Returns once the main window has answered "pong"; IPCException
    // "Main window not responding after 30 attempts" otherwise.
    QCoro::Task<void> ensureReady();
    bool isReady() const { return ready_; }
    // The method's answer; IPCException on a failure or after 15 s.
    QCoro::Task<Json> invoke(QString method, Json args);

    // One "ping" answered with "pong" within `limitMs`; false on a failure,
    // a wrong answer or the time passing (the liveness checks).
    QCoro::Task<bool> ping(qint64 limitMs);
    // None also when the call fails.
    QCoro::Task<std::optional<QString>> resolveNoteId(QString title);
    // Failures are swallowed.
    QCoro::Task<void> navigateToNote(QString noteId);
    QCoro::Task<void> openLink(QString url);
    // Failures reach the caller as IPCException.
    QCoro::Task<void> encryptNote(QString noteId, QString content);
    QCoro::Task<QString> decryptNote(QString noteId);

    // The waits between failed pings: 50 ms, then 1.5 times as long, cut to
    // whole milliseconds and kept between 50 and 200.
    static int nextDelayMs(int delayMs);

private:
    struct Outcome;
    // The call's outcome, or nullopt when `limitMs` passed first.
    QCoro::Task<std::optional<Json>> callWithin(QString method, Json args, qint64 limitMs);
    QCoro::Task<void> wait(qint64 ms);

    std::shared_ptr<WindowChannel> channel_;
    std::shared_ptr<TimerSource> timers_;
    bool ready_ = false;
};
