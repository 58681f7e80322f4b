#include "core/sync/conflict_records.h"
#include "ui/sync/cloud_sync_wizard.h"
#include "ui/sync/conflict_dialogs.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QPromise>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

namespace {

Json docAt(qint64 updatedMs, int blocks) {
    Json root = Json::array();
    Json all = Json::object();
    for (int i = 0; i < blocks; ++i) {
        const std::string id = "b" + std::to_string(i);
        root.push_back(id);
        all[id] = Json{{"type", "paragraph"}, {"content", Json{{"text", "line " + std::to_string(i)}}}};
    }
    Json doc{{"doc", Json{{"root", root}, {"blocks", all}}}};
    if (updatedMs >= 0) doc["meta"] = Json{{"updated_at", updatedMs}};
    return doc;
}

TEST(ConflictView, DurationsSizesAndNoteIds) {
    const struct {
        qint64 ms;
        const char* en;
        const char* zh;
    } durations[] = {
        {61'000, "1m", "1 分钟"},
        {90 * 60'000, "1h 30m", "1 小时 30 分"},
        {2 * 3600'000, "2h", "2 小时"},
        {25 * 3600'000, "1d 1h", "1 天 1 小时"},
        {(48 * 60 + 59) * 60'000LL, "2d", "2 天"},
    };
    for (const auto& d : durations) {
        EXPECT_EQ(conflict_view::humanDuration(d.ms, false), QString::fromUtf8(d.en));
        EXPECT_EQ(conflict_view::humanDuration(d.ms, true), QString::fromUtf8(d.zh));
    }
    EXPECT_EQ(conflict_view::formatSize(1023), QStringLiteral("1023 B"));
    EXPECT_EQ(conflict_view::formatSize(1024), QStringLiteral("1.0 KB"));
    EXPECT_EQ(conflict_view::formatSize(1536), QStringLiteral("1.5 KB"));
    EXPECT_EQ(conflict_view::formatSize(1048576), QStringLiteral("1.0 MB"));
    EXPECT_EQ(conflict_view::noteIdOf(QStringLiteral("notes/abc.json.enc")), QStringLiteral("abc"));
    EXPECT_EQ(conflict_view::noteIdOf(QStringLiteral("tag_graph_v2.json")), QStringLiteral("tag_graph_v2"));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000LL, Qt::UTC);
    EXPECT_EQ(conflict_view::formatTime(at), at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    EXPECT_EQ(at.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2023-11-14 22:13"));
}

TEST(ConflictView, RecommendationByTimeThenBlocksThenDiffSize) {
    using S = conflict_view::Side;
    const qint64 t0 = 1'700'000'000'000LL;
    const auto text = [](int lines, int changed) {
        QStringList l;
        for (int i = 0; i < lines; ++i) l << (i < changed ? QStringLiteral("changed %1").arg(i) : QStringLiteral("same %1").arg(i));
        return l.join(QLatin1Char('\n'));
    };
    const QString base = text(10, 0);
    const struct {
        const char* what;
        qint64 lT, cT;
        int lN, cN;
        QString lText, cText;
        S side;
        const char* reason;
    } cases[] = {
        {"local 2h newer", t0 + 7'200'000, t0, 3, 3, base, base, S::local, "Local version is 2h newer than cloud"},
        {"cloud 61 s newer", t0, t0 + 61'000, 3, 3, base, base, S::cloud, "Cloud version is 1m newer than local"},
        {"13 vs 10 blocks", t0 + 30'000, t0, 13, 10, base, base, S::local,
         "Local has 13 blocks vs cloud's 10 — you may have added content locally"},
        {"12 vs 10 blocks, identical", t0 + 30'000, t0, 12, 10, base, base, S::local,
         "Versions differ slightly — recommending the newer one"},
        {"equal times, identical", t0, t0, 3, 3, base, base, S::cloud, "Versions differ slightly — recommending the newer one"},
        // 3 changed lines on one side give 3 removed and 3 added: 6 ≥ 5.
        {"big diff", t0 + 30'000, t0, 3, 3, text(10, 3), base, S::none, "Significant differences — please choose manually"},
        {"4 lines", t0 + 30'000, t0, 3, 3, text(10, 2), base, S::local, "Versions differ slightly — recommending the newer one"},
        {"no times", -1, -1, 3, 3, base, base, S::none, "Significant differences — please choose manually"},
    };
    for (const auto& c : cases) {
        const conflict_view::Recommendation r =
            conflict_view::recommend(docAt(c.lT, c.lN), docAt(c.cT, c.cN), c.lText, c.cText, false);
        EXPECT_EQ(r.side, c.side) << c.what;
        EXPECT_EQ(r.reason, QString::fromUtf8(c.reason)) << c.what;
    }
    const conflict_view::Recommendation zh =
        conflict_view::recommend(docAt(t0 + 7'200'000, 3), docAt(t0, 3), base, base, true);
    EXPECT_EQ(zh.reason, QStringLiteral("本地版本比云端新 2 小时"));
    // Plain files have no documents: never a side, even when identical.
    EXPECT_EQ(conflict_view::recommend(std::nullopt, std::nullopt, base, base, false).side, S::none);
}

TEST(CloudSyncWizard, FolderNameNeverLeavesTheParent) {
    EXPECT_EQ(CloudSyncWizardState::folderNameFor(QStringLiteral("..")), QStringLiteral("Vault"));
    EXPECT_EQ(CloudSyncWizardState::folderNameFor(QStringLiteral(".")), QStringLiteral("Vault"));
    EXPECT_EQ(CloudSyncWizardState::folderNameFor(QStringLiteral("a/../b")), QStringLiteral("a..b"));
    EXPECT_EQ(CloudSyncWizardState::folderNameFor(QStringLiteral(" Work ")), QStringLiteral("Work"));
}

// ---- Views -----------------------------------------------------------------------------

struct Look {
    const char* name;
    bool dark;
    int width;
    bool chinese;
};

class SyncDialogViews : public DialogViewTest, public ::testing::WithParamInterface<Look> {};

VaultMetadata vault(const QString& id, const QString& name, bool encrypted = true) {
    VaultMetadata v;
    v.vaultId = id;
    v.displayName = name;
    v.isEncrypted = encrypted;
    v.lastSyncDeviceName = QStringLiteral("Laptop");
    return v;
}

TEST_P(SyncDialogViews, WizardGoesThroughItsThreeSteps) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    QTemporaryDir tmp;
    int tests = 0;
    QString testedUrl;
    CloudSyncWizardDeps deps;
    deps.check = [&](QString url, QString user, QString password, QByteArray) -> QCoro::Task<WebDavCheck> {
        ++tests;
        testedUrl = url;
        WebDavCheck c;
        c.outcome = password == QLatin1String("right") ? WebDavCheck::Outcome::ok : WebDavCheck::Outcome::authFailed;
        Q_UNUSED(user)
        co_return c;
    };
    deps.listVaults = [](QString, QString, QString, QByteArray) -> QCoro::Task<QList<VaultMetadata>> {
        co_return QList<VaultMetadata>{vault(QStringLiteral("v1"), QStringLiteral("Work")), vault(QStringLiteral("v2"), QStringLiteral(".."), false)};
    };
    auto running = showCloudSyncWizard(page(), tmp.path(), std::nullopt, std::nullopt, std::nullopt, false, deps);
    shown();
    auto* w = top<CloudSyncWizardState>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->stepBadge(), QStringLiteral("1 / 3"));
    ASSERT_TRUE(shownItem(find(QStringLiteral("wizardAccountStep"))));
    ASSERT_TRUE(find(QStringLiteral("wizardCancel")));

    w->testAndProceed();
    settle(30);
    EXPECT_EQ(w->error(), look.chinese ? QStringLiteral("请填写所有字段") : QStringLiteral("Please fill in all fields"));
    EXPECT_EQ(tests, 0);

    w->setUrl(QStringLiteral("https：／／dav．example．com/dav"));
    w->setUser(QStringLiteral("  ann "));
    w->setPassword(QStringLiteral("wrong"));
    w->testAndProceed();
    settle(60);
    EXPECT_EQ(w->url(), QStringLiteral("https://dav.example.com/dav"));
    EXPECT_FALSE(w->snackText().isEmpty());
    EXPECT_EQ(testedUrl, QStringLiteral("https://dav.example.com/dav"));
    EXPECT_EQ(w->step(), 0);
    EXPECT_TRUE(w->error().contains(look.chinese ? QStringLiteral("认证失败") : QStringLiteral("Authentication failed")));
    EXPECT_TRUE(shownItem(find(QStringLiteral("wizardError"))));

    w->setPassword(QStringLiteral("right"));
    w->testAndProceed();
    settle(60);
    ASSERT_EQ(w->step(), 1);
    EXPECT_EQ(w->stepBadge(), QStringLiteral("2 / 3"));
    ASSERT_TRUE(shownItem(find(QStringLiteral("wizardVault_1"))));
    EXPECT_FALSE(find(QStringLiteral("wizardNext"))->isEnabled());
    click(find(QStringLiteral("wizardVault_1")));
    EXPECT_TRUE(find(QStringLiteral("wizardNext"))->isEnabled());
    w->next();
    settle(30);
    ASSERT_EQ(w->step(), 2);
    // The server's ".." never becomes the parent itself.
    EXPECT_EQ(w->localPath(), QDir(tmp.path()).filePath(QStringLiteral("Vault")));
    w->setLocalPath(QStringLiteral("  ") + QDir(tmp.path()).filePath(QStringLiteral("Here")) + QStringLiteral(" "));
    w->startSync();
    settle(30);
    const std::optional<CloudSyncWizardResult> r = w->result();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->url, QStringLiteral("https://dav.example.com/dav"));
    EXPECT_EQ(r->username, QStringLiteral("ann"));
    EXPECT_EQ(r->password, QStringLiteral("right"));
    EXPECT_EQ(r->vault.vaultId, QStringLiteral("v2"));
    EXPECT_EQ(r->localPath, QDir(tmp.path()).filePath(QStringLiteral("Here")));
    EXPECT_TRUE(goneSoon(QStringLiteral("cloudSyncWizard")));
}

// "External Folder": the folder's own registry lists its vaults without a
// test; the vault is never cloned into the sync folder itself.
TEST_P(SyncDialogViews, WizardListsTheVaultsOfASyncFolder) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    QTemporaryDir parent;
    QTemporaryDir drive;
    QStringList listedFrom;
    CloudSyncWizardDeps deps;
    deps.check = [](QString, QString, QString, QByteArray) -> QCoro::Task<WebDavCheck> {
        ADD_FAILURE() << "a sync folder is not tested as a server";
        co_return WebDavCheck{};
    };
    deps.listFolderVaults = [&](QString folder) {
        listedFrom << folder;
        return QList<VaultMetadata>{vault(QStringLiteral("v7"), QStringLiteral("Drive Notes"))};
    };
    auto running = showCloudSyncWizard(page(), parent.path(), std::nullopt, std::nullopt, std::nullopt, false, deps);
    shown();
    auto* w = top<CloudSyncWizardState>();
    ASSERT_TRUE(w);
    w->setProvider(QStringLiteral("local_folder"));
    settle(30);
    EXPECT_TRUE(shownItem(find(QStringLiteral("wizardExternalFolder"))));
    EXPECT_FALSE(shownItem(find(QStringLiteral("wizardUrl"))));

    w->testAndProceed();
    settle(30);
    EXPECT_EQ(w->error(), look.chinese ? QStringLiteral("请选择同步目录") : QStringLiteral("Please choose the sync folder"));
    w->setExternalFolder(drive.path() + QStringLiteral("/missing"));
    w->testAndProceed();
    settle(30);
    EXPECT_EQ(w->step(), 0);
    EXPECT_TRUE(w->error().startsWith(look.chinese ? QStringLiteral("目录不存在") : QStringLiteral("The folder does not exist")));
    EXPECT_TRUE(listedFrom.isEmpty());

    w->setExternalFolder(QStringLiteral(" ") + drive.path() + QStringLiteral(" "));
    w->testAndProceed();
    settle(30);
    ASSERT_EQ(w->step(), 1);
    EXPECT_EQ(listedFrom, QStringList{drive.path()});
    click(find(QStringLiteral("wizardVault_0")));
    w->next();
    settle(30);
    ASSERT_EQ(w->step(), 2);
    EXPECT_EQ(w->localPath(), QDir(parent.path()).filePath(QStringLiteral("Drive Notes")));
    w->setLocalPath(QDir(drive.path()).filePath(QStringLiteral("inside")));
    EXPECT_EQ(w->pathError(), look.chinese ? QStringLiteral("请选择同步目录之外的位置")
                                           : QStringLiteral("Choose a folder outside the sync folder"));
    w->startSync();
    EXPECT_FALSE(w->result());
    w->setLocalPath(QDir(parent.path()).filePath(QStringLiteral("Here")));
    w->startSync();
    settle(30);
    const std::optional<CloudSyncWizardResult> r = w->result();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->provider, QStringLiteral("local_folder"));
    EXPECT_EQ(r->externalFolder, drive.path());
    EXPECT_EQ(r->vault.vaultId, QStringLiteral("v7"));
    EXPECT_TRUE(goneSoon(QStringLiteral("cloudSyncWizard")));
}

TEST_P(SyncDialogViews, WizardStartedWithTheStoredAccountListsAtOnce) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    int loads = 0;
    CloudSyncWizardDeps deps;
    deps.listVaults = [&](QString, QString, QString, QByteArray) -> QCoro::Task<QList<VaultMetadata>> {
        ++loads;
        co_return QList<VaultMetadata>{};
    };
    auto running = showCloudSyncWizard(page(), QStringLiteral("/tmp"), QStringLiteral("pw"), QStringLiteral("https://d.example/dav/"),
                                     QStringLiteral("ann"), true, deps);
    shown();
    auto* w = top<CloudSyncWizardState>();
    ASSERT_TRUE(w);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(w->stepBadge(), QStringLiteral("2 / 3"));
    EXPECT_TRUE(find(QStringLiteral("wizardCancel")));
    EXPECT_FALSE(find(QStringLiteral("wizardBack")));
    EXPECT_TRUE(shownItem(find(QStringLiteral("wizardRetry"))));
    w->cancel();
    EXPECT_FALSE(w->result());
}

// A conflict of a note file with its two versions written as plain text.
struct ConflictFixture {
    QTemporaryDir vault;
    ConflictRecord record;
    ConflictFixture(bool withCopy = true) {
        QDir(vault.path()).mkpath(QStringLiteral("notes"));
        QDir(vault.path()).mkpath(QStringLiteral("conflicts"));
        QFile cloud(QDir(vault.path()).filePath(QStringLiteral("notes/n1.json.enc")));
        cloud.open(QIODevice::WriteOnly);
        cloud.write("cloud line\nshared");
        record.originalPath = QStringLiteral("notes/n1.json.enc");
        record.conflictPath = QDir(vault.path()).filePath(QStringLiteral("conflicts/n1.conflict"));
        record.timestamp = 1'700'000'000'000LL;
        if (withCopy) {
            QFile local(record.conflictPath);
            local.open(QIODevice::WriteOnly);
            local.write("local line\nshared");
        }
        runSync(ConflictStore(vault.path()).recordConflict(record.originalPath, record.conflictPath, record.timestamp));
    }
    QList<ConflictRecord> records() { return runSync(ConflictStore(vault.path()).loadConflicts()); }
};

TEST_P(SyncDialogViews, CompareShowsRawVersionsWhenNothingDecrypts) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    ConflictFixture f;
    auto running = showConflictCompareDialog(page(), f.record, conflict_view::ConflictOps::forVault(f.vault.path()), {});
    shown();
    auto* d = top<ConflictCompareDialogState>();
    ASSERT_TRUE(d);
    settle(200);
    ASSERT_FALSE(d->loading());
    EXPECT_TRUE(d->raw());
    EXPECT_TRUE(shownItem(find(QStringLiteral("compareRawBanner"))));
    EXPECT_EQ(d->recommendedSide(), QStringLiteral("none"));
    EXPECT_EQ(d->added(), 1);
    EXPECT_EQ(d->removed(), 1);
    EXPECT_FALSE(find(QStringLiteral("compareApply"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("compareKeepLocal"))->isEnabled());
    click(find(QStringLiteral("compareKeepLocal")));
    // The resolution keeps a version and writes before the dialog answers; a slow run takes longer.
    for (int i = 0; i < 100 && !d->result(); ++i) settle(50);
    EXPECT_EQ(d->result(), std::optional<bool>(true));
    const QList<ConflictRecord> after = f.records();
    ASSERT_EQ(after.size(), 1);
    EXPECT_TRUE(after.first().resolved);
    QFile restored(QDir(f.vault.path()).filePath(f.record.originalPath));
    ASSERT_TRUE(restored.open(QIODevice::ReadOnly));
    EXPECT_EQ(restored.readAll(), QByteArray("local line\nshared"));
}

TEST_P(SyncDialogViews, KeepLocalWithTheCopyGoneRestoresNothingAndKeepsTheConflict) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    ConflictFixture f(false);
    auto running = showConflictCompareDialog(page(), f.record, conflict_view::ConflictOps::forVault(f.vault.path()), {});
    shown();
    auto* d = top<ConflictCompareDialogState>();
    ASSERT_TRUE(d);
    settle(200);
    EXPECT_TRUE(d->localStat().isEmpty());
    EXPECT_FALSE(d->cloudStat().isEmpty());
    // The snack goes after 4 s, which a held-up process may have let pass by
    // the time it looks: what it said is read as it was shown.
    QString said;
    QObject::connect(d, &ConflictCompareDialogState::changed, d, [&said, d] {
        if (!d->snackText().isEmpty()) said = d->snackText();
    });
    click(find(QStringLiteral("compareKeepLocal")));
    settle(60);
    EXPECT_TRUE(d->isOpen());
    EXPECT_TRUE(said.contains(look.chinese ? QStringLiteral("未恢复") : QStringLiteral("nothing was restored"))) << said.toStdString();
    ASSERT_EQ(f.records().size(), 1);
    EXPECT_FALSE(f.records().first().resolved);
    d->cancel();
    EXPECT_EQ(d->result(), std::optional<bool>(false));
}

TEST_P(SyncDialogViews, ManagerListsOpenConflictsAndShowsADashForAMissingCopy) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    ConflictFixture f(false);
    int resolvedCalls = 0;
    auto running = showConflictManagerDialog(page(), [&] { ++resolvedCalls; }, conflict_view::ConflictOps::forVault(f.vault.path()),
                                           [](QString id) { return QStringLiteral("Title of ") + id; }, {});
    shown();
    auto* m = top<ConflictManagerDialogState>();
    ASSERT_TRUE(m);
    settle(150);
    ASSERT_EQ(m->conflicts().size(), 1);
    EXPECT_EQ(m->items().first().toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Title of n1"));
    QQuickItem* localBox = find(QStringLiteral("managerStat_local_0"));
    ASSERT_TRUE(localBox);
    EXPECT_EQ(localBox->property("text").toString(), QStringLiteral("—"));
    EXPECT_NE(find(QStringLiteral("managerStat_cloud_0"))->property("text").toString(), QStringLiteral("—"));
    // Nothing to put back: the conflict stays listed and the callback does not run.
    m->keepLocalAt(0);
    settle(60);
    EXPECT_EQ(m->conflicts().size(), 1);
    EXPECT_EQ(resolvedCalls, 0);
    m->close();
    ASSERT_TRUE(goneSoon(QStringLiteral("conflictManagerDialog")));
    runSync(ConflictStore(f.vault.path()).resolveConflict(f.record.conflictPath));
    auto runningAgain = showConflictManagerDialog(page(), [] {}, conflict_view::ConflictOps::forVault(f.vault.path()),
                                           [](QString id) { return id; }, {});
    shown();
    settle(150);
    auto* empty = top<ConflictManagerDialogState>();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->conflicts().isEmpty());
    EXPECT_TRUE(shownItem(find(QStringLiteral("managerEmpty"))));
    empty->close();
}

// While one resolution runs every button of every item waits; a second
// press reaches nothing, and the buttons come back once it has ended.
TEST_P(SyncDialogViews, ManagerButtonsWaitWhileAResolutionRuns) {
    const Look look = GetParam();
    setInterfaceChinese(look.chinese);
    ASSERT_TRUE(openWindow(look.width, 760, look.dark));
    ConflictFixture f;
    ConflictRecord second;
    second.originalPath = QStringLiteral("notes/n2.json.enc");
    second.conflictPath = QDir(f.vault.path()).filePath(QStringLiteral("conflicts/n2.conflict"));
    second.timestamp = 1'700'000'100'000LL;
    for (const QString& file : {QDir(f.vault.path()).filePath(second.originalPath), second.conflictPath}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("text");
    }
    runSync(ConflictStore(f.vault.path()).recordConflict(second.originalPath, second.conflictPath, second.timestamp));

    conflict_view::ConflictOps ops = conflict_view::ConflictOps::forVault(f.vault.path());
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    QList<QString> kept;
    auto keep = ops.useConflictVersion;
    ops.useConflictVersion = [keep, open = gate->future(), &kept](QString path) -> QCoro::Task<void> {
        kept << path;
        co_await QFuture<void>(open);
        co_await keep(path);
    };
    auto running = showConflictManagerDialog(page(), [] {}, ops, [](QString id) { return id; }, {});
    shown();
    auto* m = top<ConflictManagerDialogState>();
    ASSERT_TRUE(m);
    QElapsedTimer t;
    t.start();
    while (m->loading() && t.elapsed() < 30000) settle(20);
    settle(50);
    ASSERT_EQ(m->conflicts().size(), 2);
    const QStringList buttons{QStringLiteral("managerKeepLocal_"), QStringLiteral("managerCompare_"),
                              QStringLiteral("managerUseCloud_")};
    auto allEnabled = [&](int index, bool want) {
        for (const QString& b : buttons) {
            QQuickItem* item = find(b + QString::number(index));
            if (!item || item->isEnabled() != want) return false;
        }
        return true;
    };
    EXPECT_TRUE(allEnabled(0, true) && allEnabled(1, true));

    click(find(QStringLiteral("managerKeepLocal_0")));
    EXPECT_TRUE(m->busy());
    EXPECT_TRUE(allEnabled(0, false)) << "the running item's buttons still take presses";
    EXPECT_TRUE(allEnabled(1, false)) << "another item's buttons still take presses";
    // In a narrow window the second item lies below the list's fold.
    scrollTo(find(QStringLiteral("managerKeepLocal_1")));
    click(find(QStringLiteral("managerKeepLocal_1")));
    scrollTo(find(QStringLiteral("managerUseCloud_0")));
    click(find(QStringLiteral("managerUseCloud_0")));
    EXPECT_EQ(kept, QList<QString>{f.record.conflictPath}) << "a second resolution started";
    EXPECT_FALSE(find(QStringLiteral("confirmDialog"))) << "Use Cloud Version asked while another ran";

    gate->finish();
    t.restart();
    while (m->busy() && t.elapsed() < 30000) settle(20);
    settle(100);
    ASSERT_FALSE(m->busy());
    ASSERT_EQ(m->conflicts().size(), 1);
    EXPECT_EQ(m->conflicts().first().originalPath, second.originalPath);
    EXPECT_TRUE(allEnabled(0, true)) << "the buttons stayed disabled after the resolution";
    m->close();
}

INSTANTIATE_TEST_SUITE_P(Looks, SyncDialogViews,
                         ::testing::Values(Look{"light_wide_en", false, 1100, false}, Look{"dark_narrow_zh", true, 420, true}),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace
