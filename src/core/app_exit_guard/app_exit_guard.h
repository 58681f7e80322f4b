#pragma once
// Makes one quit request the only one being handled: asks once, flushes once,
// and lets every later request through once the flush ran. The close button
// and a quit from the system both come here.
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

enum class ExitResponse { exit, cancel };

class AppExitGuard {
public:
    // Asks the user; true only for "Quit", none when no answer came.
    using Confirm = std::function<QCoro::Task<std::optional<bool>>()>;
    // Writes everything out.
    using Flush = std::function<QCoro::Task<void>()>;

    AppExitGuard(Confirm confirm, Flush flush);

    // Exit at once once flushed; cancel while another request is being
    // handled; otherwise asks, and on "Quit" (or a dialog that failed to
    // open) flushes, ignoring a failed flush, and answers exit.
    QCoro::Task<ExitResponse> onExitRequested();

    bool markFlushedAndAuthorized();
    bool flushedAndAuthorized() const { return flushedAndAuthorized_; }
    bool exitInProgress() const { return exitInProgress_; }

private:
    Confirm confirm_;
    Flush flush_;
    bool flushedAndAuthorized_ = false;
    bool exitInProgress_ = false;
};
