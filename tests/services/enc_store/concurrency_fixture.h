#pragma once
// Tools for driving overlapping vault operations step by step: a writer that
// holds chosen writes until the test lets them go, and tasks started without
// waiting for them.
#include "support/event_wait.h"
#include "services/enc_store/vault_fixture.h"
#include "support/qt_printers.h"
#include "utils/errors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThread>

#include <functional>
#include <memory>
#include <vector>

namespace vault_test {

// Runs the event loop until `done` holds; false after `maxMs`.
inline bool pumpUntil(const std::function<bool()>& done, int maxMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > maxMs) return false;
        processEventsOrSleep();
    }
    return true;
}

// A task started now and left running; `done` and `failure` tell its end.
struct Running {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();

    bool finished() const { return *done; }
    // The failure's code (its English text when it has none), empty on success.
    QString failureCode() const {
        if (!*failure) return {};
        try {
            std::rethrow_exception(*failure);
        } catch (const AppError& e) {
            return e.code().isEmpty() ? e.en() : e.code();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
    }
};

template <typename T>
Running startTask(QCoro::Task<T>&& task) {
    Running r;
    auto run = [](QCoro::Task<T> t, Running r) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            *r.failure = std::current_exception();
        }
        *r.done = true;
    };
    run(std::move(task), r);
    return r;
}

// Writes through the repository's default writer, except that while holding,
// writes of paths ending in `heldSuffix` wait until release().
class HeldWriter {
public:
    QString heldSuffix = QStringLiteral("index.json.enc");
    // The held writes fail when they are let go.
    bool failHeld = false;

    EncryptedRepo::WriteAtomic fn() {
        return [this](QString path, QByteArray data) -> QCoro::Task<void> {
            if (holding_ && path.endsWith(heldSuffix)) {
                auto gate = std::make_shared<QPromise<void>>();
                gate->start();
                gates_.push_back(gate);
                QFuture<void> open = gate->future();
                co_await open;
                if (failHeld) {
                    throw IoError(QStringLiteral("held write failed"), QStringLiteral("挂起的写入失败"),
                                  QStringLiteral("write_failed"));
                }
            }
            EncryptedRepo::WriteAtomic write = EncryptedRepo::defaultWriter();
            co_await write(path, data);
        };
    }

    void hold() { holding_ = true; }
    int held() const { return static_cast<int>(gates_.size()); }
    void release() {
        holding_ = false;
        for (auto& g : gates_) g->finish();
        gates_.clear();
    }

private:
    bool holding_ = false;
    std::vector<std::shared_ptr<QPromise<void>>> gates_;
};

}  // namespace vault_test
