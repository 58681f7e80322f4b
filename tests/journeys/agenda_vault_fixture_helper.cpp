// Adds what the agenda lists to a vault the application made, with the
// application's own stores, in a process of its own. Relative to the moment
// it runs (the journeys run it at noon): Call's reminder fired two hours ago,
// the task Report due two days ago, Standup at 15:00 today, Dentist tomorrow
// at 10:00, Essay the day after at 10:00, Taxes in twenty days; and the
// standalone reminders Water plants today at 16:00 and Pay rent tomorrow at
// 09:00. The password comes on standard input.
//
//   agenda_vault_fixture_helper <folder>   stdin: the vault password
#include "journeys/vault_fixture_main.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/notifications/reminder_store.h"
#include "utils/coro.h"

#include <QtCore/QDateTime>

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "agenda_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList& args) {
            const QDate today = QDate::currentDate();
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const auto at = [](const QDate& day, int hour) { return QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch(); };
            const auto remind = [&](const QString& title, qint64 when, bool fired) {
                const IndexRecord rec = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, title));
                coro::waitFor(repo->updateIndexMeta(rec.id, [&](IndexRecord& r) {
                    r.remindAtMs = when;
                    if (fired) r.remindFiredMs = when;
                }));
            };
            remind(QStringLiteral("Call"), now - 2 * 3'600'000, true);
            remind(QStringLiteral("Standup"), at(today, 15), false);
            remind(QStringLiteral("Dentist"), at(today.addDays(1), 10), false);
            remind(QStringLiteral("Essay"), at(today.addDays(2), 10), false);
            remind(QStringLiteral("Taxes"), at(today.addDays(20), 10), false);
            const IndexRecord report = coro::waitFor(repo->createNote(QStringLiteral("task"), {}, QStringLiteral("Report")));
            coro::waitFor(repo->updateIndexMeta(report.id, [&](IndexRecord& r) {
                r.dueDateMs = at(today.addDays(-2), 9);
                r.taskStatus = QStringLiteral("todo");
            }));
            ReminderStore& store = ReminderStore::instance();
            coro::waitFor(store.init(args[1], true));
            const auto standalone = [&](const QString& id, const QString& title, qint64 when) {
                StandaloneReminder r;
                r.id = id;
                r.title = title;
                r.startMs = when;
                r.createdMs = r.updatedMs = now;
                coro::waitFor(store.create(r));
            };
            standalone(QStringLiteral("water-plants"), QStringLiteral("Water plants"), at(today, 16));
            standalone(QStringLiteral("pay-rent"), QStringLiteral("Pay rent"), at(today.addDays(1), 9));
        });
}
