#include "app/frame_count_file.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtQuick/QQuickWindow>

#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<FrameCountFile> FrameCountFile::fromEnvironment(QQuickWindow* window) {
    const QString path = qEnvironmentVariable("TESSIK_FRAME_COUNT_FILE");
    if (path.isEmpty() || !window) return nullptr;
    return std::make_unique<FrameCountFile>(window, path);
}

FrameCountFile::FrameCountFile(QQuickWindow* window, const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        qWarning("[frames] cannot write %s", qPrintable(path));
        return;
    }
    // Emitted on the render thread: the count is rewritten in place there, so
    // a reader sees the total at any moment without the window's help.
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] { frameSwapped(); }, Qt::DirectConnection);
    (void)::pwrite(fd_, "0\n", 2, 0);
}

FrameCountFile::~FrameCountFile() {
    if (fd_ >= 0) ::close(fd_);
}

void FrameCountFile::frameSwapped() {
    const quint64 n = frames_.fetch_add(1, std::memory_order_relaxed) + 1;
    // The count only grows, so a shorter earlier text never shows through.
    const QByteArray text = QByteArray::number(n) + '\n';
    (void)::pwrite(fd_, text.constData(), size_t(text.size()), 0);
}
