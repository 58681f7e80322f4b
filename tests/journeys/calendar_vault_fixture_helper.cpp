// Adds dated notes to a vault the application made, with the application's
// own store, in a process of its own. Relative to the day it runs: Sketch and
// Groceries made today, Call with a reminder today at 18:00, Essay due
// tomorrow at 17:00, and the task Report due two days ago and not done. The
// password comes on standard input.
//
//   calendar_vault_fixture_helper <folder>   stdin: the vault password
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "utils/coro.h"
#include "journeys/vault_fixture_main.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    return vault_fixture::run(
        argc, argv, "calendar_vault_fixture_helper <folder>", [](const QStringList& args) { return args.size() == 2; },
        [](const std::shared_ptr<EncryptedRepo>& repo, const QStringList&) {
            const QDate today = QDate::currentDate();
            const auto at = [](const QDate& day, int hour) { return QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch(); };
            coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Sketch")));
            coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Groceries")));
            const IndexRecord call = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Call")));
            coro::waitFor(repo->updateIndexMeta(call.id, [&](IndexRecord& r) { r.remindAtMs = at(today, 18); }));
            const IndexRecord essay = coro::waitFor(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Essay")));
            coro::waitFor(repo->updateIndexMeta(essay.id, [&](IndexRecord& r) { r.dueDateMs = at(today.addDays(1), 17); }));
            const IndexRecord report = coro::waitFor(repo->createNote(QStringLiteral("task"), {}, QStringLiteral("Report")));
            coro::waitFor(repo->updateIndexMeta(report.id, [&](IndexRecord& r) {
                r.dueDateMs = at(today.addDays(-2), 9);
                r.taskStatus = QStringLiteral("todo");
            }));
        });
}
