#include "core/sync/sync_state_reset.h"
#include "sync_test_fixture.h"

using sync_test::SyncFixture;

TEST_F(SyncFixture, ResettingRemovesOnlyTheBookkeepingOfTheSyncFolder) {
    EXPECT_TRUE(runSync(resetSyncState(vault)).removed.isEmpty());  // no ".sync" yet

    for (const char* kept : {"sync_config.json", "activity.json", "active_vault_id", "vault.label", "lock",
                             "remote_sealed.json"}) {
        write(QStringLiteral(".sync/") + QLatin1String(kept), "keep");
    }
    SyncStateResetResult r = runSync(resetSyncState(vault));
    EXPECT_TRUE(r.removed.isEmpty());
    EXPECT_TRUE(r.failed.isEmpty());

    write(QStringLiteral(".sync/index.etag"), "e");
    write(QStringLiteral(".sync/conflicts.json"), "[]");
    write(QStringLiteral(".sync/base_notes/a.json.enc"), "a");
    write(QStringLiteral(".sync/base_notes/deeper/b"), "b");
    r = runSync(resetSyncState(vault));
    EXPECT_EQ(r.removed, (QStringList{QStringLiteral("index.etag"), QStringLiteral("conflicts.json"),
                                      QStringLiteral("base_notes/")}));
    EXPECT_FALSE(exists(QStringLiteral(".sync/base_notes")));
    for (const char* kept : {"sync_config.json", "activity.json", "active_vault_id", "vault.label", "lock",
                             "remote_sealed.json"}) {
        EXPECT_TRUE(exists(QStringLiteral(".sync/") + QLatin1String(kept))) << kept;
    }
}

TEST_F(SyncFixture, LinksAreRemovedAsLinksAndAFailedEntryDoesNotStopTheRest) {
    const QString outside = QDir(tmp.path()).filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(outside);
    QFile f(outside + QStringLiteral("/precious"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    QDir().mkpath(path(QStringLiteral(".sync")));
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(path(QStringLiteral(".sync/merge_tmp"))).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside + QStringLiteral("/precious")).constData(),
                        QFile::encodeName(path(QStringLiteral(".sync/index.base.json"))).constData()),
              0);
    QDir().mkpath(path(QStringLiteral(".sync/index.etag")));  // a folder where a file is expected
    write(QStringLiteral(".sync/mk.json.tmp"), "t");

    const SyncStateResetResult r = runSync(resetSyncState(vault));
    EXPECT_EQ(r.removed, (QStringList{QStringLiteral("index.base.json (link)"), QStringLiteral("mk.json.tmp"),
                                      QStringLiteral("merge_tmp/ (link)")}));
    ASSERT_EQ(r.failed.size(), 1);
    EXPECT_TRUE(r.failed[0].startsWith(QStringLiteral("index.etag: ")));
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/precious")));
}
