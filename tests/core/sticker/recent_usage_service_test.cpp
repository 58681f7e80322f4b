#include "core/sticker/recent_usage_service.h"

#include "core/decoration/sticker_pack_registry.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace recent_usage_service_test {

struct RecentUsageTest : ::testing::Test {
    QTemporaryDir dir;
    RecentUsageService service;
    QString file() const { return QDir(dir.path()).filePath(QStringLiteral(".decoration_usage.json")); }
    void write(const QByteArray& bytes) {
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray stored() const {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(RecentUsageTest, ARecordedIdMovesToTheFrontWithoutDuplicatesAndTheListKeepsFifty) {
    service.init(dir.path());
    EXPECT_EQ(service.getRecent(), QStringList());
    write(R"(["stamp-done","sticker-star"])");
    EXPECT_TRUE(service.recordUsage("sticker-star"));
    EXPECT_EQ(stored(), R"(["sticker-star","stamp-done"])");
    // Already first: the order stays and the file is written again.
    QFile::remove(file());
    EXPECT_TRUE(service.recordUsage("sticker-star"));
    EXPECT_EQ(stored(), R"(["sticker-star"])");

    QStringList fifty;
    for (int i = 0; i < 50; ++i) fifty << QStringLiteral("sticker-%1").arg(i);
    write("[\"" + fifty.join(QStringLiteral("\",\"")).toUtf8() + "\"]");
    EXPECT_TRUE(service.recordUsage("stamp-new"));
    const QStringList now = service.getRecent();
    ASSERT_EQ(now.size(), 50);
    EXPECT_EQ(now.first(), "stamp-new");
    EXPECT_EQ(now.last(), "sticker-48");
    EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral(".tmp")));
}

TEST_F(RecentUsageTest, AFileFromAnotherWriterIsReadLenientlyAndReadAgainWhenItChanges) {
    service.init(dir.path());
    const struct {
        const char* bytes;
        QStringList list;
    } cases[] = {
        {"{}", {}},
        {"42", {}},
        {R"(["sticker-heart",7,null,"stamp-done",{"a":1}])", {"sticker-heart", "stamp-done"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        write(c.bytes);
        EXPECT_EQ(service.getRecent(), c.list);
    }
    // Another process replaces the file with content of another size.
    write(R"(["tape-blue-solid"])");
    EXPECT_EQ(service.getRecent(), QStringList{"tape-blue-solid"});
    // Not JSON at all: the last list read stands, and the next record mends the file.
    write("not json");
    EXPECT_EQ(service.getRecent(), QStringList{"tape-blue-solid"});
    EXPECT_TRUE(service.recordUsage("stamp-info"));
    EXPECT_EQ(stored(), R"(["stamp-info","tape-blue-solid"])");
}

TEST_F(RecentUsageTest, NothingIsReadOrWrittenWithoutAVaultOrForAnEmptyId) {
    EXPECT_FALSE(service.bound());
    EXPECT_EQ(service.getRecent(), QStringList());
    EXPECT_FALSE(service.recordUsage("sticker-heart"));
    service.init(dir.path());
    EXPECT_FALSE(service.recordUsage(QString()));
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_TRUE(service.recordUsage("sticker-heart"));
    service.dispose();
    EXPECT_EQ(service.getRecent(), QStringList());
    EXPECT_FALSE(service.recordUsage("stamp-done"));
    EXPECT_EQ(stored(), R"(["sticker-heart"])");
    // Another vault: its own list.
    QTemporaryDir other;
    service.init(other.path());
    EXPECT_EQ(service.getRecent(), QStringList());
}

TEST_F(RecentUsageTest, AFailedWriteLeavesTheOldFileAndTheCache) {
    service.init(dir.path());
    write(R"(["stamp-done"])");
    EXPECT_EQ(service.getRecent(), QStringList{"stamp-done"});
    // The temporary's place is taken by a folder: the write cannot happen.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".decoration_usage.json.tmp")));
    EXPECT_FALSE(service.recordUsage("sticker-heart"));
    EXPECT_EQ(stored(), R"(["stamp-done"])");
    EXPECT_EQ(service.getRecent(), QStringList{"stamp-done"});
}

TEST(RecentHits, APacksEntriesInTheListCountOnceEach) {
    const StickerPack& stickers = StickerPackRegistry::instance().allPacks().at(0);
    EXPECT_EQ(RecentUsageService::recentHitsInPack(stickers, {"sticker-heart", "stamp-done", "sticker-heart"}), 1);
    EXPECT_EQ(RecentUsageService::recentHitsInPack(stickers, {}), 0);
    EXPECT_EQ(RecentUsageService::recentHitsInPack(StickerPackRegistry::instance().allPacks().last(), {"user-a"}), 0);
}

}  // namespace recent_usage_service_test
