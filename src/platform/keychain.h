#pragma once
// The platform keychain: named text entries per user, kept on this device.
// Secrets (vault passwords, API keys, tokens) live here and never in files.
#include <QCoro/QCoroTask>

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class Keychain {
public:
    virtual ~Keychain() = default;

    // The entry's value, or nullopt when there is none. Throws IoError when
    // the keychain cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a missing entry is not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;

    // False when secrets last only as long as this process.
    virtual bool persistent() const = 0;

    // While the start-up probe runs, the first call waits for its answer.
    static Keychain& instance();
    // Replaces the process-wide keychain (tests, or a fallback at start-up);
    // a probe still running is then ignored.
    static void setInstance(std::unique_ptr<Keychain> keychain);
    // Chooses the keychain at start-up: the desktop's Secret Service when it
    // answers, otherwise an in-memory one (and says so in the log). When the
    // probe's time ran out without an answer, the keychain keeps secrets in
    // memory and is not persistent until the Secret Service answers, then
    // keeps them there. Returns at once: the probe runs on the keychain's
    // thread while the start goes on. With no session bus to reach
    // (sessionBusAbsent) the answer is no at once, without the thread or the
    // client library.
    static void installDefault();
    // Runs `then` on the application's thread each time the start-up
    // keychain, not persistent when first read for want of an answer in
    // time, becomes persistent because the Secret Service answered late.
    static void whenAnsweredLate(std::function<void()> then);
    // Maps the Secret Service client library on a thread of its own while
    // the start's first steps need no library loading. Loaded later, by the
    // probe, it holds the loader's lock while the window's own loads wait.
    // Nothing is loaded when the session bus is absent.
    static void loadClientLibraryEarly();
    // True when a D-Bus session bus address (DBUS_SESSION_BUS_ADDRESS) names
    // only socket files that do not exist: no Secret Service can answer over
    // it. An empty address is not absent, D-Bus may find or start a bus then,
    // and neither is any other kind of address (abstract sockets, TCP, ...).
    static bool sessionBusAbsent(const QByteArray& address);
};

// Secrets kept in memory only: tests, and machines without a Secret Service.
class MemoryKeychain : public Keychain {
public:
    // A test's stand-in for a keychain that keeps secrets says `persistent`.
    explicit MemoryKeychain(bool persistent = false) : persistent_(persistent) {}
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    bool persistent() const override { return persistent_; }

    // Synchronous view for tests.
    std::optional<QString> peek(const QString& key) const;
    int size() const;
    // Makes every following call fail, to test callers' error paths.
    void setFailing(bool failing) { failing_ = failing; }

private:
    mutable QMutex mutex_;
    QHash<QString, QString> entries_;
    bool failing_ = false;
    bool persistent_ = false;
};

// The freedesktop Secret Service (GNOME Keyring, KWallet) via QtKeychain.
// Every job runs on one thread of its own that lasts as long as the process:
// QtKeychain queues its jobs on an object of the thread that started the
// first one, and the start-up probe starts it off the main thread.
class SecretServiceKeychain : public Keychain {
public:
    explicit SecretServiceKeychain(QString service = QStringLiteral("Tessik Notes"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    bool persistent() const override { return true; }

    // Round-trips a probe entry; false when no Secret Service answers
    // within 3 s. Blocks the caller.
    static bool probe(const QString& service);

private:
    QString service_;
};
