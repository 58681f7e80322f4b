#include "widgets/reminder_floating_panel.h"

#include "utils/bilingual.h"

#include <cmath>

namespace tessik::detail_reminder_floating_panel {

QString tr2(const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); }

}  // namespace tessik::detail_reminder_floating_panel

namespace reminder_floating_panel {

QString relativeTime(qint64 firedAtMs, qint64 nowMs) {
    const qint64 s = (nowMs - firedAtMs) / 1000;
    if (s < 30) return bilingual(QStringLiteral("Just now"), QStringLiteral("刚刚"));
    if (s < 60) return bilingual(QStringLiteral("%1s ago").arg(s), QStringLiteral("%1秒前").arg(s));
    const qint64 m = s / 60;
    if (m < 60) return bilingual(QStringLiteral("%1 min ago").arg(m), QStringLiteral("%1分钟前").arg(m));
    const qint64 h = m / 60;
    if (h < 24) return bilingual(QStringLiteral("%1 hours ago").arg(h), QStringLiteral("%1小时前").arg(h));
    const qint64 d = h / 24;
    return bilingual(QStringLiteral("%1 days ago").arg(d), QStringLiteral("%1天前").arg(d));
}

QString kindText(const QString& type) {
    using tessik::detail_reminder_floating_panel::tr2;
    if (type == QStringLiteral("task")) return tr2("Task Reminder", "任务提醒");
    if (type == QStringLiteral("standalone")) return tr2("Reminder", "独立提醒");
    return tr2("Note Reminder", "笔记提醒");
}

QString cardTitle(const QString& title) {
    return title.isEmpty() ? bilingual(QStringLiteral("Untitled Reminder"), QStringLiteral("未命名提醒")) : title;
}

QString overflowText(int extra) {
    if (extra <= 0) return {};
    return bilingual(QStringLiteral("+%1 more reminders").arg(extra), QStringLiteral("还有 %1 条提醒").arg(extra));
}

Placement place(double windowWidth) {
    if (std::isnan(windowWidth) || windowWidth >= 600) return {windowWidth - 16 - 340, 340};
    const double width = std::clamp(windowWidth - 32, 260.0, 340.0);
    return {(windowWidth - width) / 2, width};
}

QList<SnoozeDuration> snoozeChoices() {
    return {SnoozeDuration::min5, SnoozeDuration::min15, SnoozeDuration::min30,
            SnoozeDuration::hour1, SnoozeDuration::hour2, SnoozeDuration::tomorrow};
}

QString snoozeLabel(SnoozeDuration d) {
    using tessik::detail_reminder_floating_panel::tr2;
    switch (d) {
    case SnoozeDuration::min5: return tr2("In 5 minutes", "5 分钟后");
    case SnoozeDuration::min15: return tr2("In 15 minutes", "15 分钟后");
    case SnoozeDuration::min30: return tr2("In 30 minutes", "30 分钟后");
    case SnoozeDuration::hour1: return tr2("In 1 hour", "1 小时后");
    case SnoozeDuration::hour2: return tr2("In 2 hours", "2 小时后");
    case SnoozeDuration::tomorrow: return tr2("Tomorrow 9:00 AM", "明早 9:00");
    }
    return {};
}

QString snoozeName(SnoozeDuration d) {
    static const char* names[] = {"min5", "min15", "min30", "hour1", "hour2", "tomorrow"};
    return QStringLiteral("SnoozeDuration.") + QString::fromLatin1(names[int(d)]);
}

std::optional<SnoozeDuration> snoozeFromName(const QString& name) {
    for (SnoozeDuration d : snoozeChoices()) {
        if (snoozeName(d) == name) return d;
    }
    return std::nullopt;
}

QDateTime snoozeTarget(SnoozeDuration d, const QDateTime& now) {
    switch (d) {
    case SnoozeDuration::min5: return now.addSecs(5 * 60);
    case SnoozeDuration::min15: return now.addSecs(15 * 60);
    case SnoozeDuration::min30: return now.addSecs(30 * 60);
    case SnoozeDuration::hour1: return now.addSecs(3600);
    case SnoozeDuration::hour2: return now.addSecs(2 * 3600);
    case SnoozeDuration::tomorrow: return QDateTime(now.addSecs(24 * 3600).date(), QTime(9, 0));
    }
    return now;
}

}  // namespace reminder_floating_panel

ReminderFloatingPanelModel::ReminderFloatingPanelModel(std::shared_ptr<const Clock> clock,
                                                       std::shared_ptr<TimerSource> timers, QObject* parent)
    : QAbstractListModel(parent), clock_(std::move(clock)), timers_(std::move(timers)) {}

ReminderFloatingPanelModel::~ReminderFloatingPanelModel() = default;

int ReminderFloatingPanelModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ReminderFloatingPanelModel::data(const QModelIndex& index, int role) const {
    namespace p = reminder_floating_panel;
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const std::optional<FiredReminderCard> card = find(rows_[index.row()]);
    if (!card) return {};
    switch (role) {
    case IdRole: return card->id;
    case TitleRole: return p::cardTitle(card->title);
    case SubtitleRole:
        return p::relativeTime(card->firedAtMs, clock_->nowMs()) + QStringLiteral(" · ") + p::kindText(card->reminderType);
    case HasViewRole: return card->noteId.has_value();
    default: return {};
    }
}

QHash<int, QByteArray> ReminderFloatingPanelModel::roleNames() const {
    return {{IdRole, "cardId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {HasViewRole, "hasView"}};
}

void ReminderFloatingPanelModel::setEntries(QList<FiredReminderCard> entries) {
    entries_ = std::move(entries);
    QStringList wanted;
    for (int i = 0; i < entries_.size() && i < reminder_floating_panel::kCards; ++i) wanted << entries_[i].id;
    // Rows that go, then rows that come, so a card shown keeps its row.
    for (int i = int(rows_.size()) - 1; i >= 0; --i) {
        if (wanted.contains(rows_[i])) continue;
        beginRemoveRows({}, i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
    for (int i = 0; i < wanted.size(); ++i) {
        if (i < rows_.size() && rows_[i] == wanted[i]) continue;
        const qsizetype at = rows_.indexOf(wanted[i]);
        if (at >= 0) {
            beginMoveRows({}, int(at), int(at), {}, at < i ? i + 1 : i);
            rows_.move(at, i);
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            rows_.insert(i, wanted[i]);
            endInsertRows();
        }
    }
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
    armRefresh();
    Q_EMIT changed();
}

void ReminderFloatingPanelModel::armRefresh() {
    if (entries_.isEmpty()) {
        refresh_.reset();
        return;
    }
    if (refresh_) return;
    refresh_ = timers_->startSingleShot(reminder_floating_panel::kRefresh, [this] {
        refresh_.reset();
        // The cards' times move on while they are shown.
        if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {SubtitleRole});
        armRefresh();
    });
}

QString ReminderFloatingPanelModel::overflowText() const {
    return reminder_floating_panel::overflowText(int(entries_.size()) - reminder_floating_panel::kCards);
}

QVariantMap ReminderFloatingPanelModel::texts() const {
    using tessik::detail_reminder_floating_panel::tr2;
    return {{QStringLiteral("view"), tr2("View", "查看")},
            {QStringLiteral("snooze"), tr2("Snooze", "延后")},
            {QStringLiteral("snoozeTip"), tr2("Snooze reminder", "延后提醒")},
            {QStringLiteral("done"), tr2("Done", "完成")},
            {QStringLiteral("close"), tr2("Close", "关闭")}};
}

QVariantList ReminderFloatingPanelModel::snoozeChoices() const {
    namespace p = reminder_floating_panel;
    QVariantList out;
    for (SnoozeDuration d : p::snoozeChoices()) {
        out << QVariantMap{{QStringLiteral("value"), p::snoozeName(d)}, {QStringLiteral("label"), p::snoozeLabel(d)}};
    }
    return out;
}

std::optional<FiredReminderCard> ReminderFloatingPanelModel::find(const QString& id) const {
    for (const FiredReminderCard& c : entries_) {
        if (c.id == id) return c;
    }
    return std::nullopt;
}

void ReminderFloatingPanelModel::act(const QString& id, const QString& action) {
    if (action != QStringLiteral("view") && action != QStringLiteral("complete") && action != QStringLiteral("close")) return;
    if (const std::optional<FiredReminderCard> card = find(id)) Q_EMIT actionRequested(*card, action);
}

void ReminderFloatingPanelModel::snooze(const QString& id, const QString& durationName) {
    const std::optional<SnoozeDuration> d = reminder_floating_panel::snoozeFromName(durationName);
    const std::optional<FiredReminderCard> card = find(id);
    if (d && card) Q_EMIT snoozeRequested(*card, *d);
}
