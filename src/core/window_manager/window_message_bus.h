#pragma once
// The window message bus: "window_messages.json" in the windows' shared
// folder, an array of recent messages, oldest first. A broadcast appends
// under the file's lock and drops messages older than five minutes; every
// listening window reads the file once a second and emits the messages that
// are newer than the last one it saw. A window receives its own broadcasts.
//
// Under the lock a broadcast stamps its message later than every message
// already in the file, so stamps grow in file order and a listener that
// has seen a stamp never skips a message appended after it. Elements that
// are no valid message are skipped by readers and dropped by the next
// broadcast.
#include "core/window_manager/window_message.h"
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QThreadPool>

#include <memory>
#include <optional>

class WindowMessageBus : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kFileName = "window_messages.json";
    static constexpr qint64 kRetentionMs = 300000;
    static constexpr int kPollIntervalMs = 1000;

    struct Options {
        QString supportDir;  // the application's when empty
        std::shared_ptr<const Clock> clock = Clock::system();
        std::shared_ptr<TimerSource> timers = TimerSource::system();
    };

    static WindowMessageBus& instance();
    // Tests put another bus in place; null restores the process one.
    static void setInstanceForTests(WindowMessageBus* bus);
    WindowMessageBus();
    explicit WindowMessageBus(Options options, QObject* parent = nullptr);
    ~WindowMessageBus() override;

    // Appends the message and prunes the old ones. Never fails towards the
    // caller: the message as stored (its stamp may be later than it was
    // built with), or nullopt when it was dropped (lock or write failed).
    // A message built without a stamp (0) is stamped now.
    virtual QCoro::Task<std::optional<WindowMessage>> broadcast(WindowMessage message);

    // Polls once a second from now on; messages already in the file are not
    // delivered. A second call while listening does nothing.
    void startListening();
    void stopListening();
    bool isListening() const { return listening_; }
    // One poll now (the timer's work).
    QCoro::Task<void> pollMessages();
    qint64 lastSeenMs() const { return lastSeenMs_; }

    // The file, created with "[]" when missing (blocking).
    QString filePath();

    // The valid messages of the file's text in file order; `isArray` tells
    // whether the text was an array at all (blank text counts as an empty one).
    static QList<WindowMessage> parse(const QByteArray& text, bool* isArray = nullptr);

Q_SIGNALS:
    // Every message this window broadcasts, when it is handed over.
    void broadcasted(const WindowMessage& message);
    void received(const WindowMessage& message);

private:
    void armPoll();

    Options options_;
    QMutex fileMutex_;
    QString file_;
    QThreadPool pool_;
    bool listening_ = false;
    bool polling_ = false;
    qint64 lastSeenMs_ = 0;
    // Listening sessions: a poll started in an earlier one emits nothing.
    quint64 session_ = 0;
    std::unique_ptr<TimerSource::Handle> pollTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
