#pragma once
// The system's folder chooser: opened at a starting folder, it answers one
// chosen folder or nothing. The GUI installs the real one; tests script it.
#include <QCoro/QCoroTask>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class FolderPicker {
public:
    virtual ~FolderPicker() = default;

    // An empty start lets the chooser pick where it opens.
    virtual QCoro::Task<std::optional<QString>> pickFolder(QString startFolder) = 0;

    // The installed picker; one that never offers a folder until the GUI
    // installs its own.
    static FolderPicker& instance();
    static bool hasInstance();
    static void setInstance(std::unique_ptr<FolderPicker> picker);
};

// Answers from a script; records where it was opened. While held, answers
// wait until released (to test what happens while the chooser is open).
class MemoryFolderPicker : public FolderPicker {
public:
    QCoro::Task<std::optional<QString>> pickFolder(QString startFolder) override;

    // The next answers, in order; nothing when the script runs out.
    void answer(std::optional<QString> folder) { answers_.push_back(std::move(folder)); }
    // Makes the next call throw.
    void failNext(std::exception_ptr failure) { failure_ = std::move(failure); }
    void hold() { held_ = true; }
    void release();

    QStringList startFolders() const { return starts_; }
    int calls() const { return int(starts_.size()); }

private:
    std::deque<std::optional<QString>> answers_;
    std::exception_ptr failure_;
    QStringList starts_;
    bool held_ = false;
    std::vector<std::function<void()>> waiting_;
};
