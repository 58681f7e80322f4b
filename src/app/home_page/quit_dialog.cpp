#include "app/home_page/quit_dialog.h"

#include "utils/bilingual.h"

#include <QCoro/QCoroFuture>

QuitDialogController::~QuitDialogController() { finish(std::nullopt); }

QCoro::Task<std::optional<bool>> QuitDialogController::ask() {
    // One dialog at a time: an earlier question still open is closed unanswered.
    finish(std::nullopt);
    auto promise = std::make_shared<QPromise<std::optional<bool>>>();
    promise->start();
    QFuture<std::optional<bool>> answer = promise->future();
    pending_ = promise;
    Q_EMIT openChanged();
    co_return co_await answer;
}

void QuitDialogController::answer(bool quit) { finish(quit); }

void QuitDialogController::dismiss() { finish(std::nullopt); }

void QuitDialogController::finish(std::optional<bool> value) {
    if (!pending_) return;
    auto p = std::move(pending_);
    pending_.reset();
    p->addResult(value);
    p->finish();
    Q_EMIT openChanged();
}

QString QuitDialogController::title() {
    return bilingual(QStringLiteral("Quit Tessik Notes"), QStringLiteral("退出 Tessik Notes"));
}

QString QuitDialogController::message() {
    return bilingual(QStringLiteral("Are you sure you want to quit Tessik Notes?"),
                     QStringLiteral("确定要退出 Tessik Notes 吗？"));
}

QString QuitDialogController::cancelText() { return bilingual(QStringLiteral("Cancel"), QStringLiteral("取消")); }

QString QuitDialogController::quitText() { return bilingual(QStringLiteral("Quit"), QStringLiteral("退出")); }
