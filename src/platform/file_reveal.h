#pragma once
// Shows a file in the desktop's file manager.
#include <QCoro/QCoroTask>
#include <QtCore/QMutex>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class FileRevealer {
public:
    virtual ~FileRevealer() = default;

    // Shows the file selected in its folder; fails with the reason when no
    // file manager could be asked. A path that does not exist is the file
    // manager's to report.
    virtual QCoro::Task<void> reveal(QString path) = 0;

    static FileRevealer& instance();
    // Replaces the process-wide revealer (tests).
    static void setInstance(std::unique_ptr<FileRevealer> revealer);
};

// The file manager's ShowItems over the session bus; without one that
// answers, the folder opened through the URL launcher (the portal or
// xdg-open).
class DesktopFileRevealer : public FileRevealer {
public:
    QCoro::Task<void> reveal(QString path) override;
};

// Records what would have been shown.
class MemoryFileRevealer : public FileRevealer {
public:
    QCoro::Task<void> reveal(QString path) override;

    QStringList revealed() const;
    // Makes `reveal` fail, as a desktop without a file manager would.
    void setFailing(bool failing);

private:
    mutable QMutex mutex_;
    QStringList revealed_;
    bool failing_ = false;
};
