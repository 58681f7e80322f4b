// The vault center without a window: layout and size, sections, the local
// copies against new values, the trash load and actions, the time texts,
// the copied log, the unlock choice and the restore acknowledgement.
#include "support/coro.h"
#include "ui/backup/maintenance_center.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QPromise>

namespace tessik::detail_maintenance_center_test {

using namespace maintenance_center;

// A fixed "now" so every time text is exact.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(12, 0, 0));
constexpr qint64 kHour = 3600LL * 1000;

QCoro::Task<void> nothing() { co_return; }

template <typename T>
QCoro::Task<T> give(T value) {
    co_return value;
}

// The list is handed through a shared slot: a future of a list would take
// an empty list for no result at all.
QCoro::Task<QList<TrashItem>> waitFor(QFuture<void> f, std::shared_ptr<QList<TrashItem>> slot) {
    co_await f;
    co_return *slot;
}

class CenterTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Loads still waiting end here, so no flow outlives the test.
        trashPromise->finish();
        drain();
        setInterfaceChinese(false);
    }

    MaintenanceCenterCallbacks callbacks() {
        MaintenanceCenterCallbacks cb;
        cb.now = [] { return kNow; };
        cb.onShowSnackBar = [this](QString text) { snacks << text; };
        cb.onLoadTrash = [this] {
            ++loads;
            return waitFor(trashPromise->future(), trashSlot);
        };
        cb.onRestoreTrashItem = [this](QString id) {
            restored << id;
            if (failRestore) throw StateError(QStringLiteral("missing trash file"));
            return nothing();
        };
        cb.onDeleteTrashItem = [this](QString id) {
            deleted << id;
            return nothing();
        };
        cb.onEmptyTrash = [this] {
            ++emptied;
            return nothing();
        };
        cb.onPreviewTrashItem = [this](QString) { return give(previewText); };
        cb.onUnlockModeChanged = [this](QString mode) -> QCoro::Task<bool> {
            modes << mode;
            if (unlockThrows) throw StateError(QStringLiteral("keychain locked"));
            return give(unlockAnswer);
        };
        cb.onRestoreBackup = [this] {
            ++restores;
            return give(restoreCompletes);
        };
        cb.onTestAndConnect = [this](QString url, QString user, QString password) -> QCoro::Task<void> {
            connects << QStringList{url, user, password};
            if (connectFails) throw StateError(QStringLiteral("Authentication failed (401)"));
            return nothing();
        };
        cb.copyToClipboard = [this](QString text) { copied = text; };
        return cb;
    }
    // A center with a trash list that answers when `answerTrash` is called.
    std::unique_ptr<MaintenanceCenterState> make(std::optional<QString> section = std::nullopt,
                                                 MaintenanceCenterValues values = {}) {
        return std::make_unique<MaintenanceCenterState>(std::move(section), std::move(values), callbacks());
    }
    void answerTrash(QList<TrashItem> items) {
        *trashSlot = std::move(items);
        trashPromise->finish();
        drain();
        trashSlot = std::make_shared<QList<TrashItem>>();
        trashPromise = std::make_shared<QPromise<void>>();
        trashPromise->start();
    }
    static void drain() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    std::shared_ptr<QList<TrashItem>> trashSlot = std::make_shared<QList<TrashItem>>();
    std::shared_ptr<QPromise<void>> trashPromise = [] {
        auto p = std::make_shared<QPromise<void>>();
        p->start();
        return p;
    }();
    QStringList snacks;
    int loads = 0;
    QStringList restored, deleted, modes;
    int emptied = 0;
    int restores = 0;
    bool failRestore = false;
    bool unlockAnswer = true;
    bool unlockThrows = false;
    bool restoreCompletes = true;
    std::optional<QString> previewText = QStringLiteral("body text");
    QList<QStringList> connects;
    bool connectFails = false;
    QString copied;
};

}  // namespace tessik::detail_maintenance_center_test

using namespace tessik::detail_maintenance_center_test;

TEST(MaintenanceCenterFigures, LayoutSwitchesAt600AndTheMaximisedBoxFollowsTheScreen) {
    MaintenanceCenterState c(std::nullopt, {}, {});
    c.setWindowWidth(599);
    EXPECT_TRUE(c.narrow());
    c.setWindowWidth(600);
    EXPECT_FALSE(c.narrow());

    c.setWindowWidth(1400);
    c.setWindowHeight(900);
    EXPECT_EQ(c.panelMaxWidth(), 640);
    EXPECT_EQ(c.panelMaxHeight(), 520);
    c.toggleMaximized();
    EXPECT_EQ(c.panelMaxWidth(), 1200);
    EXPECT_EQ(c.panelMaxHeight(), 852);
    c.setWindowWidth(1000);
    EXPECT_EQ(c.panelMaxWidth(), 952);
}

TEST(MaintenanceCenterFigures, InitialSectionAndTheNarrowTitle) {
    struct Case {
        std::optional<QString> given;
        const char* section;
    } cases[] = {{std::nullopt, "security"}, {QStringLiteral("sync"), "sync"}, {QStringLiteral("trash"), "trash"},
                 {QStringLiteral("nonsense"), "security"}, {QString(), "security"}};
    for (const Case& k : cases) {
        MaintenanceCenterState c(k.given, {}, {});
        EXPECT_EQ(c.section(), QLatin1String(k.section)) << k.given.value_or(QStringLiteral("(none)")).toStdString();
    }
    // Narrow: the list comes first and the header names the center until a row is tapped.
    MaintenanceCenterState c(QStringLiteral("sync"), {}, {});
    c.setWindowWidth(400);
    EXPECT_FALSE(c.showSectionContent());
    EXPECT_EQ(c.title(), QStringLiteral("Vault Center"));
    c.tapNav(QStringLiteral("data"));
    EXPECT_TRUE(c.showSectionContent());
    EXPECT_EQ(c.title(), QStringLiteral("Data"));
    c.back();
    EXPECT_EQ(c.title(), QStringLiteral("Vault Center"));
    setInterfaceChinese(true);
    EXPECT_EQ(c.title(), QStringLiteral("库中心"));
    setInterfaceChinese(false);
}

TEST(MaintenanceCenterTexts, TrashDatesCountWholeDaysFromTheMove) {
    struct Case {
        qint64 agoMs;
        const char* en;
        const char* zh;
    } cases[] = {
        {1 * kHour, "Today", "今天"},
        {23 * kHour, "Today", "今天"},  // yesterday's date, but under 24 hours
        {30 * kHour, "Yesterday", "昨天"},
        {6 * 24 * kHour, "6 days ago", "6天前"},
        {7 * 24 * kHour, "2025-03-07", "2025-03-07"},
        {-2 * 24 * kHour, "-2 days ago", "-2天前"},  // more than a day in the future
    };
    for (const Case& k : cases) {
        const qint64 at = kNow.toMSecsSinceEpoch() - k.agoMs;
        EXPECT_EQ(trashDate(at, kNow), QString::fromUtf8(k.en)) << k.en;
        setInterfaceChinese(true);
        EXPECT_EQ(trashDate(at, kNow), QString::fromUtf8(k.zh)) << k.zh;
        setInterfaceChinese(false);
    }
    TrashItem untagged{QStringLiteral("n1"), QStringLiteral("Plan"), kNow.toMSecsSinceEpoch() - kHour, {}};
    EXPECT_EQ(trashSubtitle(untagged, kNow), QStringLiteral("Today · No tags"));
    untagged.tags = QStringList{QStringLiteral("work"), QStringLiteral("ideas")};
    EXPECT_EQ(trashSubtitle(untagged, kNow), QStringLiteral("Today · work, ideas"));
}

TEST(MaintenanceCenterTexts, SyncAndActivityTimes) {
    struct Case {
        qint64 agoSeconds;
        const char* sync;
        const char* activity;
    } cases[] = {
        {-120, "Just now", "Just now"},  // stamped in the future
        {30, "Just now", "Just now"},
        {90, "1 min ago", "1m ago"},
        {59 * 60 + 59, "59 min ago", "59m ago"},
        {60 * 60, "1 hours ago", "1h ago"},
        {23 * 3600 + 59 * 60, "23 hours ago", "23h ago"},
        {24 * 3600, "1 days ago", "3/13 12:00"},
    };
    for (const Case& k : cases) {
        const QDateTime at = kNow.addSecs(-k.agoSeconds);
        EXPECT_EQ(syncTime(at, kNow), QLatin1String(k.sync)) << k.agoSeconds;
        EXPECT_EQ(activityTime(at, kNow), QLatin1String(k.activity)) << k.agoSeconds;
    }
    // 30 hours old, made on 5 January at 14:03 local time; hours and minutes padded.
    const QDateTime jan5 = QDateTime(QDate(2025, 1, 5), QTime(14, 3));
    EXPECT_EQ(activityTime(jan5, jan5.addSecs(30 * 3600)), QStringLiteral("1/5 14:03"));
    EXPECT_EQ(activityTime(QDateTime(QDate(2025, 3, 7), QTime(9, 5)), kNow), QStringLiteral("3/7 09:05"));
    setInterfaceChinese(true);
    EXPECT_EQ(syncTime(kNow.addSecs(-90), kNow), QStringLiteral("1分钟前"));
    EXPECT_EQ(activityTime(kNow.addSecs(-7200), kNow), QStringLiteral("2小时前"));
    setInterfaceChinese(false);
}

TEST(MaintenanceCenterTexts, CopiedLogIsNewestFirstWithALineBreakAfterEachLine) {
    const QList<SyncActivityEntry> entries{
        {kNow.addSecs(-600), SyncActivityType::upload, QStringLiteral("↑ notes/a.json.enc"), QStringLiteral("notes/a")},
        {kNow.addSecs(-10), SyncActivityType::syncComplete, QStringLiteral("Sync complete"), std::nullopt},
    };
    EXPECT_EQ(logText(entries, kNow),
              QStringLiteral("Just now  [syncComplete]  Sync complete\n10m ago  [upload]  ↑ notes/a.json.enc\n"));
}

TEST(MaintenanceCenterTexts, IntervalsAndThePlainHttpWarning) {
    QStringList labels;
    for (int s : intervalChoices()) labels << intervalLabel(s);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Every 1 minute"), QStringLiteral("Every 2 minutes"),
                                   QStringLiteral("Every 5 minutes"), QStringLiteral("Every 15 minutes"),
                                   QStringLiteral("Every 30 minutes"), QStringLiteral("Every hour")}));
    EXPECT_TRUE(urlWarning(QStringLiteral("http://dav.example.com/x")).startsWith(QStringLiteral("Unencrypted")));
    EXPECT_TRUE(urlWarning(QStringLiteral("http://127.0.0.1:8080/")).isEmpty());
    EXPECT_TRUE(urlWarning(QStringLiteral("http://localhost/")).isEmpty());
    EXPECT_TRUE(urlWarning(QStringLiteral("https://dav.example.com/")).isEmpty());
}

TEST_F(CenterTest, LocalCopiesFollowOnlyValuesTheHomePageChanged) {
    MaintenanceCenterValues v;
    v.unlockMode = QStringLiteral("biometric");
    v.syncEnabled = true;
    v.syncIntervalSeconds = 300;
    auto c = make(std::nullopt, v);
    EXPECT_EQ(c->badgeText(), QStringLiteral("Biometric"));
    EXPECT_EQ(c->badgeIcon(), QStringLiteral("fingerprint"));

    // The user's choices, not yet reflected by the home page.
    unlockAnswer = true;
    c->chooseUnlockMode(QStringLiteral("password"));
    c->chooseIntervalIndex(0);
    drain();
    EXPECT_EQ(c->localUnlockMode(), QStringLiteral("password"));
    EXPECT_EQ(c->badgeText(), QStringLiteral("Biometric")) << "the badge shows the handed value";

    // A rebuild with the same values leaves the local choices alone.
    c->setValues(v);
    EXPECT_EQ(c->localUnlockMode(), QStringLiteral("password"));
    EXPECT_EQ(c->localSyncInterval(), 60);

    // A changed value replaces the local copy; the badge follows.
    v.unlockMode = QStringLiteral("trust_device");
    v.syncIntervalSeconds = 3600;
    c->setValues(v);
    EXPECT_EQ(c->localUnlockMode(), QStringLiteral("trust_device"));
    EXPECT_EQ(c->localSyncInterval(), 3600);
    EXPECT_EQ(c->badgeText(), QStringLiteral("Trusted"));

    // An interval none of the six leaves the drop-down without a choice.
    v.syncIntervalSeconds = 45;
    c->setValues(v);
    EXPECT_EQ(c->intervalIndex(), -1);
}

TEST_F(CenterTest, TheUnlockChoiceGoesBackWhenRefusedOrThrown) {
    auto c = make();
    c->chooseUnlockMode(QStringLiteral("password"));
    EXPECT_TRUE(modes.isEmpty()) << "the chosen row asks nothing";

    unlockAnswer = false;
    c->chooseUnlockMode(QStringLiteral("trust_device"));
    drain();
    EXPECT_EQ(modes, QStringList{QStringLiteral("trust_device")});
    EXPECT_EQ(c->localUnlockMode(), QStringLiteral("password"));

    unlockThrows = true;
    c->chooseUnlockMode(QStringLiteral("trust_device"));
    drain();
    EXPECT_EQ(c->localUnlockMode(), QStringLiteral("password"));

    // Without biometrics the row takes no choice at all.
    c->chooseUnlockMode(QStringLiteral("biometric"));
    EXPECT_EQ(modes.size(), 2);
}

TEST_F(CenterTest, TheTrashLoadsOnceOnFirstChoiceAndKeepsItsList) {
    auto c = make();
    EXPECT_EQ(loads, 0) << "nothing loads before the section is chosen";
    c->tapNav(QStringLiteral("trash"));
    c->tapNav(QStringLiteral("trash"));
    EXPECT_EQ(loads, 1) << "no second load while one runs";
    EXPECT_TRUE(c->trashLoading());
    EXPECT_TRUE(c->trashRows().isEmpty());

    answerTrash({{QStringLiteral("n1"), QString(), kNow.toMSecsSinceEpoch() - kHour, {}}});
    EXPECT_FALSE(c->trashLoading());
    ASSERT_EQ(c->trashRows().size(), 1);
    const QVariantMap row = c->trashRows().first().toMap();
    EXPECT_EQ(row.value(QStringLiteral("title")).toString(), QStringLiteral("(Untitled)"));
    EXPECT_EQ(row.value(QStringLiteral("subtitle")).toString(), QStringLiteral("Today · No tags"));

    c->tapNav(QStringLiteral("data"));
    c->tapNav(QStringLiteral("trash"));
    EXPECT_EQ(loads, 1) << "a filled list is shown again without a reload";
    c->refreshTrash();
    EXPECT_EQ(loads, 2);
}

TEST_F(CenterTest, TrashActionsReportAndReload) {
    auto c = make(QStringLiteral("trash"));
    auto load = c->loadTrash();
    answerTrash({{QStringLiteral("n1"), QStringLiteral("Plan"), kNow.toMSecsSinceEpoch(), {}}});

    // Restore: no question, then "Restored" and a reload.
    c->restoreTrashItem(QStringLiteral("n1"));
    drain();
    EXPECT_EQ(restored, QStringList{QStringLiteral("n1")});
    EXPECT_EQ(snacks.last(), QStringLiteral("Restored"));
    EXPECT_EQ(loads, 2);
    answerTrash({});

    // A refused restore keeps the list and reloads nothing.
    failRestore = true;
    c->restoreTrashItem(QStringLiteral("n1"));
    drain();
    EXPECT_EQ(snacks.last(), QStringLiteral("Restore failed: missing trash file"));
    EXPECT_EQ(loads, 2);

    // Delete asks first; dismissing deletes nothing.
    c->deleteTrashItem(QStringLiteral("n1"));
    EXPECT_EQ(c->confirmKind(), QStringLiteral("delete"));
    c->outsideTapped();
    drain();
    EXPECT_TRUE(deleted.isEmpty());
    c = make(QStringLiteral("trash"));
    c->deleteTrashItem(QStringLiteral("n1"));
    c->answer(true);
    drain();
    EXPECT_EQ(deleted, QStringList{QStringLiteral("n1")});
    EXPECT_EQ(snacks.last(), QStringLiteral("Deleted permanently"));

    c->emptyTrash();
    EXPECT_EQ(c->confirmKind(), QStringLiteral("empty"));
    c->answer(false);
    drain();
    EXPECT_EQ(emptied, 0);
    c->emptyTrash();
    c->answer(true);
    drain();
    EXPECT_EQ(emptied, 1);
    EXPECT_EQ(snacks.last(), QStringLiteral("Trash emptied"));
}

TEST_F(CenterTest, PreviewShowsTheTextOrSaysWhyNot) {
    auto c = make(QStringLiteral("trash"));
    auto load = c->loadTrash();
    answerTrash({{QStringLiteral("n1"), QString(), kNow.toMSecsSinceEpoch(), {}}});
    c->previewTrashItem(QStringLiteral("n1"));
    drain();
    EXPECT_TRUE(c->previewOpen());
    EXPECT_EQ(c->previewTitle(), QStringLiteral("(Untitled)"));
    EXPECT_EQ(c->previewText(), QStringLiteral("body text"));
    c->closePreview();

    previewText.reset();  // the note password prompt was cancelled
    c->previewTrashItem(QStringLiteral("n1"));
    drain();
    EXPECT_FALSE(c->previewOpen());
    EXPECT_EQ(snacks.last(), QStringLiteral("Cancelled or not unlocked, cannot preview"));
}

TEST_F(CenterTest, RestoreNeedsTheAcknowledgementAndReportsOnlyACompletedRestore) {
    auto c = make(QStringLiteral("repair"));
    c->restoreBackup();
    EXPECT_EQ(c->confirmKind(), QStringLiteral("restore"));
    c->answer(true);
    EXPECT_EQ(c->confirmKind(), QStringLiteral("restore")) << "Restore stays disabled until the box is ticked";
    c->toggleRestoreAck();
    c->toggleRestoreAck();
    EXPECT_FALSE(c->restoreAck()) << "a second tap unticks it";
    c->toggleRestoreAck();
    c->answer(true);
    drain();
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(snacks.last(), QStringLiteral("Backup restored successfully"));

    // A cancelled choice or a refused package restores nothing: no success message.
    snacks.clear();
    restoreCompletes = false;
    c->restoreBackup();
    c->toggleRestoreAck();
    c->answer(true);
    drain();
    EXPECT_EQ(restores, 2);
    EXPECT_TRUE(snacks.isEmpty());

    // Dismissed: no import at all.
    c->restoreBackup();
    c->outsideTapped();
    drain();
    EXPECT_EQ(restores, 2);
}

TEST_F(CenterTest, SyncStatusLineAndTheSetupForm) {
    MaintenanceCenterValues v;
    v.webdavConfigured = true;
    v.syncEnabled = true;
    auto c = make(QStringLiteral("sync"), v);
    EXPECT_EQ(c->syncStatusText(), QStringLiteral("Sync Not Enabled")) << "enabled but no controller yet";
    EXPECT_EQ(c->syncStatusIcon(), QStringLiteral("cloud_off"));
    v.syncStatus = QStringLiteral("idle");
    v.lastSyncTime = kNow.addSecs(-90);
    c->setValues(v);
    EXPECT_EQ(c->syncStatusText(), QStringLiteral("Synced"));
    EXPECT_EQ(c->lastSyncText(), QStringLiteral("Last sync: 1 min ago"));
    v.syncEnabled = false;
    v.syncStatus = QStringLiteral("syncing");
    c->setValues(v);
    EXPECT_EQ(c->syncStatusText(), QStringLiteral("Sync Not Enabled"));
    EXPECT_TRUE(c->syncing()) << "the spinner and the inert button still show";

    // The reminder switch is off limits while sync is off; on, it asks first.
    c->setSyncReminders(true);
    EXPECT_TRUE(c->confirmKind().isEmpty());
    c->setSyncEnabled(true);
    c->setSyncReminders(true);
    EXPECT_EQ(c->confirmKind(), QStringLiteral("reminders"));
    c->answer(false);
    drain();
    EXPECT_FALSE(c->localSyncReminders());

    // The form: spaces are no URL; a password is passed as typed.
    c->setWebdavUrl(QStringLiteral("   "));
    c->setWebdavUser(QStringLiteral("ann"));
    c->testAndConnect();
    EXPECT_EQ(c->connectError(), QStringLiteral("Please fill in URL and username first"));
    EXPECT_TRUE(connects.isEmpty());
    c->setWebdavUrl(QStringLiteral(" http://127.0.0.1:8080/ "));
    c->setWebdavPassword(QStringLiteral("  "));
    connectFails = true;
    c->testAndConnect();
    drain();
    ASSERT_EQ(connects.size(), 1);
    EXPECT_EQ(connects[0], (QStringList{QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("ann"), QStringLiteral("  ")}));
    EXPECT_EQ(c->connectError(), QStringLiteral("Authentication failed (401)"));
    EXPECT_FALSE(c->testingConnection());
    EXPECT_EQ(c->webdavUser(), QStringLiteral("ann")) << "the fields keep their contents";
}

TEST_F(CenterTest, TheTypedPasswordIsForgottenWhenTheCenterCloses) {
    MaintenanceCenterValues v;
    v.activityEntries = {{kNow.addSecs(-5), SyncActivityType::upload, QStringLiteral("↑ a"), std::nullopt}};
    auto c = make(QStringLiteral("sync"), v);
    c->copyLogs();
    EXPECT_EQ(copied, QStringLiteral("Just now  [upload]  ↑ a\n"));
    EXPECT_EQ(snacks.last(), QStringLiteral("Copied to clipboard"));
    c->setWebdavPassword(QStringLiteral("s3cret"));
    c->close();
    EXPECT_TRUE(c->webdavPassword().isEmpty());
}
