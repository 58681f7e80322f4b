#include "core/app_exit_guard/app_exit_guard.h"

#include "utils/errors.h"

#include <QtCore/QDebug>

AppExitGuard::AppExitGuard(Confirm confirm, Flush flush) : confirm_(std::move(confirm)), flush_(std::move(flush)) {}

bool AppExitGuard::markFlushedAndAuthorized() {
    flushedAndAuthorized_ = true;
    return true;
}

QCoro::Task<ExitResponse> AppExitGuard::onExitRequested() {
    if (flushedAndAuthorized_) co_return ExitResponse::exit;
    if (exitInProgress_) co_return ExitResponse::cancel;
    exitInProgress_ = true;
    try {
        bool confirmed = true;
        try {
            Confirm confirm = confirm_;
            const std::optional<bool> answer = co_await confirm();
            confirmed = answer.value_or(false);
        } catch (...) {
            // A dialog that cannot open must not trap the user: quit, but flush first.
            qWarning().noquote() << "[AppExitGuard] confirmation failed:" << failureMessage(std::current_exception());
        }
        if (!confirmed) {
            exitInProgress_ = false;
            co_return ExitResponse::cancel;
        }
        try {
            Flush flush = flush_;
            co_await flush();
        } catch (...) {
            qWarning().noquote() << "[AppExitGuard] flush before exit failed:" << failureMessage(std::current_exception());
        }
        flushedAndAuthorized_ = true;
        exitInProgress_ = false;
        co_return ExitResponse::exit;
    } catch (...) {
        exitInProgress_ = false;
        throw;
    }
}
