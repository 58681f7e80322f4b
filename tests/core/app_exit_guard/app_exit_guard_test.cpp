#include "core/app_exit_guard/app_exit_guard.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <stdexcept>

namespace {

// A confirmation whose answer the test gives when it likes.
struct Dialog {
    int shown = 0;
    std::shared_ptr<QPromise<std::optional<bool>>> pending;
    bool fail = false;

    AppExitGuard::Confirm fn() {
        return [this]() -> QCoro::Task<std::optional<bool>> {
            ++shown;
            if (fail) throw std::runtime_error("no window to show the dialog on");
            pending = std::make_shared<QPromise<std::optional<bool>>>();
            pending->start();
            QFuture<std::optional<bool>> answer = pending->future();
            co_return co_await answer;
        };
    }
    void answer(std::optional<bool> value) {
        auto p = std::move(pending);
        p->addResult(value);
        p->finish();
    }
};

struct Flush {
    int runs = 0;
    bool fail = false;
    AppExitGuard::Flush fn() {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            if (fail) throw std::runtime_error("disk gone");
            co_return;
        };
    }
};

void pump() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(AppExitGuard, CancelKeepsTheAppAndTheNextRequestAsksAgain) {
    Dialog dialog;
    Flush flush;
    AppExitGuard guard(dialog.fn(), flush.fn());
    auto first = guard.onExitRequested();
    EXPECT_TRUE(guard.exitInProgress());
    dialog.answer(false);
    EXPECT_EQ(runSync(std::move(first)), ExitResponse::cancel);
    EXPECT_FALSE(guard.exitInProgress());
    EXPECT_EQ(flush.runs, 0) << "nothing is flushed on cancel";

    auto second = guard.onExitRequested();
    EXPECT_EQ(dialog.shown, 2);
    dialog.answer(std::nullopt);  // closed without an answer
    EXPECT_EQ(runSync(std::move(second)), ExitResponse::cancel);
    EXPECT_FALSE(guard.flushedAndAuthorized());
}

TEST(AppExitGuard, ASecondRequestWhileAskingIsCancelledAndOneDialogShows) {
    Dialog dialog;
    Flush flush;
    AppExitGuard guard(dialog.fn(), flush.fn());
    auto first = guard.onExitRequested();
    auto second = guard.onExitRequested();
    ASSERT_TRUE(second.isReady());
    EXPECT_EQ(runSync(std::move(second)), ExitResponse::cancel);
    dialog.answer(true);
    EXPECT_EQ(runSync(std::move(first)), ExitResponse::exit);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(flush.runs, 1);
    // Once flushed, the system's follow-up request passes without a dialog.
    EXPECT_EQ(runSync(guard.onExitRequested()), ExitResponse::exit);
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(flush.runs, 1);
}

TEST(AppExitGuard, FailuresOfTheDialogOrTheFlushStillQuit) {
    struct Row {
        const char* name;
        bool dialogFails;
        bool flushFails;
    };
    for (const Row& row : {Row{"dialog fails", true, false}, Row{"flush fails", false, true},
                           Row{"both fail", true, true}}) {
        SCOPED_TRACE(row.name);
        Dialog dialog;
        dialog.fail = row.dialogFails;
        Flush flush;
        flush.fail = row.flushFails;
        AppExitGuard guard(dialog.fn(), flush.fn());
        auto request = guard.onExitRequested();
        pump();
        if (dialog.pending) dialog.answer(true);
        EXPECT_EQ(runSync(std::move(request)), ExitResponse::exit);
        EXPECT_EQ(flush.runs, 1) << "the data is flushed before quitting";
        EXPECT_TRUE(guard.flushedAndAuthorized());
        EXPECT_FALSE(guard.exitInProgress());
    }
}

TEST(AppExitGuard, MarkingAuthorisedLetsEveryRequestPass) {
    Dialog dialog;
    Flush flush;
    AppExitGuard guard(dialog.fn(), flush.fn());
    EXPECT_TRUE(guard.markFlushedAndAuthorized());
    EXPECT_EQ(runSync(guard.onExitRequested()), ExitResponse::exit);
    EXPECT_EQ(dialog.shown, 0);
    EXPECT_EQ(flush.runs, 0);
}

}  // namespace
