#pragma once
// A step a test runs at one moment of a backup (a file removed just as the
// archive reaches it); empty, it does nothing. Set from the test's thread,
// run on the backup's worker.
#include <QtCore/QString>

#include <functional>
#include <mutex>
#include <utility>

namespace backup_test_step {

class TestStep {
public:
    void set(std::function<void(const QString&)> step) {
        std::lock_guard lock(mutex_);
        step_ = std::move(step);
    }
    void run(const QString& at) {
        std::function<void(const QString&)> step;
        {
            std::lock_guard lock(mutex_);
            step = step_;
        }
        if (step) step(at);
    }

private:
    std::mutex mutex_;
    std::function<void(const QString&)> step_;
};

}  // namespace backup_test_step
