// The data migration block without a window: its status counts, a run with
// its progress and closing message, a refused run, the report as the dialog
// shows it, and the byte sizes.
#include "widgets/dialogs/settings_dialog/migration_pane.h"

#include "support/coro.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/settings_dialog/settings_dialog.h"

#include <gtest/gtest.h>

namespace settings_migration_pane_test {

class MigrationPaneTest : public testing::Test {
protected:
    void SetUp() override { setInterfaceChinese(false); }
    MigrationPaneState& open() {
        SettingsDialogInputs in;
        in.onChanged = [](const AppSettings&) {};
        dialog = std::make_unique<SettingsDialogState>(std::move(in));
        MigrationPaneState& m = *dialog->migration();
        MigrationPaneState::Source source;
        source.status = [this]() -> QCoro::Task<MigrationStatus> {
            if (statusFails) throw IoError(QStringLiteral("vault closed"));
            co_return status;
        };
        source.migrateAll = [this](bool dryRun, MigrationService::Progress progress) -> QCoro::Task<MigrationReport> {
            dryRuns << dryRun;
            if (runFails) throw StateError(QStringLiteral("a migration is already running"));
            if (progress) progress(1, 2, QStringLiteral("n1"), QStringLiteral("First"));
            seenMidway = {dialog->migration()->current(), dialog->migration()->total()};
            if (progress) progress(2, 2, QStringLiteral("n2"), QStringLiteral("Second"));
            status.alreadyMigrated = status.total;
            status.needsMigration = 0;
            co_return report;
        };
        source.latestReport = [this]() -> QCoro::Task<std::optional<MigrationReport>> { co_return latest; };
        m.setSource(source);
        return m;
    }

    std::unique_ptr<SettingsDialogState> dialog;
    MigrationStatus status;
    MigrationReport report;
    std::optional<MigrationReport> latest;
    QList<bool> dryRuns;
    std::pair<int, int> seenMidway;
    bool statusFails = false;
    bool runFails = false;
};

TEST_F(MigrationPaneTest, TheStatusCountsTheNotesStillToMigrateApartFromLockedAndUnlockedOnes) {
    status = {10, 4, 6, 2, 1};
    MigrationPaneState& m = open();
    EXPECT_FALSE(m.statusLoaded());
    runSync(m.refreshStatus());
    EXPECT_TRUE(m.statusLoaded());
    EXPECT_FALSE(m.complete());
    EXPECT_EQ(m.migrated(), 4);
    EXPECT_EQ(m.pending(), 3) << "6 needing, 2 locked, 1 unlocked";
    EXPECT_EQ(m.requiresNp(), 2);
    EXPECT_EQ(m.unlocked(), 1);
    EXPECT_DOUBLE_EQ(m.percent(), 40);

    // A failing status read keeps the last one.
    statusFails = true;
    runSync(m.refreshStatus());
    EXPECT_EQ(m.migrated(), 4);
    status = {};
    statusFails = false;
    runSync(m.refreshStatus());
    EXPECT_TRUE(m.complete());
    EXPECT_DOUBLE_EQ(m.percent(), 100) << "an empty vault is migrated";
}

TEST_F(MigrationPaneTest, ARunShowsItsProgressThenTheCountsAndAFailureSaysWhy) {
    status = {2, 0, 2, 0, 0};
    report.success = 1;
    report.failed = 1;
    report.skipped = 0;
    MigrationPaneState& m = open();
    runSync(m.runMigration(true));
    EXPECT_EQ(dryRuns, QList<bool>{true});
    EXPECT_EQ(seenMidway, std::make_pair(1, 2));
    EXPECT_EQ(m.currentTitle(), QStringLiteral("Second"));
    EXPECT_FALSE(m.running());
    EXPECT_TRUE(m.complete()) << "the status is read again after a run";
    EXPECT_EQ(dialog->snackText(), QStringLiteral("Migration Complete: Success 1, Failed 1, Skipped 0"));

    runFails = true;
    runSync(m.runMigration(false));
    EXPECT_FALSE(m.running());
    EXPECT_EQ(dialog->snackText(), QStringLiteral("Migration failed: a migration is already running"));
}

TEST_F(MigrationPaneTest, TheReportShowsEachNoteWithItsReasonOrItsSizes) {
    MigrationPaneState& m = open();
    runSync(m.showLatestReport());
    EXPECT_EQ(dialog->snackText(), QStringLiteral("No migration report available"));
    EXPECT_TRUE(m.report().isEmpty());

    NoteMigrationResult ok{QStringLiteral("a"), QStringLiteral("Grown"), true, std::nullopt, false, false, 900, 2048};
    NoteMigrationResult bad{QStringLiteral("b"), QStringLiteral("Broken"), false, QStringLiteral("unreadable"), false, false, 10, 20};
    NoteMigrationResult skip{QStringLiteral("c"), QStringLiteral("Done"), true, std::nullopt, true, false};
    latest = MigrationReport::fromResults(ReportTime::fromMs(0), std::nullopt, true, {ok, bad, skip});
    runSync(m.showLatestReport());
    const QVariantMap r = m.report();
    EXPECT_TRUE(r.value("dryRun").toBool());
    EXPECT_FALSE(r.contains("completed"));
    EXPECT_TRUE(r.value("started").toString().startsWith(QStringLiteral("Started: ")));
    const QVariantList rows = r.value("rows").toList();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toMap().value("detail"), QStringLiteral("900 B → 2.0 KB"));
    EXPECT_EQ(rows[1].toMap().value("detail"), QStringLiteral("unreadable"));
    EXPECT_EQ(rows[1].toMap().value("state"), QStringLiteral("failed"));
    EXPECT_EQ(rows[2].toMap().value("state"), QStringLiteral("skipped"));
    m.closeReport();
    EXPECT_TRUE(m.report().isEmpty());

    struct Case {
        qint64 bytes;
        const char* want;
    };
    const Case cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {1048575, "1024.0 KB"},
                          {1048576, "1.00 MB"}, {5 * 1048576 + 524288, "5.50 MB"}};
    for (const Case& c : cases) EXPECT_EQ(MigrationPaneState::formatBytes(c.bytes), QString::fromLatin1(c.want)) << c.bytes;
}

}  // namespace settings_migration_pane_test
