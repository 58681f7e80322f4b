#include "services/save_manager/save_manager.h"

#include "services/file_service/file_service.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QPromise>

#include <optional>
#include <vector>

struct SaveManager::Outcome {
    bool written = false;
    std::exception_ptr failure;
};

struct SaveManager::IdleWaiters {
    std::vector<std::shared_ptr<QPromise<void>>> promises;
};

struct SaveManager::PathState {
    std::optional<QString> pending;
    bool forced = false;
    std::vector<std::shared_ptr<QPromise<Outcome>>> waiters;
    std::unique_ptr<TimerSource::Handle> timer;
    std::optional<qint64> lastWriteMs;
    std::optional<QString> lastText;
    bool writing = false;
    // The timer fell due while a write ran; go again when it ends.
    bool dueAfterWrite = false;
};

SaveManager::SaveManager() : SaveManager(Options{}) {}

SaveManager::SaveManager(Options options)
    : options_(std::move(options)), idleWaiters_(std::make_shared<IdleWaiters>()) {
    if (!options_.writer) {
        options_.writer = [](QString path, QByteArray data) -> QCoro::Task<void> {
            co_await FileService::instance().writeAtomic(std::move(path), std::move(data));
        };
    }
    if (!options_.timers) options_.timers = TimerSource::system();
    if (!options_.clock) options_.clock = Clock::system();
}

SaveManager::~SaveManager() { *alive_ = false; }

namespace tessik::detail_save_manager {

StateError disposedError() {
    return StateError(QStringLiteral("The save scheduler was closed before this text was written"),
                      QStringLiteral("保存队列已关闭，此内容未写入"), QStringLiteral("save_manager_disposed"));
}

}  // namespace tessik::detail_save_manager

QCoro::Task<bool> SaveManager::save(QString path, QString text, bool force) {
    if (disposed_) throw tessik::detail_save_manager::disposedError();
    std::shared_ptr<PathState>& slot = paths_[path];
    if (!slot) slot = std::make_shared<PathState>();
    std::shared_ptr<PathState> state = slot;
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    state->pending = std::move(text);
    state->waiters.push_back(promise);
    if (force) {
        state->forced = true;
        state->timer.reset();
        fire(path);
    } else {
        arm(path, options_.debounce);
    }
    Outcome out = co_await future;
    if (out.failure) std::rethrow_exception(out.failure);
    co_return out.written;
}

void SaveManager::arm(const QString& path, std::chrono::milliseconds delay) {
    std::shared_ptr<PathState> state = paths_.value(path);
    if (!state) return;
    std::weak_ptr<bool> alive = alive_;
    state->timer = options_.timers->startSingleShot(delay, [this, alive, path] {
        if (alive.expired()) return;
        const QString p = path;
        if (std::shared_ptr<PathState> s = paths_.value(p)) s->timer.reset();
        fire(p);
    });
}

void SaveManager::fire(const QString& path) {
    std::shared_ptr<PathState> state = paths_.value(path);
    if (!state || !state->pending) return;
    if (state->writing) {
        state->dueAfterWrite = true;
        return;
    }
    if (!state->forced && state->lastWriteMs) {
        const qint64 since = options_.clock->nowMs() - *state->lastWriteMs;
        if (since < options_.minGap.count()) {
            arm(path, std::chrono::milliseconds(options_.minGap.count() - since));
            return;
        }
    }
    writeNow(path);
}

QCoro::Task<void> SaveManager::writeNow(QString path) {
    std::shared_ptr<PathState> state = paths_.value(path);
    if (!state || !state->pending) co_return;
    std::weak_ptr<bool> alive = alive_;
    const QString text = *state->pending;
    state->pending.reset();
    state->forced = false;
    state->dueAfterWrite = false;
    auto waiters = std::move(state->waiters);
    state->waiters.clear();

    Outcome out;
    if (state->lastText && *state->lastText == text) {
        out.written = false;
    } else {
        state->writing = true;
        try {
            Writer writer = options_.writer;
            co_await writer(path, text.toUtf8());
            out.written = true;
        } catch (...) {
            out.failure = std::current_exception();
        }
        state->writing = false;
        if (!out.failure) {
            state->lastText = text;
            state->lastWriteMs = options_.clock->nowMs();
        } else {
            qWarning().noquote() << "[SaveManager] write failed";
        }
    }
    for (const auto& w : waiters) {
        w->addResult(out);
        w->finish();
    }
    if (alive.expired()) co_return;
    if (out.written && options_.afterWrite) options_.afterWrite(path);
    if (state->pending && (state->dueAfterWrite || state->forced || !state->timer)) fire(path);
    notifyIfIdle();
}

bool SaveManager::hasWork() const {
    for (const auto& state : paths_) {
        if (state->pending || state->writing) return true;
    }
    return false;
}

void SaveManager::notifyIfIdle() {
    if (hasWork() || idleWaiters_->promises.empty()) return;
    auto waiting = std::move(idleWaiters_->promises);
    idleWaiters_->promises.clear();
    for (const auto& p : waiting) p->finish();
}

QCoro::Task<void> SaveManager::flushAll() {
    // Snapshot the keys: a forced write may finish at once and touch the map.
    const QList<QString> keys = paths_.keys();
    for (const QString& path : keys) {
        std::shared_ptr<PathState> state = paths_.value(path);
        if (!state || !state->pending) continue;
        state->timer.reset();
        state->forced = true;
        fire(path);
    }
    if (!hasWork()) co_return;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> idle = promise->future();
    idleWaiters_->promises.push_back(promise);
    co_await idle;
}

void SaveManager::dispose() {
    disposed_ = true;
    const auto failure = std::make_exception_ptr(tessik::detail_save_manager::disposedError());
    for (const auto& state : std::as_const(paths_)) {
        state->timer.reset();
        if (!state->pending) continue;
        state->pending.reset();
        state->forced = false;
        state->dueAfterWrite = false;
        auto waiters = std::move(state->waiters);
        state->waiters.clear();
        for (const auto& w : waiters) {
            w->addResult(Outcome{false, failure});
            w->finish();
        }
    }
    notifyIfIdle();
}
