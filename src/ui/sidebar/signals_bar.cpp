#include "ui/sidebar/signals_bar.h"

#include "utils/bilingual.h"

#include <QtCore/QStringList>

namespace signals_bar {

namespace {

QString counted(int n, const char* enOne, const char* enMany, const char* zhOne, const char* zhMany) {
    if (n == 1) return bilingual(QString::fromUtf8(enOne), QString::fromUtf8(zhOne));
    return QString::number(n) + bilingual(QString::fromUtf8(enMany), QString::fromUtf8(zhMany));
}

}  // namespace

QString summary(int noteCount, int reminderCount) {
    QStringList parts;
    if (reminderCount > 0) parts << counted(reminderCount, "1 reminder", " reminders", "1 条提醒", " 条提醒");
    parts << QString::number(noteCount) + bilingual(QStringLiteral(" notes"), QStringLiteral(" 条笔记"));
    return parts.join(QStringLiteral(" · "));
}

QString bellTooltip(const library::OverdueCounts& counts) {
    if (counts.total() == 0) return bilingual(QStringLiteral("No pending reminders"), QStringLiteral("无待处理提醒"));
    QStringList lines;
    if (counts.noteReminders > 0) {
        lines << counted(counts.noteReminders, "1 note reminder overdue", " note reminders overdue", "1 条笔记提醒待处理",
                         " 条笔记提醒待处理");
    }
    if (counts.tasks > 0) lines << counted(counts.tasks, "1 task overdue", " tasks overdue", "1 个任务已过期", " 个任务已过期");
    if (counts.standaloneReminders > 0) {
        lines << counted(counts.standaloneReminders, "1 standalone reminder overdue", " standalone reminders overdue",
                         "1 条独立提醒待处理", " 条独立提醒待处理");
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace signals_bar
