#pragma once
// The application-wide status signal: any part posts a short status (saving,
// saved, an error, a hint) and the status views show the latest one. A less
// important status does not push a more important one aside, and each kind
// falls back to idle on its own after a while.
#include "utils/timer_source.h"

#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

enum class SignalType { error, auth, warning, refactoring, saving, saved, info, idle };

// Smaller is more important.
int signalPriority(SignalType type);
// "error", "auth", …, as QML and logs name the kinds.
QString signalTypeName(SignalType type);
// How long a kind stays before idle comes back; none for refactoring and idle.
std::optional<std::chrono::milliseconds> signalResetDelay(SignalType type);

struct SignalState {
    SignalType type = SignalType::idle;
    std::optional<QString> message;
    // Offered by the status view as the status's action (a retry, say).
    std::function<void()> onAction;
    // Counts accepted posts; listeners use it to skip what came before them.
    quint64 serial = 0;

    // "SignalState(saved, Saved)" for logs.
    QString toString() const;
};

class SignalService : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString type READ typeName NOTIFY delivered)
    Q_PROPERTY(QString message READ deliveredMessage NOTIFY delivered)
    Q_PROPERTY(bool hasAction READ hasAction NOTIFY delivered)

public:
    using SignalType = ::SignalType;

    static SignalService& instance();
    // Tests put a service on a manual timer source in place; null restores
    // the process one.
    static void setInstanceForTests(SignalService* service);

    explicit SignalService(std::shared_ptr<TimerSource> timers = TimerSource::system(), QObject* parent = nullptr);
    ~SignalService() override;

    // Posts a status (the toolkit's `emit`, which Qt reserves). Ignored when
    // a more important one shows, except that saved and info also replace
    // refactoring, saving and each other.
    void post(SignalType type, std::optional<QString> message = std::nullopt, std::function<void()> onAction = {});

    // The state in force right now (changes at once on an accepted post).
    std::shared_ptr<const SignalState> current() const { return current_; }
    SignalType lastType() const { return current_->type; }
    QString lastMessage() const { return current_->message.value_or(QString()); }

    // Calls `fn` for every state accepted after this call, after the posting
    // code has returned, in posting order. Ends with `context`.
    QMetaObject::Connection listen(QObject* context, std::function<void(const SignalState&)> fn);

    // What QML shows: the last state delivered to listeners.
    QString typeName() const { return signalTypeName(delivered_->type); }
    QString deliveredMessage() const { return delivered_->message.value_or(QString()); }
    bool hasAction() const { return bool(delivered_->onAction); }
    Q_INVOKABLE void runAction() const;

Q_SIGNALS:
    // Each accepted state, delivered from the event loop after `post` returned.
    void posted(const SignalState& state);
    void delivered();

private:
    void scheduleReset(const std::shared_ptr<const SignalState>& state);

    std::shared_ptr<TimerSource> timers_;
    std::shared_ptr<const SignalState> current_;
    std::shared_ptr<const SignalState> delivered_;
    std::unique_ptr<TimerSource::Handle> resetTimer_;
    quint64 serial_ = 0;
};

Q_DECLARE_METATYPE(SignalState)
