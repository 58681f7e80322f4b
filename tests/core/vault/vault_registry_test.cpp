#include "core/app_settings/settings_service.h"
#include "core/vault/vault_registry.h"
#include "platform/folder_bookmarks.h"
#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

class VaultRegistryTest : public ::testing::Test {
protected:
    QString folder(const QString& name) {
        const QString p = QDir(tmp.path()).filePath(name);
        QDir().mkpath(p);
        return QDir(p).canonicalPath();
    }
    Json section() { return runSync(settings.loadVaultRegistry()); }
    void store(Json s) { runSync(settings.saveVaultRegistry(std::move(s))); }
    static Json list(const QStringList& items) {
        Json a = Json::array();
        for (const QString& i : items) a.push_back(json::toStd(i));
        return a;
    }

    QTemporaryDir tmp;
    SettingsService settings{QDir(tmp.path()).filePath(QStringLiteral("app_settings.json"))};
    MemoryFolderBookmarks platform;
    VaultRegistry registry{&settings, &platform};
};

TEST_F(VaultRegistryTest, RecentsAreCappedAndMovedToTheFrontWhateverTheSpelling) {
    QStringList added;
    for (int i = 0; i < 25; ++i) {
        added << folder(QStringLiteral("v%1").arg(i));
        runSync(registry.addRecent(added.last()));
    }
    QStringList recents = runSync(registry.listRecent());
    ASSERT_EQ(recents.size(), VaultRegistry::kMaxRecents);
    EXPECT_EQ(recents.first(), added.last());
    EXPECT_FALSE(recents.contains(added.first())) << "the oldest goes";

    const QString v3 = added[3];
    QFile::link(v3, QDir(tmp.path()).filePath(QStringLiteral("link3")));
    for (const QString& spelling : {v3 + QStringLiteral("/"), v3 + QStringLiteral("/./"),
                                    QDir(tmp.path()).filePath(QStringLiteral("link3"))}) {
        runSync(registry.addRecent(spelling));
        recents = runSync(registry.listRecent());
        EXPECT_EQ(recents.first(), v3) << qPrintable(spelling);
        EXPECT_EQ(recents.count(v3), 1) << qPrintable(spelling);
    }

    runSync(registry.addRecent(QDir(tmp.path()).filePath(QStringLiteral("missing"))));
    EXPECT_EQ(runSync(registry.listRecent()).first(), v3) << "a folder that does not exist is ignored";

    runSync(registry.setLastUsed(added[5]));
    EXPECT_EQ(runSync(registry.listRecent()).first(), added[5]);
    EXPECT_EQ(section()["lastUsed"], added[5].toStdString());
    runSync(registry.removeRecent(added[5] + QStringLiteral("/")));
    EXPECT_FALSE(section().contains("lastUsed"));
    EXPECT_FALSE(runSync(registry.listRecent()).contains(added[5]));
}

TEST_F(VaultRegistryTest, LastUsedIsWrittenOnlyWhenItChangesTheRegistry) {
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    // A write replaces the section: the marker key says whether one happened.
    struct Case {
        const char* what;
        Json stored;
        QString used;
        bool written;
        Json recents;
    };
    const Case cases[] = {
        {"already last and first", Json{{"recents", list({a, b})}, {"lastUsed", a.toStdString()}}, a, false,
         list({a, b})},
        {"last but not first", Json{{"recents", list({b, a})}, {"lastUsed", a.toStdString()}}, a, true, list({a, b})},
        {"first but not last", Json{{"recents", list({a, b})}, {"lastUsed", b.toStdString()}}, a, true, list({a, b})},
        {"first with no last", Json{{"recents", list({a, b})}}, a, true, list({a, b})},
        {"another vault", Json{{"recents", list({a, b})}, {"lastUsed", a.toStdString()}}, b, true, list({b, a})},
    };
    for (const Case& c : cases) {
        Json stored = c.stored;
        stored["marker"] = true;
        store(stored);
        runSync(registry.setLastUsed(c.used));
        const Json now = section();
        EXPECT_EQ(!now.contains("marker"), c.written) << c.what;
        EXPECT_EQ(now["lastUsed"], c.used.toStdString()) << c.what;
        EXPECT_EQ(now["recents"], c.recents) << c.what;
    }
}

TEST_F(VaultRegistryTest, ListingDropsWhatIsGoneButKeepsAllWhenNothingIsReachable) {
    const QString a = folder(QStringLiteral("a"));
    const QString gone1 = QDir(tmp.path()).filePath(QStringLiteral("gone1"));
    const QString gone2 = QDir(tmp.path()).filePath(QStringLiteral("gone2"));

    store(Json{{"recents", list({gone1, gone2})}});
    EXPECT_TRUE(runSync(registry.listRecent()).isEmpty());
    EXPECT_EQ(section()["recents"], list({gone1, gone2}));

    store(Json{{"recents", list({gone1, a, gone2, a})}});
    EXPECT_EQ(runSync(registry.listRecent()), QStringList{a});
    EXPECT_EQ(section()["recents"], list({a}));
}

TEST_F(VaultRegistryTest, LastUsedFallsBackToTheFirstReachableRecent) {
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    EXPECT_EQ(runSync(registry.getLastUsed()), std::nullopt);
    store(Json{{"recents", list({QStringLiteral("/nowhere/x"), b, a})}, {"lastUsed", "/nowhere/y"}});
    EXPECT_EQ(runSync(registry.getLastUsed()), b);
    EXPECT_EQ(runSync(registry.lastUsedOrNull()), b);
    store(Json{{"recents", list({a})}, {"lastUsed", a.toStdString()}});
    EXPECT_EQ(runSync(registry.getLastUsed()), a);
    // A last vault that is gone, with no recents to fall back to.
    store(Json{{"recents", Json::array()}, {"lastUsed", "/nowhere/y"}});
    EXPECT_EQ(runSync(registry.getLastUsed()), std::nullopt);
}

TEST_F(VaultRegistryTest, TheLastAndTheRecentsReadTogetherAnswerAsEachAlone) {
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    const std::string gone = QDir(tmp.path()).filePath(QStringLiteral("gone")).toStdString();
    const Json sections[] = {
        Json::object(),
        Json{{"recents", list({a, b})}, {"lastUsed", b.toStdString()}},
        // The last one gone: the first reachable recent, and the list rewritten without it.
        Json{{"recents", list({QString::fromStdString(gone), b, a, b})}, {"lastUsed", gone}},
        Json{{"recents", list({QString::fromStdString(gone)})}, {"lastUsed", gone}},
        Json{{"recents", Json::array()}, {"lastUsed", a.toStdString()}},
    };
    for (const Json& stored : sections) {
        store(stored);
        const VaultRegistry::LastAndRecent together = runSync(registry.lastUsedAndRecent());
        const Json afterTogether = section();
        store(stored);
        const QStringList recent = runSync(registry.listRecent());
        const std::optional<QString> last = runSync(registry.getLastUsed());
        EXPECT_EQ(together.recent, recent) << jsonText(stored);
        EXPECT_EQ(together.last, last) << jsonText(stored);
        EXPECT_EQ(afterTogether, section()) << jsonText(stored);
    }
    store(Json{{"recents", list({QString::fromStdString(gone), b, a})}, {"lastUsed", gone}});
    const VaultRegistry::LastAndRecent rewritten = runSync(registry.lastUsedAndRecent());
    EXPECT_EQ(rewritten.last, b);
    EXPECT_EQ(rewritten.recent, (QStringList{b, a}));
    EXPECT_EQ(section()["recents"], list({b, a}));
}

TEST_F(VaultRegistryTest, BookmarksSurviveOtherUpdatesAndABadSectionReadsAsEmpty) {
    const QString a = folder(QStringLiteral("a"));
    EXPECT_FALSE(runSync(registry.beginScopedAccess(a)));
    EXPECT_EQ(platform.calls(), 0) << "no bookmark, no platform call";

    runSync(registry.createAndSaveBookmark(a + QStringLiteral("/.")));
    ASSERT_TRUE(runSync(registry.getBookmark(a)).has_value());
    runSync(registry.addRecent(a));
    runSync(registry.removeRecent(a));
    EXPECT_TRUE(section()["bookmarks"].contains(a.toStdString())) << "updates keep the bookmarks";
    EXPECT_TRUE(runSync(registry.beginScopedAccess(a)));
    EXPECT_EQ(platform.accessed(), QStringList{a});

    const QString b = folder(QStringLiteral("b"));
    runSync(registry.createAndSaveBookmark(b));
    platform.breakFolder(a);
    runSync(registry.beginScopedAccessForAllBookmarks());
    EXPECT_EQ(platform.accessed(), (QStringList{a, b})) << "a stale bookmark is skipped";
    EXPECT_FALSE(runSync(registry.beginScopedAccess(a)));
    runSync(registry.removeBookmark(b));
    EXPECT_EQ(runSync(registry.getBookmark(b)), std::nullopt);

    store(Json{{"recents", list({a})}, {"lastUsed", a.toStdString()}, {"bookmarks", Json{{"x", 5}}}});
    EXPECT_EQ(runSync(registry.getBookmark(QStringLiteral("x"))), std::nullopt);
    EXPECT_EQ(runSync(registry.getLastUsed()), std::nullopt) << "a section that cannot be read whole reads as empty";
}

TEST_F(VaultRegistryTest, OnThisSystemPathsAreUsedWithoutBookmarks) {
    UnneededFolderBookmarks unconfined;
    VaultRegistry plain(&settings, &unconfined);
    const QString a = folder(QStringLiteral("a"));
    runSync(plain.createAndSaveBookmark(a));
    EXPECT_EQ(runSync(plain.getBookmark(a)), std::nullopt);
    EXPECT_TRUE(runSync(plain.beginScopedAccess(a)));
    EXPECT_FALSE(runSync(plain.beginScopedAccess(QDir(tmp.path()).filePath(QStringLiteral("missing")))));
}

TEST_F(VaultRegistryTest, ConcurrentUpdatesDoNotLoseEachOther) {
    QStringList folders;
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 6; ++i) folders << folder(QStringLiteral("c%1").arg(i));
    for (const QString& f : folders) tasks.push_back(registry.addRecent(f));
    for (auto& t : tasks) runSync(std::move(t));
    EXPECT_EQ(runSync(registry.listRecent()).size(), 6);
}
