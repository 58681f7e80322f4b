#pragma once
// One main window per user: two main windows would write one vault index at
// once and lose notes. The first start holds a lock file in the support
// folder and answers on a local socket in the private runtime folder; a later
// start asks it to come to the front and ends. A window that is ending says
// so, and a start meanwhile waits for it to let go of the lock.
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>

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
    // From now on a raise request is answered "ending" and not passed on:
    // the window is going, and a start should wait for the lock instead.
    void setEnding();
    bool isEnding() const { return ending_; }

    enum class HolderAnswer { raised, ending, none };
    // One request to the holder to come to the front, waiting at most
    // `timeoutMs` for its answer; none when it cannot be reached or is silent.
    HolderAnswer askHolder(int timeoutMs);

    enum class Claim {
        acquired,      // this process holds the lock
        raised,        // the live window came to the front
        stillEnding,   // the holder said it is ending, and had not let go in time
        unresponsive,  // the holder neither answered nor let go in time
        failed,        // the lock file cannot be opened: see failure()
    };
    // Takes the lock, or hands the start to the window holding it. A holder
    // that is ending, or that cannot be reached (its display went away, it
    // is tearing down), is waited for up to `patience`, taking the lock as
    // soon as it is free; a holder that answers "raised" ends the wait.
    Claim claim(std::chrono::milliseconds patience = std::chrono::seconds(15));
    // What a start that got `claim` (neither acquired nor raised) tells the
    // user, in English and then Chinese: the interface language is not known
    // that early.
    QString refusal(Claim claim) const;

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
    bool ending_ = false;
};
