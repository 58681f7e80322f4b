#include "app/home_page/tab_dialog_controller.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QVariantMap>

#include <memory>

TabDialogController::~TabDialogController() { finish(std::nullopt); }

QCoro::Task<std::optional<QString>> TabDialogController::ask(QString title, QString text,
                                                             QList<std::pair<QString, QString>> buttons) {
    finish(std::nullopt);  // one question at a time
    title_ = std::move(title);
    text_ = std::move(text);
    buttons_.clear();
    for (const auto& [label, answer] : buttons) {
        buttons_.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("answer"), answer}});
    }
    open_ = true;
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    pending_ = [promise](std::optional<QString> a) {
        promise->addResult(std::move(a));
        promise->finish();
    };
    Q_EMIT changed();
    co_return co_await future;
}

void TabDialogController::answer(const QString& answer) { finish(answer); }

void TabDialogController::dismiss() { finish(std::nullopt); }

void TabDialogController::finish(std::optional<QString> answer) {
    auto pending = std::move(pending_);
    pending_ = nullptr;
    if (open_) {
        open_ = false;
        Q_EMIT changed();
    }
    if (pending) pending(std::move(answer));
}
