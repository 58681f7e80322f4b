// Wrong passwords for a vault until the unlock dialog makes the user wait,
// then a restart, here with the computer's clock set back an hour meanwhile
// (as a clock put right does): the count and the time of the last failure
// are kept, and the wait the dialog shows is at most the five seconds that
// five failures earn, counted from the last one. The right password then
// opens the vault and clears its record.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

namespace journeys::unlock_throttle {

const QString kDiary = QStringLiteral("Diary");
const QString kDiaryPassword = QStringLiteral("diary-pass-5");
const QString kSpare = QStringLiteral("Spare");
const QString kSparePassword = QStringLiteral("spare-pass-6");

// The vault's record in the throttle file of the support folder; null when
// it has none.
Json throttleRecord(const UserFolders& folders, const QString& vault) {
    QFile f(folders.support + QStringLiteral("/unlock_throttle.json"));
    if (!f.open(QIODevice::ReadOnly)) return Json();
    const std::optional<Json> table = json::parseObject(f.readAll());
    if (!table) return Json();
    const QByteArray key = QCryptographicHash::hash(vault.toLower().toUtf8(), QCryptographicHash::Sha256).toHex();
    return table->value(key.toStdString(), Json());
}

int failCountOf(const Json& record) { return record.is_object() ? record.value("failCount", 0) : 0; }

// The seconds the confirm button asks to wait, or 0 when it asks for none.
int waitShown(const Item& confirm) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Please wait (\\d+) seconds$")).match(confirm.text);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// From the switcher, with Spare open: Diary's unlock dialog.
void openDiaryFromSwitcher(AppRun& app) {
    app.click(QStringLiteral("activitySwitchVault"));
    app.click(app.waitFor(QStringLiteral("rowLabel"), [](const Item& i) { return i.text == kDiary; }));
    app.waitFor(QStringLiteral("subtitle"), [](const Item& i) { return i.text.contains(kDiary); });
}

TEST(UnlockThrottleJourney, FiveWrongPasswordsWaitFiveSecondsAndARestartNeitherResetsNorLengthensIt) {
    Journey j;
    Json afterFailures;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("two vaults, Spare open", [&] {
            createVault(*app, kDiary, kDiaryPassword);
            app->click(QStringLiteral("activitySwitchVault"));
            app->click(QStringLiteral("newVaultButton"));
            fillCreateDialog(*app, kSpare, kSparePassword);
        });
        const qint64 firstFailure = QDateTime::currentMSecsSinceEpoch();
        j.step("five wrong passwords for Diary", [&] {
            openDiaryFromSwitcher(*app);
            QElapsedTimer sinceLast;
            for (int attempt = 1; attempt <= 5; ++attempt) {
                app->click(app->waitFor(QStringLiteral("passwordFieldInput"), [](const Item& i) { return i.enabled; }));
                app->type(QStringLiteral("wrong-%1").arg(attempt));
                app->click(app->waitFor(QStringLiteral("confirmButton"), [](const Item& i) { return i.enabled; }));
                sinceLast.start();
                // Each refusal is counted in the throttle file before the dialog takes the next.
                Deadline t(20000);
                while (failCountOf(throttleRecord(j.folders(), j.folders().vault(kDiary))) < attempt) {
                    check(!t.passed(), QStringLiteral("attempt %1 was not counted").arg(attempt));
                    QThread::msleep(20);
                }
                app->waitFor(QStringLiteral("errorBox"));
            }
            const Item confirm = app->waitFor(QStringLiteral("confirmButton"), [](const Item& i) { return waitShown(i) > 0; });
            // Five seconds from the last failure, less what a loaded machine took to show it.
            const int least = 5 - int((sinceLast.elapsed() + 999) / 1000);
            check(!confirm.enabled && waitShown(confirm) >= least && waitShown(confirm) <= 5,
                  QStringLiteral("after five failures the button reads \"%1\"").arg(confirm.text));
        });
        const qint64 lastFailure = QDateTime::currentMSecsSinceEpoch();
        afterFailures = throttleRecord(j.folders(), j.folders().vault(kDiary));
        ASSERT_TRUE(afterFailures.is_object()) << "no throttle record for Diary";
        EXPECT_EQ(failCountOf(afterFailures), 5);
        EXPECT_GE(afterFailures.value("lastFailMs", qint64(0)), firstFailure);
        EXPECT_LE(afterFailures.value("lastFailMs", qint64(0)), lastFailure);
        j.step("leave the dialog and quit", [&] {
            app->click(app->waitFor(QStringLiteral("dismissButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("masterPasswordDialog"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        app = &j.start(clockMovedBy(QStringLiteral("-1h")));
        j.step("after a restart, an hour earlier by the clock, Diary's dialog waits five seconds at most", [&] {
            unlockAtLaunch(*app, kSparePassword);
            openDiaryFromSwitcher(*app);
            const Item confirm = app->waitFor(QStringLiteral("confirmButton"));
            check(waitShown(confirm) <= 5, QStringLiteral("the button reads \"%1\"").arg(confirm.text));
            // Neither reset nor stamped again by the restart.
            check(throttleRecord(j.folders(), j.folders().vault(kDiary)) == afterFailures,
                  QStringLiteral("the throttle record changed at the restart"));
        });
        j.step("once the wait is over the right password opens Diary", [&] {
            app->waitFor(QStringLiteral("confirmButton"), [](const Item& i) { return waitShown(i) == 0; }, 10000);
            app->click(QStringLiteral("passwordFieldInput"));
            app->type(kDiaryPassword);
            app->click(app->waitFor(QStringLiteral("confirmButton"), [](const Item& i) { return i.enabled; }));
            app->waitGone(QStringLiteral("masterPasswordDialog"));
            app->waitFor(QStringLiteral("newNoteButton"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        EXPECT_TRUE(throttleRecord(j.folders(), j.folders().vault(kDiary)).is_null()) << "the success clears the record";
    });
}

}  // namespace journeys::unlock_throttle
