#pragma once
// Counts the frames a window puts on screen into a file, for measuring the
// running app from outside (an idle window must draw none). Only made when
// TESSIK_FRAME_COUNT_FILE names the file; otherwise nothing listens.
#include <QtCore/QString>

#include <atomic>
#include <memory>

class QQuickWindow;

class FrameCountFile {
public:
    // The counter for the file the environment names, or null.
    static std::unique_ptr<FrameCountFile> fromEnvironment(QQuickWindow* window);
    FrameCountFile(QQuickWindow* window, const QString& path);
    ~FrameCountFile();

    quint64 frames() const { return frames_.load(std::memory_order_relaxed); }

private:
    void frameSwapped();

    int fd_ = -1;
    std::atomic<quint64> frames_{0};
};
