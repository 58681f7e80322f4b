#include "platform/file_open_dialog.h"

#include "utils/bilingual.h"

#include <QtCore/QMutex>

#include <stdexcept>

namespace tessik::detail_file_open_dialog {

class NoFileOpenDialog final : public FileOpenDialog {
public:
    QCoro::Task<std::optional<QString>> pickFile(FileKinds) override {
        qWarning("[FileOpenDialog] no file dialog is installed");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> pickSaveFile(QString, QString, FileKinds) override {
        qWarning("[FileOpenDialog] no file dialog is installed");
        co_return std::nullopt;
    }
};

QMutex g_mutex;

std::unique_ptr<FileOpenDialog>& current() {
    static std::unique_ptr<FileOpenDialog> d;
    return d;
}

}  // namespace tessik::detail_file_open_dialog

FileKinds imageFileKinds() {
    return {bilingual(QStringLiteral("Images"), QStringLiteral("图片")),
            {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
             QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic"), QStringLiteral("heif")}};
}

FileOpenDialog& FileOpenDialog::instance() {
    using namespace tessik::detail_file_open_dialog;
    QMutexLocker lock(&g_mutex);
    auto& d = current();
    if (!d) d = std::make_unique<NoFileOpenDialog>();
    return *d;
}

bool FileOpenDialog::hasInstance() {
    using namespace tessik::detail_file_open_dialog;
    QMutexLocker lock(&g_mutex);
    return current() && !dynamic_cast<NoFileOpenDialog*>(current().get());
}

void FileOpenDialog::setInstance(std::unique_ptr<FileOpenDialog> dialog) {
    using namespace tessik::detail_file_open_dialog;
    QMutexLocker lock(&g_mutex);
    current() = std::move(dialog);
}

QCoro::Task<QStringList> FileOpenDialog::pickFiles(bool) {
    const std::optional<QString> chosen = co_await pickFile();
    co_return chosen ? QStringList{*chosen} : QStringList{};
}

QCoro::Task<QStringList> FileOpenDialog::pickFilesOfKinds(FileKinds kinds) {
    const std::optional<QString> chosen = co_await pickFile(std::move(kinds));
    co_return chosen ? QStringList{*chosen} : QStringList{};
}

QCoro::Task<QStringList> MemoryFileOpenDialog::pickFilesOfKinds(FileKinds kinds) {
    kindsAsked_ << kinds;
    if (std::exchange(failNext_, false)) {
        ++calls_;
        throw std::runtime_error("file dialog failed");
    }
    if (!fileLists_.empty()) {
        ++calls_;
        QStringList paths = std::move(fileLists_.front());
        fileLists_.pop_front();
        co_return paths;
    }
    ++calls_;
    co_return QStringList{};
}

QCoro::Task<QStringList> MemoryFileOpenDialog::pickFiles(bool imagesOnly) {
    imagesOnlyAsked_ << imagesOnly;
    if (!fileLists_.empty() && !failNext_) {
        ++calls_;
        QStringList paths = std::move(fileLists_.front());
        fileLists_.pop_front();
        co_return paths;
    }
    auto picking = FileOpenDialog::pickFiles(imagesOnly);
    co_return co_await std::move(picking);
}

QCoro::Task<std::optional<QString>> MemoryFileOpenDialog::pickFile(FileKinds kinds) {
    kindsAsked_ << kinds;
    ++calls_;
    if (std::exchange(failNext_, false)) throw std::runtime_error("file dialog failed");
    std::optional<QString> chosen;
    if (!answers_.empty()) {
        chosen = std::move(answers_.front());
        answers_.pop_front();
    }
    co_return chosen;
}

QCoro::Task<std::optional<QString>> MemoryFileOpenDialog::pickSaveFile(QString, QString suggestedName, FileKinds kinds) {
    suggested_ << suggestedName;
    saveKinds_ << kinds;
    auto picking = pickFile();
    co_return co_await std::move(picking);
}
