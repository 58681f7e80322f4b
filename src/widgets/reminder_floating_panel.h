#pragma once
// The cards of reminders that have just fired, at the top of the main
// window: the three newest with how long ago they fired and their kind,
// View, Snooze and Done, and a count of the rest. It keeps only what the
// page hands it and asks the page to act.
#include "utils/clock.h"
#include "utils/timer_source.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// One fired reminder as its card shows it.
struct FiredReminderCard {
    QString id;  // the note's id, or the standalone reminder's
    QString title;
    QString reminderType;  // "note", "task" or "standalone"
    std::optional<QString> noteId;
    std::optional<QString> reminderId;
    qint64 firedAtMs = 0;
    qint64 remindAtMs = 0;
    bool standalone = false;
};

enum class SnoozeDuration { min5, min15, min30, hour1, hour2, tomorrow };

namespace reminder_floating_panel {

inline constexpr int kCards = 3;
inline constexpr std::chrono::milliseconds kRefresh{30'000};

// "Just now", "45s ago", "3 min ago", "1 hours ago", "2 days ago".
QString relativeTime(qint64 firedAtMs, qint64 nowMs);
QString kindText(const QString& reminderType);
QString cardTitle(const QString& title);
// "+ 2 more reminders"; empty for none.
QString overflowText(int extra);
// 340 wide, 16 from the right, in windows at least 600 wide (or of no
// width); else the width less 32, held between 260 and 340, centred.
struct Placement {
    double x = 0;
    double width = 0;
    bool operator==(const Placement&) const = default;
};
Placement place(double windowWidth);
QList<SnoozeDuration> snoozeChoices();
QString snoozeLabel(SnoozeDuration d);
// "SnoozeDuration.min5".
QString snoozeName(SnoozeDuration d);
std::optional<SnoozeDuration> snoozeFromName(const QString& name);
// Tomorrow: 09:00 on the date of now plus 24 hours.
QDateTime snoozeTarget(SnoozeDuration d, const QDateTime& now);

}  // namespace reminder_floating_panel

class ReminderFloatingPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the home page's")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString overflowText READ overflowText NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // [{value, label}] in order.
    Q_PROPERTY(QVariantList snoozeChoices READ snoozeChoices CONSTANT)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, HasViewRole };

    ReminderFloatingPanelModel(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers,
                               QObject* parent = nullptr);
    ~ReminderFloatingPanelModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Newest first; the first three get cards. A card already shown keeps
    // its row (and so its look) when others come or go.
    void setEntries(QList<FiredReminderCard> entries);
    const QList<FiredReminderCard>& entries() const { return entries_; }
    bool shown() const { return !entries_.isEmpty(); }
    QString overflowText() const;
    QVariantMap texts() const;
    QVariantList snoozeChoices() const;
    Q_INVOKABLE double panelWidth(double windowWidth) const { return reminder_floating_panel::place(windowWidth).width; }
    Q_INVOKABLE double panelX(double windowWidth) const { return reminder_floating_panel::place(windowWidth).x; }

    // "view", "complete" or "close"; anything else does nothing.
    Q_INVOKABLE void act(const QString& id, const QString& action);
    Q_INVOKABLE void snooze(const QString& id, const QString& durationName);

Q_SIGNALS:
    void changed();
    void actionRequested(const FiredReminderCard& card, const QString& action);
    void snoozeRequested(const FiredReminderCard& card, SnoozeDuration duration);

private:
    std::optional<FiredReminderCard> find(const QString& id) const;
    void armRefresh();

    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<TimerSource> timers_;
    std::unique_ptr<TimerSource::Handle> refresh_;
    QList<FiredReminderCard> entries_;
    // The ids of the rows, in order: the first three entries.
    QStringList rows_;
};
