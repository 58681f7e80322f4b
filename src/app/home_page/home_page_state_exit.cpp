// Quitting: the system's quit request, the quit shortcut and the close button
// take one road through the quit guard, so one dialog is ever shown and the
// data is written before the window goes.
#include "app/home_page/home_page_state.h"

#include "app/home_page/quit_dialog.h"
#include "app/window_control.h"
#include "core/window_manager/window_message_bus.h"
#include "services/ink_stroke_store/ink_stroke_store.h"
#include "services/note_service/note_service.h"
#include "services/save_manager/save_manager.h"
#include "utils/coro_timing.h"
#include "utils/errors.h"

#include <QtCore/QDebug>

QCoro::Task<ExitResponse> HomePageState::didRequestAppExit(bool mayAsk) {
    if (!mounted_) co_return ExitResponse::exit;
    if (!mayAsk) {
        // Nobody can answer a dialog (the session ends, the system stops the
        // process): a question still open is dropped, everything is written
        // out and the application goes.
        if (!appExitGuard().flushedAndAuthorized()) {
            quitDialog_->dismiss();
            co_await flushBeforeExit();
            appExitGuard().markFlushedAndAuthorized();
        }
        co_return ExitResponse::exit;
    }
    co_return co_await appExitGuard().onExitRequested();
}

QCoro::Task<void> HomePageState::onWindowClose() {
    std::weak_ptr<bool> alive = alive_;
    ExitResponse response = ExitResponse::exit;
    if (mounted_) response = co_await appExitGuard().onExitRequested();
    if (alive.expired() || response != ExitResponse::exit) co_return;
    appExitGuard().markFlushedAndAuthorized();
    if (services_.window) services_.window->destroy();
}

void HomePageState::requestClose() { onWindowClose(); }

void HomePageState::requestQuit() { onWindowClose(); }

QCoro::Task<std::optional<bool>> HomePageState::confirmQuitDialog() {
    // The question needs a window to be seen in.
    if (services_.window && !services_.window->isVisible()) services_.window->showAndFocus();
    co_return co_await quitDialog_->ask();
}

QCoro::Task<void> HomePageState::flushBeforeExit() {
    Q_EMIT exitStarted();
    // 1. The window goes first, so the wait below is not a frozen window.
    try {
        if (services_.window) services_.window->hide();
    } catch (...) {
    }
    // 2. Sub-windows close themselves on this. It is waited for with the
    // writes below: a broadcast still on the bus's thread when the process
    // ends never comes back.
    std::vector<QCoro::Task<void>> writes;
    auto announce = []() -> QCoro::Task<void> {
        WindowMessage closing;
        closing.type = QStringLiteral("main_window_closing");
        closing.fromWindowId = 0;
        co_await WindowMessageBus::instance().broadcast(std::move(closing));
    };
    writes.push_back(announce());
    // 3. Every mounted editor pane hands its draft to the note store.
    flushAllActiveEditorDrafts();

    // 4. Everything that still has to reach the disk, together, at most 3 s:
    // the dirty entry, the note store (notes being created, pending saves,
    // sub-windows), the ink store and the files the repository queued.
    if (dirty_ && currentNote_) {
        writes.push_back([](HomePageState* page) -> QCoro::Task<void> { co_await page->save(true); }(this));
    }
    writes.push_back(NoteService::instance().flushAllPrimaryJsonBarrier());
    auto ink = []() -> QCoro::Task<void> {
        try {
            co_await InkStrokeStore::instance().flushAll();
        } catch (...) {
            // A failed ink flush counts as done.
            qWarning().noquote() << "[HomePage] ink flush failed:" << failureMessage(std::current_exception());
        }
    };
    writes.push_back(ink());
    for (HomePagePart* p : parts_) {
        for (auto& w : p->pendingWrites()) writes.push_back(std::move(w));
    }
    // The scheduler goes last: what the writes above queue there is forced.
    auto scheduler = [](SaveManager* mgr, std::weak_ptr<bool> alive,
                        std::vector<QCoro::Task<void>> before) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto waiting = coro::whenAll(std::move(before));
            co_await std::move(waiting);
        } catch (...) {
            failure = std::current_exception();
        }
        // The page may be gone when this outlived the time limit.
        if (mgr && !alive.expired()) co_await mgr->flushAll();
        if (failure) std::rethrow_exception(failure);
    };
    auto failure = std::make_shared<std::exception_ptr>();
    auto all = scheduler(saveMgr_.get(), alive_, std::move(writes));
    auto bounded = coro::awaitWithin(std::move(all), services_.timers, kExitFlushLimit, failure);
    const coro::Bounded outcome = co_await std::move(bounded);
    if (outcome == coro::Bounded::timedOut) {
        qWarning() << "[HomePage] the final flush did not finish within 3 s; quitting anyway";
    } else if (outcome == coro::Bounded::failed) {
        qWarning().noquote() << "[HomePage] the final flush failed:" << failureMessage(*failure);
    }
}
