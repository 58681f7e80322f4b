// The vault center as drawn, light and dark, wide and narrow: the rail or the
// list of sections, every section's own controls, the questions drawn over
// the content, and the Chinese texts.
#include "support/binding_loops.h"
#include "ui/backup/maintenance_center.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <algorithm>

namespace tessik::detail_maintenance_center_views_test {

struct Look {
    const char* name;
    bool dark;
    int width;
    int height;
};

const Look kLooks[] = {
    {"light_wide", false, 1200, 800},
    {"dark_wide", true, 1200, 800},
    {"light_narrow", false, 480, 800},
    {"dark_narrow", true, 480, 800},
};

QCoro::Task<QList<TrashItem>> twoItems() {
    co_return QList<TrashItem>{
        {QStringLiteral("n1"), QStringLiteral("Shopping"), QDateTime::currentMSecsSinceEpoch(), {}},
        {QStringLiteral("n2"), QString(), QDateTime::currentMSecsSinceEpoch() - 3LL * 24 * 3600 * 1000, {QStringLiteral("work")}},
    };
}

class CenterViewTest : public DialogViewTest {
protected:
    MaintenanceCenterValues values(bool configured) {
        MaintenanceCenterValues v;
        v.vaultDir = QStringLiteral("/home/ann/Documents/TesVaults/Keep");
        v.vaultName = QStringLiteral("Keep");
        v.noteCount = 12;
        v.webdavConfigured = configured;
        v.syncEnabled = configured;
        v.syncStatus = configured ? std::optional<QString>(QStringLiteral("idle")) : std::nullopt;
        v.lastSyncTime = QDateTime::currentDateTime().addSecs(-120);
        v.conflictCount = 0;
        v.syncAccountLabel = QStringLiteral("WebDAV · ann");
        v.activityEntries = {{QDateTime::currentDateTime().addSecs(-300), SyncActivityType::upload,
                              QStringLiteral("↑ notes/a.json.enc"), std::nullopt},
                             {QDateTime::currentDateTime().addSecs(-295), SyncActivityType::error,
                              QStringLiteral("Upload failed for notes/b.json.enc: the server answered 507 Insufficient Storage "
                                             "three times in a row, so the round stopped and will try again at the next one"),
                              std::nullopt},
                             {QDateTime::currentDateTime().addSecs(-290), SyncActivityType::syncComplete,
                              QStringLiteral("Sync complete"), std::nullopt}};
        return v;
    }
    MaintenanceCenterCallbacks callbacks() {
        MaintenanceCenterCallbacks cb;
        cb.onShowSnackBar = [this](QString text) { snacks << text; };
        cb.onLoadTrash = [] { return twoItems(); };
        cb.biometricSupported = [] { return false; };
        // A tap meant for a question must not reach the rows beneath it.
        cb.onRebuildSyncState = [this]() -> QCoro::Task<void> {
            ++rowsStarted;
            co_return;
        };
        cb.onCheckUnopenableEntries = [this]() -> QCoro::Task<void> {
            ++rowsStarted;
            co_return;
        };
        return cb;
    }
    MaintenanceCenterState* open(const Look& look, bool configured, std::optional<QString> section = std::nullopt) {
        openWindow(look.width, look.height, look.dark);
        MaintenanceCenterState* c = showMaintenanceCenter(page(), std::move(section), values(configured), callbacks());
        shown();
        return c;
    }
    // Opens a section the way the user does in this layout.
    void go(const Look& look, const QString& section) {
        const bool narrow = look.width < 600;
        QQuickItem* entry = find((narrow ? QStringLiteral("maintenanceListItem_") : QStringLiteral("maintenanceNav_")) + section);
        if (narrow && !shownItem(entry)) {
            click(find(QStringLiteral("maintenanceBack")));
            entry = find(QStringLiteral("maintenanceListItem_") + section);
        }
        click(entry);
        settle(120);
    }
    bool visible(const char* name) { return shownItem(find(QString::fromLatin1(name))); }
    // Scrolls the section until the item is in view, as a user would.
    void reveal(const char* name) {
        QQuickItem* item = find(QString::fromLatin1(name));
        auto* flick = qobject_cast<QQuickItem*>(find(QStringLiteral("maintenanceContent")));
        ASSERT_TRUE(item && flick);
        QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(content);
        const double y = item->mapToItem(content, QPointF(0, 0)).y();
        const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        flick->setProperty("contentY", std::clamp(y - 8, 0.0, maxY));
        settle(60);
    }
    QString textOf(const char* name) { return find(QString::fromLatin1(name))->property("text").toString(); }

    QStringList snacks;
    int rowsStarted = 0;
};

}  // namespace tessik::detail_maintenance_center_views_test

using namespace tessik::detail_maintenance_center_views_test;

TEST_F(CenterViewTest, EverySectionInEveryLook) {
    for (const Look& look : kLooks) {
        SCOPED_TRACE(look.name);
        MaintenanceCenterState* c = open(look, false);
        ASSERT_TRUE(c);
        const bool narrow = look.width < 600;
        QQuickItem* panel = find(QStringLiteral("maintenancePanel"));
        ASSERT_TRUE(panel);
        if (narrow) {
            EXPECT_EQ(panel->width(), look.width) << "the whole window";
            EXPECT_TRUE(visible("maintenanceSectionList"));
            EXPECT_FALSE(visible("maintenanceRail"));
            EXPECT_FALSE(visible("maintenanceMaximize"));
        } else {
            EXPECT_EQ(panel->width(), 640);
            EXPECT_EQ(panel->height(), 520);
            EXPECT_TRUE(visible("maintenanceRail"));
            EXPECT_TRUE(visible("maintenanceSecurity"));
        }
        EXPECT_EQ(textOf("maintenanceTitle"), QStringLiteral("Vault Center"));
        EXPECT_EQ(find(QStringLiteral("maintenanceModeBadge"))->property("text").toString(), QStringLiteral("Password"));

        go(look, QStringLiteral("security"));
        EXPECT_TRUE(visible("maintenanceChangePassword"));
        EXPECT_FALSE(find(QStringLiteral("maintenanceMode_biometric"))->isEnabled()) << "no biometrics here";
        EXPECT_TRUE(find(QStringLiteral("maintenanceMode_password"))->property("selected").toBool());
        if (narrow) {
            EXPECT_EQ(textOf("maintenanceTitle"), QStringLiteral("Vault Security"));
            EXPECT_TRUE(visible("maintenanceBack"));
        }
        keep(grab(), QStringLiteral("center_security_") + QLatin1String(look.name));

        go(look, QStringLiteral("data"));
        EXPECT_TRUE(visible("maintenanceBackupNow"));
        EXPECT_TRUE(visible("maintenanceImportPackage"));

        go(look, QStringLiteral("repair"));
        EXPECT_TRUE(visible("maintenanceScanNotes"));
        EXPECT_TRUE(visible("maintenanceCheckUnopenable"));
        keep(grab(), QStringLiteral("center_repair_") + QLatin1String(look.name));
        EXPECT_TRUE(visible("maintenanceSelectBackup"));
        reveal("maintenanceSelectBackup");
        click(find(QStringLiteral("maintenanceSelectBackup")));
        EXPECT_TRUE(visible("maintenanceRestoreAck"));
        EXPECT_FALSE(find(QStringLiteral("maintenanceConfirmYes"))->isEnabled()) << "until the risk is acknowledged";
        click(find(QStringLiteral("maintenanceRestoreAck")));
        EXPECT_TRUE(find(QStringLiteral("maintenanceConfirmYes"))->isEnabled());
        EXPECT_TRUE(visible("maintenanceConfirm")) << "the tick keeps the question open";
        EXPECT_EQ(rowsStarted, 0) << "the tick reached a row beneath the question";
        keep(grab(), QStringLiteral("center_restore_") + QLatin1String(look.name));
        click(find(QStringLiteral("maintenanceConfirmCancel")));
        EXPECT_FALSE(visible("maintenanceConfirm"));

        go(look, QStringLiteral("sync"));
        EXPECT_TRUE(visible("maintenanceTestConnect"));
        EXPECT_TRUE(visible("maintenanceWebdavPassword"));
        EXPECT_FALSE(visible("maintenanceSyncStatus"));
        keep(grab(), QStringLiteral("center_sync_setup_") + QLatin1String(look.name));

        go(look, QStringLiteral("trash"));
        settle(100);
        EXPECT_EQ(textOf("maintenanceTrashTitle_0"), QStringLiteral("Shopping"));
        EXPECT_EQ(textOf("maintenanceTrashSubtitle_0"), QStringLiteral("Today · No tags"));
        EXPECT_EQ(textOf("maintenanceTrashTitle_1"), QStringLiteral("(Untitled)"));
        EXPECT_EQ(textOf("maintenanceTrashSubtitle_1"), QStringLiteral("3 days ago · work"));
        EXPECT_TRUE(visible("maintenanceEmptyTrash"));
        keep(grab(), QStringLiteral("center_trash_") + QLatin1String(look.name));

        click(find(QStringLiteral("maintenanceClose")));
        EXPECT_TRUE(goneSoon(QStringLiteral("maintenanceCenter")));
    }
}

TEST_F(CenterViewTest, TheSyncStatusViewAndItsLogInBothLanguages) {
    // A long entry wraps and is cut at two lines, with no binding loop.
    const BindingLoopLog loops;
    for (const Look& look : {kLooks[0], kLooks[3]}) {
        SCOPED_TRACE(look.name);
        for (bool chinese : {false, true}) {
            setInterfaceChinese(chinese);
            MaintenanceCenterState* c = open(look, true, QStringLiteral("sync"));
            ASSERT_TRUE(c);
            if (look.width < 600) go(look, QStringLiteral("sync"));
            EXPECT_TRUE(visible("maintenanceSyncStatus"));
            EXPECT_EQ(textOf("maintenanceSyncStatusText"), chinese ? QStringLiteral("已同步") : QStringLiteral("Synced"));
            EXPECT_EQ(textOf("maintenanceLastSync"), chinese ? QStringLiteral("最近同步: 2分钟前") : QStringLiteral("Last sync: 2 min ago"));
            EXPECT_FALSE(visible("maintenanceViewConflicts"));
            EXPECT_TRUE(visible("maintenanceCopyLogs"));
            {
                // The log is the section's last part: bring it into view, as
                // the wheel would, so the click reaches its header.
                QQuickItem* content = find(QStringLiteral("maintenanceContent"));
                ASSERT_TRUE(content);
                const qreal end = content->property("contentHeight").toReal() - content->height();
                content->setProperty("contentY", qMax<qreal>(0, end));
                settle(30);
            }
            click(find(QStringLiteral("maintenanceActivityLog")));
            ASSERT_TRUE(find(QStringLiteral("maintenanceActivityLog"))->property("expanded").toBool());
            EXPECT_EQ(find(QStringLiteral("maintenanceActivity_0"))->property("text").toString(), QStringLiteral("Sync complete"))
                << "newest first";
            {
                // A short log is as tall as its rows, leaving no blank band.
                QQuickItem* list = find(QStringLiteral("maintenanceActivityList"));
                QQuickItem* last = find(QStringLiteral("maintenanceActivity_2"));
                ASSERT_TRUE(list && last);
                EXPECT_NEAR(list->height(), last->y() + last->height(), 1.0);
            }
            keep(grab(), QStringLiteral("center_sync_status_") + QLatin1String(look.name) + (chinese ? "_zh" : "_en"));
            c->close();
            EXPECT_TRUE(goneSoon(QStringLiteral("maintenanceCenter")));
            }
    }
    EXPECT_TRUE(loops.loops.isEmpty()) << loops.loops.join(QLatin1Char('\n')).toStdString();
}

namespace tessik::detail_maintenance_center_views_test {

QCoro::Task<RepairNoteReport> waitReport(QFuture<void> gate, RepairNoteReport report) {
    co_await gate;
    co_return report;
}

}  // namespace tessik::detail_maintenance_center_views_test

TEST_F(CenterViewTest, TheRepairDialogsInEveryLookAndBothLanguages) {
    RepairNoteReport report;
    report.results = {{QStringLiteral("a"), QStringLiteral("Groceries"), NoteCheckStatus::valid, {}},
                      {QStringLiteral("b"), QStringLiteral("Trip plan with a title long enough to be cut at the end of its line"),
                       NoteCheckStatus::invalid, {QStringLiteral("blocks[2] has no type"), QStringLiteral("root lists a missing block")}},
                      {QStringLiteral("c"), QStringLiteral("Old diary"), NoteCheckStatus::unreadable, {QStringLiteral("Decryption failed")}},
                      {QStringLiteral("d"), QStringLiteral("Locked"), NoteCheckStatus::skippedNp, {}}};
    for (const Look& look : kLooks) {
        for (bool chinese : {false, true}) {
            SCOPED_TRACE(std::string(look.name) + (chinese ? " zh" : " en"));
            setInterfaceChinese(chinese);
            auto gate = std::make_shared<QPromise<void>>();
            gate->start();
            auto progress = std::make_shared<RepairService::Progress>();
            openWindow(look.width, look.height, look.dark);
            MaintenanceCenterCallbacks cb = callbacks();
            cb.onScanNotes = [gate, progress, report](RepairService::Progress p) {
                *progress = std::move(p);
                return waitReport(gate->future(), report);
            };
            MaintenanceCenterState* c = showMaintenanceCenter(page(), QStringLiteral("repair"), values(false), std::move(cb));
            ASSERT_TRUE(c);
            shown();
            if (look.width < 600) go(look, QStringLiteral("repair"));
            click(find(QStringLiteral("maintenanceScanNotes")));
            ASSERT_TRUE(visible("maintenanceProgress"));
            (*progress)(2, 4);
            settle(60);
            EXPECT_EQ(textOf("maintenanceProgressText"), chinese ? QStringLiteral("正在检查 2/4...") : QStringLiteral("Checking 2/4..."));
            const QString suffix = QLatin1String(look.name) + (chinese ? QStringLiteral("_zh") : QStringLiteral("_en"));
            keep(grab(), QStringLiteral("repair_progress_") + suffix);
            gate->finish();
            settle(120);
            EXPECT_FALSE(visible("maintenanceProgress"));
            ASSERT_TRUE(visible("maintenanceScanReport"));
            EXPECT_TRUE(visible("maintenanceReportQuarantine"));
            EXPECT_EQ(textOf("maintenanceReportLineText_2"),
                      chinese ? QStringLiteral("发现 2 个问题笔记") : QStringLiteral("Found 2 problematic note(s)"));
            EXPECT_TRUE(insideWindow(find(QStringLiteral("maintenanceReportQuarantine"))));
            keep(grab(), QStringLiteral("repair_report_") + suffix);
            click(find(QStringLiteral("maintenanceReportQuarantine")));
            EXPECT_FALSE(visible("maintenanceScanReport"));
            ASSERT_TRUE(visible("maintenanceConfirm"));
            EXPECT_EQ(textOf("maintenanceConfirmTitle"), chinese ? QStringLiteral("确认隔离") : QStringLiteral("Confirm Quarantine"));
            keep(grab(), QStringLiteral("repair_quarantine_") + suffix);
            click(find(QStringLiteral("maintenanceConfirmCancel")));
            EXPECT_FALSE(visible("maintenanceConfirm"));
            c->close();
            EXPECT_TRUE(goneSoon(QStringLiteral("maintenanceCenter")));
        }
    }
}
