#pragma once
// The application-wide status signal (saving, saved, errors, ...) that any
// part may post and the shell's status display shows. This is the posting
// side; the display subscribes to `posted`.
#include <QtCore/QObject>
#include <QtCore/QString>

class SignalService : public QObject {
    Q_OBJECT

public:
    enum class SignalType { idle, info, saving, saved, syncing, loading, warning, authRequired, error };
    Q_ENUM(SignalType)

    static SignalService& instance();

    void post(SignalType type, const QString& message = QString());

    SignalType lastType() const { return lastType_; }
    const QString& lastMessage() const { return lastMessage_; }

Q_SIGNALS:
    void posted(SignalService::SignalType type, const QString& message);

private:
    SignalType lastType_ = SignalType::idle;
    QString lastMessage_;
};
