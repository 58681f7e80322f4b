#pragma once
// One main window per user: two main windows would write one vault index at
// once and lose notes. The first start holds a lock file in the support
// folder and answers on a local socket in the private runtime folder; a later
// start asks it to come to the front and ends.
#include <QtCore/QObject>
#include <QtCore/QString>

class QLocalServer;

class MainWindowLock : public QObject {
    Q_OBJECT

public:
    // `supportDir` holds "main_window.lock"; `runtimeDir` (private) holds the
    // socket, named after the support folder so separate folders never meet.
    MainWindowLock(QString supportDir, QString runtimeDir, QObject* parent = nullptr);
    ~MainWindowLock() override;

    // True when this process holds the lock now. A lock left by a process
    // that died is taken over.
    bool tryAcquire();
    bool isHeld() const { return held_; }
    // Why the last tryAcquire could not take the lock when no other process
    // holds it (the file cannot be opened: a folder in its place, a
    // read-only disk); empty when another process holds it.
    QString failure() const { return failure_; }
    // Starts answering raise requests; needs the lock.
    bool listen();
    // Asks the holder to come to the front; true once it confirmed. Tries for
    // at most `timeoutMs` (the holder may still be starting).
    bool askHolderToRaise(int timeoutMs = 3000);

    QString lockPath() const { return lockPath_; }
    QString socketPath() const { return socketPath_; }

Q_SIGNALS:
    void raiseRequested();

private:
    void answer();

    QString lockPath_;
    QString socketPath_;
    QString failure_;
    // The open, flock'ed lock file while held.
    int fd_ = -1;
    QLocalServer* server_ = nullptr;
    bool held_ = false;
};
