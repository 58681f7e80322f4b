#include "core/app_settings/app_settings.h"
#include "core/backup/backup_scheduler.h"
#include "manual_schedule_clock.h"
#include "support/coro.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

using namespace std::chrono_literals;
using namespace vault_fixture;
using std::chrono::milliseconds;

namespace {

QDateTime local(int h, int m, int s = 0) { return QDateTime(QDate(2026, 3, 10), QTime(h, m, s), Qt::LocalTime); }

QStringList archivesIn(const QString& dir) { return QDir(dir).entryList({"*.nbk"}, QDir::Files, QDir::Name); }

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        vault_ = tmp_.filePath("Work");
        backups_ = tmp_.filePath("backups");
        makeVault(vault_, tmp_.filePath("outside"));
    }

    BackupSchedulerOptions recording(bool retry = true) {
        BackupSchedulerOptions o;
        o.retryOnFail = retry;
        o.onSuccess = [this](const QString& m) { successes_ << m; };
        o.onError = [this](const AppError& e) { errors_ << e.en(); };
        return o;
    }

    // Lets the worker and the coroutines finish the current step.
    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

    QTemporaryDir tmp_;
    QString vault_;
    QString backups_;
    QStringList successes_;
    QStringList errors_;
};

TEST_F(SchedulerTest, DailyTimerAimsAtTheNextSetTime) {
    struct Row {
        QDateTime now;
        int hour, minute;
        QDateTime expected;
    } rows[] = {
        {local(2, 59), 3, 0, local(3, 0)},
        {local(3, 0), 3, 0, local(3, 0).addDays(1)},
        {local(3, 0, 1), 3, 0, local(3, 0).addDays(1)},
        {local(23, 30), 0, 15, local(0, 15).addDays(1)},
        {local(1, 0), 25, 70, local(23, 59)},  // out-of-range values are clamped
    };
    for (const Row& r : rows) {
        ManualScheduleClock clock(ManualScheduleClock::at(r.now));
        BackupScheduler s(BackupService(vault_, {.backupsDir = backups_}, &clock), {}, &clock);
        EXPECT_EQ(s.state(), BackupScheduler::State::idle);
        s.startDailyAt(r.hour, r.minute);
        EXPECT_EQ(s.state(), BackupScheduler::State::armed);
        EXPECT_EQ(s.nextRunAt(), r.expected) << r.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{milliseconds(r.now.msecsTo(r.expected))});
    }
}

TEST_F(SchedulerTest, RunsAtTheSetTimeThenArmsForTheNextDay) {
    ManualScheduleClock clock(ManualScheduleClock::at(local(2, 59)));
    BackupScheduler s(BackupService(vault_, {.backupsDir = backups_}, &clock), recording(), &clock);
    s.startDailyAt(3, 0);
    s.startDailyAt(3, 0);  // a second call replaces the timer
    EXPECT_EQ(clock.pendingDelays().size(), 1);

    clock.advance(59s);
    EXPECT_TRUE(archivesIn(backups_).isEmpty());
    clock.advance(1s);
    ASSERT_TRUE(waitFor([&] { return successes_.size() == 1; }));
    EXPECT_EQ(archivesIn(backups_).size(), 1);
    EXPECT_EQ(successes_[0], "Backup complete: " + QDir(backups_).filePath(archivesIn(backups_)[0]));
    ASSERT_TRUE(waitFor([&] { return s.state() == BackupScheduler::State::armed; }));
    EXPECT_EQ(s.nextRunAt(), local(3, 0).addDays(1));
    EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{24h});
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(SchedulerTest, AFailedRunIsRetriedAfter8_16_32SecondsThenWaitsForTheNextDay) {
    const QString missing = tmp_.filePath("Gone");
    ManualScheduleClock clock(ManualScheduleClock::at(local(2, 0)));
    BackupScheduler s(BackupService(missing, {.backupsDir = backups_}, &clock), recording(), &clock);
    s.startDailyAt(2, 30);
    clock.advance(30min);
    for (auto step : {std::pair{1, 8s}, {2, 16s}, {3, 32s}}) {
        const int attempt = step.first;  // named: clang 14 cannot capture a structured binding
        const auto delay = step.second;
        ASSERT_TRUE(waitFor([&] { return errors_.size() == attempt; }));
        EXPECT_EQ(clock.pendingDelays().first(), milliseconds(delay)) << attempt;
        clock.advance(delay - 1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(errors_.size(), attempt);  // not a millisecond early
        clock.advance(1ms);
    }
    ASSERT_TRUE(waitFor([&] { return errors_.size() == 4 && s.state() == BackupScheduler::State::armed; }));
    EXPECT_TRUE(errors_[3].contains("does not exist"));
    EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{24h - 56s});
    EXPECT_TRUE(successes_.isEmpty());
}

TEST_F(SchedulerTest, ARetryThatSucceedsEndsTheRunAndPrunes) {
    const QString later = tmp_.filePath("Late");
    writeFile(QDir(backups_).filePath("Late_20200101T000000000Z.nbk"), "ancient");
    setModified(QDir(backups_).filePath("Late_20200101T000000000Z.nbk"), std::chrono::system_clock::now() - 24h * 400);
    ManualScheduleClock clock(ManualScheduleClock::at(local(2, 0)));
    BackupScheduler s(BackupService(later, {.backupsDir = backups_, .retention = 24h * 14}), recording(), &clock);
    s.startDailyAt(2, 0);
    clock.advance(24h);
    ASSERT_TRUE(waitFor([&] { return errors_.size() == 1; }));
    writeFile(later + "/mk.json", "{}");  // the vault folder is back
    clock.advance(8s);
    ASSERT_TRUE(waitFor([&] { return successes_.size() == 1; }));
    EXPECT_EQ(errors_.size(), 1);
    const QStringList left = archivesIn(backups_);
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left[0].startsWith("Late_2")) << left[0].toStdString();
    EXPECT_NE(left[0], QStringLiteral("Late_20200101T000000000Z.nbk"));  // pruned by age
}

TEST_F(SchedulerTest, RunOnceNeverRetriesAndNoRetryWhenSwitchedOff) {
    ManualScheduleClock clock(ManualScheduleClock::at(local(12, 0)));
    BackupScheduler once(BackupService(tmp_.filePath("Gone"), {.backupsDir = backups_}), recording(), &clock);
    runSync(once.runOnce());
    EXPECT_EQ(errors_.size(), 1);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());

    BackupScheduler noRetry(BackupService(tmp_.filePath("Gone"), {.backupsDir = backups_}), recording(false), &clock);
    noRetry.startDailyAt(12, 1);
    clock.advance(1min);
    ASSERT_TRUE(waitFor([&] { return errors_.size() == 2 && noRetry.state() == BackupScheduler::State::armed; }));
    EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{24h});
}

TEST_F(SchedulerTest, DisposeDuringARetryWaitEndsTheRunWithoutReArming) {
    ManualScheduleClock clock(ManualScheduleClock::at(local(2, 0)));
    BackupScheduler s(BackupService(tmp_.filePath("Gone"), {.backupsDir = backups_}), recording(), &clock);
    s.startDailyAt(2, 1);
    clock.advance(1min);
    ASSERT_TRUE(waitFor([&] { return errors_.size() == 1; }));
    s.dispose();
    EXPECT_EQ(s.state(), BackupScheduler::State::disposed);
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    clock.advance(48h);
    QTest::qWait(50);
    EXPECT_EQ(errors_.size(), 1);
    s.startDailyAt(4, 0);  // a disposed scheduler stays silent
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(SchedulerTest, ARunUnderWayDoesNotUndoANewerSchedule) {
    ManualScheduleClock clock(ManualScheduleClock::at(local(2, 0)));
    BackupScheduler s(BackupService(vault_, {.backupsDir = backups_}), recording(), &clock);
    s.startDailyAt(2, 0);
    clock.advance(24h);           // the 02:00 run starts on a worker
    s.startDailyAt(5, 30);        // the user changes the time meanwhile
    ASSERT_TRUE(waitFor([&] { return successes_.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.nextRunAt(), local(5, 30).addDays(1));
    EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{3h + 30min});
}

TEST_F(SchedulerTest, OpeningAVaultArmsTheDailyRunAndBacksUpTenSecondsLater) {
    AppSettings settings;
    settings.backupDir = "  " + backups_ + "  ";
    settings.autoBackupHour = 3;
    settings.autoBackupMinute = 0;
    ManualScheduleClock clock(ManualScheduleClock::at(local(9, 0)));
    auto s = BackupScheduler::forOpenedVault(vault_, settings, &clock);
    EXPECT_EQ(s->service().backupsDir(), backups_);
    EXPECT_EQ(s->service().retention(), std::chrono::seconds(24h * 14));
    EXPECT_EQ(s->nextRunAt(), local(3, 0).addDays(1));
    EXPECT_EQ(clock.pendingDelays(), (QList<milliseconds>{10s, 18h}));

    clock.advance(9s);
    QTest::qWait(20);
    EXPECT_TRUE(archivesIn(backups_).isEmpty());
    clock.advance(1s);
    ASSERT_TRUE(waitFor([&] { return archivesIn(backups_).size() == 1 && s->state() == BackupScheduler::State::armed; }));
    EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{18h - 10s});

    // Switched off: nothing armed and no run after opening.
    settings.autoBackupEnabled = false;
    ManualScheduleClock quiet(ManualScheduleClock::at(local(9, 0)));
    auto off = BackupScheduler::forOpenedVault(vault_, settings, &quiet);
    EXPECT_EQ(off->state(), BackupScheduler::State::idle);
    EXPECT_TRUE(quiet.pendingDelays().isEmpty());
}

TEST_F(SchedulerTest, ClosingTheVaultWithinTenSecondsCancelsTheFirstRun) {
    AppSettings settings;
    settings.backupDir = backups_;
    ManualScheduleClock clock(ManualScheduleClock::at(local(9, 0)));
    auto s = BackupScheduler::forOpenedVault(vault_, settings, &clock);
    s.reset();
    clock.advance(20s);
    QTest::qWait(20);
    EXPECT_TRUE(archivesIn(backups_).isEmpty());
}

TEST_F(SchedulerTest, SavedSettingsNotifyOnlyWhenAskedInTheInterfaceLanguage) {
    AppSettings settings;
    settings.backupDir = backups_;
    settings.autoBackupHour = 4;
    settings.backupKeepDays = 0;  // a file may hold it: keeps everything
    ManualScheduleClock clock(ManualScheduleClock::at(local(3, 0)));
    QStringList shown;

    auto silent = BackupScheduler::forSavedSettings(vault_, settings, [&](const QString& m) { shown << m; }, &clock);
    EXPECT_EQ(clock.pendingDelays(), QList<milliseconds>{1h});  // no immediate run
    runSync(silent->runOnce());
    EXPECT_TRUE(shown.isEmpty());
    silent.reset();

    settings.notifyOnBackup = true;
    auto loud = BackupScheduler::forSavedSettings(vault_, settings, [&](const QString& m) { shown << m; }, &clock);
    setInterfaceChinese(true);
    runSync(loud->runOnce());
    setInterfaceChinese(false);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("备份完成："))) << shown[0].toStdString();
    EXPECT_EQ(archivesIn(backups_).size(), 2);  // retention 0 pruned nothing

    auto failing = BackupScheduler::forSavedSettings(tmp_.filePath("Gone"), settings, [&](const QString& m) { shown << m; }, &clock);
    runSync(failing->runOnce());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Backup failed: The vault folder does not exist"))) << shown[1].toStdString();
}

}  // namespace
