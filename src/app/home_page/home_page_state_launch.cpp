// The page's side of the launch: showing the window, and the full-screen
// unlock form the launch sequence asks for when it has no usable password.
#include "app/home_page/home_page_state.h"

#include "app/home_page/launch_unlock/launch_unlock_request.h"
#include "app/window_control.h"

#include <QCoro/QCoroFuture>

void HomePageState::launchStep() { runFrameStep(HomeFrameStep::launch); }

void HomePageState::showWindow() {
    if (services_.window) services_.window->showAndFocus();
}

QCoro::Task<std::optional<QString>> HomePageState::requestLaunchPassword(LaunchUnlockInputs inputs) {
    // A newer request replaces one still shown; the older one answers none.
    if (launchUnlock_) {
        LaunchUnlockRequest* old = launchUnlock_;
        launchUnlock_ = nullptr;
        old->cancel();
        old->deleteLater();
    }
    LaunchUnlockRequest::Inputs in;
    in.vaultName = std::move(inputs.vaultName);
    in.validate = std::move(inputs.validate);
    in.passwordHint = std::move(inputs.passwordHint);
    in.hasRecoveryKey = inputs.hasRecoveryKey;
    in.useRecoveryKey = std::move(inputs.useRecoveryKey);
    auto* request = new LaunchUnlockRequest(std::move(in), services_.timers, this);
    launchUnlock_ = request;
    Q_EMIT screenChanged();

    std::weak_ptr<bool> alive = alive_;
    QFuture<std::optional<QString>> answer = request->answer();
    std::optional<QString> password = co_await answer;
    if (alive.expired()) co_return password;
    if (launchUnlock_ == request) {
        launchUnlock_ = nullptr;
        request->deleteLater();
        Q_EMIT screenChanged();
    }
    co_return password;
}
