#include "platform/folder_picker.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>

namespace tessik::detail_folder_picker {

class NoFolderPicker final : public FolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString) override {
        qWarning("[FolderPicker] no folder chooser is installed");
        co_return std::nullopt;
    }
};

QMutex g_mutex;

std::unique_ptr<FolderPicker>& current() {
    static std::unique_ptr<FolderPicker> p;
    return p;
}

}  // namespace tessik::detail_folder_picker

FolderPicker& FolderPicker::instance() {
    using namespace tessik::detail_folder_picker;
    QMutexLocker lock(&g_mutex);
    auto& p = current();
    if (!p) p = std::make_unique<NoFolderPicker>();
    return *p;
}

bool FolderPicker::hasInstance() {
    using namespace tessik::detail_folder_picker;
    QMutexLocker lock(&g_mutex);
    return current() && !dynamic_cast<NoFolderPicker*>(current().get());
}

void FolderPicker::setInstance(std::unique_ptr<FolderPicker> picker) {
    using namespace tessik::detail_folder_picker;
    QMutexLocker lock(&g_mutex);
    current() = std::move(picker);
}

QCoro::Task<std::optional<QString>> MemoryFolderPicker::pickFolder(QString startFolder) {
    starts_ << startFolder;
    if (held_) {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        waiting_.push_back([gate] { gate->finish(); });
        QFuture<void> opened = gate->future();
        co_await opened;
    }
    if (failure_) {
        std::exception_ptr f = std::exchange(failure_, nullptr);
        std::rethrow_exception(f);
    }
    std::optional<QString> chosen;
    if (!answers_.empty()) {
        chosen = answers_.front();
        answers_.pop_front();
    }
    co_return chosen;
}

void MemoryFolderPicker::release() {
    held_ = false;
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting) w();
}
