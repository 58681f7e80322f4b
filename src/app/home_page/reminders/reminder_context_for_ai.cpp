#include "app/home_page/reminders/reminder_context_for_ai.h"

#include "models/note_model.h"
#include "services/notifications/reminder_store.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

namespace tessik::detail_reminder_context_for_ai {

constexpr int kRows = 50;

QString isoTime(qint64 ms, bool dateOnly) {
    const QString iso = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(Qt::ISODate);
    return iso.left(dateOnly ? 10 : 16);
}

QString row(const QString& title, const QString& time, const QString& status, const QString& repeat,
            const QString& source) {
    return QStringLiteral("| ") + reminder_ai::titleCell(title) + QStringLiteral(" | ") + time + QStringLiteral(" | ") +
           status + QStringLiteral(" | ") + repeat + QStringLiteral(" | ") + source + QStringLiteral(" |");
}

void table(QString& out, const QString& heading, const QStringList& rows, int shown) {
    out += heading + QStringLiteral(" (") + QString::number(rows.size()) + QStringLiteral(")\n");
    out += QStringLiteral("| Title | Time | Status | Recurring | Source |\n");
    out += QStringLiteral("|-------|------|--------|-----------|--------|\n");
    for (int i = 0; i < std::min<int>(shown, rows.size()); ++i) out += rows[i] + u'\n';
    if (rows.size() > shown) out += QStringLiteral("... and ") + QString::number(rows.size() - shown) + QStringLiteral(" more\n");
}

}  // namespace tessik::detail_reminder_context_for_ai

namespace reminder_ai {

QString titleCell(const QString& title) {
    QString t = title;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    t.replace(QStringLiteral("|"), QStringLiteral("\\|"));
    if (t.size() > 80) t = t.left(80) + QChar(0x2026);
    return t;
}

QString buildContext(const QList<std::shared_ptr<NoteEntry>>& notes, const QList<StandaloneReminder>* standalone,
                     qint64 nowMs) {
    namespace d = tessik::detail_reminder_context_for_ai;
    QStringList pending;
    QStringList finished;
    auto status = [nowMs](qint64 at) { return at < nowMs ? QStringLiteral("Overdue") : QStringLiteral("Pending"); };
    for (const auto& n : notes) {
        const NoteMeta& m = n->meta();
        if (!m.remindAtMs || m.remindFiredMs) continue;
        pending << d::row(m.title, d::isoTime(*m.remindAtMs, false), status(*m.remindAtMs), QString(), QStringLiteral("Note"));
    }
    if (standalone) {
        for (const StandaloneReminder& r : *standalone) {
            QString title = r.title;
            if (title.isEmpty()) title = r.linkedNoteTitleSnapshot.value_or(QString());
            if (title.isEmpty()) title = QStringLiteral("Untitled Reminder");
            const QString repeat = r.isRecurring() ? *r.recurringPattern : QString();
            if (r.status == ReminderStatus::active) {
                // A repeating one is listed at the occurrence still to come.
                qint64 at = r.startMs;
                if (const auto next = r.nextUpcoming(nowMs); next && r.isRecurring()) at = next->occurrenceStartMs;
                pending << d::row(title, d::isoTime(at, r.isAllDay), status(at), repeat, QStringLiteral("Standalone"));
            } else {
                finished << d::row(title, d::isoTime(r.startMs, r.isAllDay),
                                   r.status == ReminderStatus::completed ? QStringLiteral("Completed") : QStringLiteral("Dismissed"),
                                   repeat, r.source == ReminderSource::linkedNote ? QStringLiteral("Note") : QStringLiteral("Standalone"));
            }
        }
    }
    QString out;
    d::table(out, QStringLiteral("## Pending Reminders"), pending, d::kRows);
    out += u'\n';
    const int listed = std::min<int>(pending.size(), d::kRows);
    const int room = listed < d::kRows ? d::kRows - listed : 10;
    d::table(out, QStringLiteral("## Completed/Dismissed Reminders"), finished, room);
    return out;
}

}  // namespace reminder_ai
