#pragma once
// The home page's one snack bar: every part's short message goes through it,
// so a newer message replaces the older one instead of stacking.
#include "utils/timer_source.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A message with its own look and time, as a caller may build it; only its
// text and action are shown, for the time the page decides.
struct SnackMessage {
    QString text;
    std::optional<std::chrono::milliseconds> duration{};
    QString actionLabel{};
    std::function<void()> onAction{};
    // An icon name shown before the text, none when empty.
    QString icon{};
    bool hasAction() const { return bool(onAction); }
};

class PageSnack : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{1500};

    explicit PageSnack(std::shared_ptr<TimerSource> timers, QObject* parent = nullptr);

    void show(const QString& text, std::optional<std::chrono::milliseconds> duration = std::nullopt);
    // A message's own duration is never used; one with an action stays until
    // it is pressed or dismissed.
    void show(SnackMessage message, std::optional<std::chrono::milliseconds> duration = std::nullopt);

    QString text() const { return text_; }
    QString actionLabel() const { return actionLabel_; }
    QString icon() const { return icon_; }
    bool shown() const { return !text_.isEmpty(); }
    bool persistent() const { return bool(onAction_); }
    // Counts the messages shown, so an owner can tell whether its own is still up.
    quint64 serial() const { return serial_; }

    Q_INVOKABLE void pressAction();
    Q_INVOKABLE void dismiss();
    // Takes what is shown off while a dialog covers its place: a message
    // with an action is handed back for `restore`, a passing one just ends.
    struct Withdrawn {
        std::optional<SnackMessage> message;
        quint64 serial = 0;
    };
    Withdrawn withdraw();
    // Shows a withdrawn message again, unless another was shown since.
    void restore(Withdrawn withdrawn);

Q_SIGNALS:
    void changed();

private:
    std::shared_ptr<TimerSource> timers_;
    QString text_;
    QString actionLabel_;
    QString icon_;
    std::function<void()> onAction_;
    std::unique_ptr<TimerSource::Handle> timer_;
    quint64 serial_ = 0;
};
