#include "services/resource_registry/resource_registry.h"
#include "support/coro.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp.path();
        file = QDir(root).filePath(QStringLiteral("resource_registry_v1.json"));
    }

    std::shared_ptr<ResourceRegistryV1> makeRegistry() {
        ResourceRegistryV1::Options o;
        o.clock = clock;
        o.timers = timers;
        auto writer = [this](QString path, QByteArray text) -> QCoro::Task<void> {
            ++writes;
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw IoError(QStringLiteral("cannot write"));
            f.write(text);
            co_return;
        };
        return ResourceRegistryV1::create(writer, file, root, o);
    }

    void writeFile(const QString& rel, const QByteArray& bytes) {
        const QString p = QDir(root).filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    Json stored() const {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return Json();
        return json::parse(f.readAll()).value_or(Json());
    }

    QString attPath(const QString& note, const QString& name) const {
        return QDir(root).filePath(QStringLiteral("notes/attachments/") + note + QLatin1Char('/') + name +
                                   QStringLiteral(".enc"));
    }

    QTemporaryDir tmp;
    QString root;
    QString file;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>(clock);
    int writes = 0;
};

const QString kSha(64, QLatin1Char('a'));
const QString kOtherSha(64, QLatin1Char('b'));

}  // namespace

TEST_F(RegistryTest, EntriesAreWrittenInTheirFixedFormat) {
    auto reg = makeRegistry();
    runSync(reg->upsertAttachment(12, QStringLiteral("n2"), QStringLiteral("Photo.JPG"), QStringLiteral("Photo.JPG"),
                                  kSha, attPath(QStringLiteral("n2"), QStringLiteral("Photo.JPG"))));
    runSync(reg->upsertAttachment(3, QStringLiteral("n1"), QStringLiteral("README"), QStringLiteral("README"),
                                  QString(), attPath(QStringLiteral("n1"), QStringLiteral("README"))));
    const Json doc = stored();
    ASSERT_TRUE(doc.is_object());
    std::vector<std::string> top;
    for (auto it = doc.begin(); it != doc.end(); ++it) top.push_back(it.key());
    EXPECT_EQ(top, (std::vector<std::string>{"version", "updated_at", "resources"}));
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["updated_at"], clock->nowMs());
    EXPECT_EQ(json::dump(doc["resources"]["Photo.JPG"]),
              QByteArray(R"({"resource_id":"Photo.JPG","kind":"image","mime":"image/jpeg","byte_size":12,)"
                         R"("created_at":1700000000000,"last_seen_at":1700000000000,)"
                         R"("storage_relpath":"notes/attachments/n2/Photo.JPG.enc","sha256":")") +
                  kSha.toLatin1() + R"(","original_name":"Photo.JPG","ext":".jpg","note_refs":["n2"]})");
    EXPECT_EQ(json::dump(doc["resources"]["README"]),
              QByteArray(R"({"resource_id":"README","kind":"asset","mime":"application/octet-stream",)"
                         R"("byte_size":3,"created_at":1700000000000,"last_seen_at":1700000000000,)"
                         R"("storage_relpath":"notes/attachments/n1/README.enc","original_name":"README",)"
                         R"("note_refs":["n1"]})"));
}

TEST_F(RegistryTest, NamesGiveKindTypeAndExtension) {
    struct Case {
        const char* name;
        const char* kind;
        const char* mime;
        std::optional<QString> ext;
    };
    const Case cases[] = {
        {"Photo.JPG", "image", "image/jpeg", QStringLiteral(".jpg")},
        {"scan.heic", "image", "application/octet-stream", QStringLiteral(".heic")},
        {"a.tiff", "image", "image/tiff", QStringLiteral(".tiff")},
        {"paper.PDF", "asset", "application/pdf", QStringLiteral(".pdf")},
        {"notes.md", "asset", "text/markdown", QStringLiteral(".md")},
        {"archive.tar.gz", "asset", "application/octet-stream", QStringLiteral(".gz")},
        {"blob_123", "asset", "application/octet-stream", std::nullopt},
        {".hidden", "asset", "application/octet-stream", std::nullopt},
        {"dir.d/file", "asset", "application/octet-stream", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto info = ResourceRegistryV1::inferFromName(QString::fromLatin1(c.name));
        EXPECT_EQ(info.kind, QString::fromLatin1(c.kind)) << c.name;
        EXPECT_EQ(info.mime, QString::fromLatin1(c.mime)) << c.name;
        EXPECT_EQ(info.ext, c.ext) << c.name;
    }
}

TEST_F(RegistryTest, ALoadedFileIsAllOrNothing) {
    writeFile(QStringLiteral("resource_registry_v1.json"),
              R"({"version":1,"updated_at":5,"resources":{"a":{"resource_id":"a","byte_size":4},)"
              R"("b":{"resource_id":"b","byte_size":"4"}}})");
    auto bad = makeRegistry();
    runSync(bad->load());
    EXPECT_TRUE(bad->resourceIds().isEmpty()) << "one malformed entry empties the registry";

    for (const QByteArray& text : {QByteArray("[1,2]"), QByteArray("not json"), QByteArray(R"({"resources":[]})")}) {
        writeFile(QStringLiteral("resource_registry_v1.json"), text);
        auto reg = makeRegistry();
        runSync(reg->load());
        EXPECT_TRUE(reg->resourceIds().isEmpty()) << text.constData();
    }

    // The member's key places the entry; a missing "note_refs" is an empty
    // list to which touches add.
    writeFile(QStringLiteral("resource_registry_v1.json"),
              R"({"resources":{"key":{"resource_id":"other","byte_size":4,"width":10,"note_refs":["n1",7]},)"
              R"("plain":{}}})");
    auto reg = makeRegistry();
    runSync(reg->load());
    EXPECT_EQ(reg->resourceIds(), (QStringList{"key", "plain"}));
    EXPECT_EQ(reg->entry(QStringLiteral("key"))->noteRefs, QStringList{"n1"});
    EXPECT_EQ(reg->entry(QStringLiteral("key"))->width, 10);
    const ResourceEntryV1 plain = *reg->entry(QStringLiteral("plain"));
    EXPECT_EQ(plain.kind, QStringLiteral("asset"));
    EXPECT_EQ(plain.mime, QStringLiteral("application/octet-stream"));
    EXPECT_TRUE(plain.noteRefs.isEmpty());
    runSync(reg->touch(QStringLiteral("n9"), QStringLiteral("plain")));
    EXPECT_EQ(reg->entry(QStringLiteral("plain"))->noteRefs, QStringList{"n9"});
}

TEST_F(RegistryTest, ASecondUpsertKeepsCreationMergesNotesAndDropsDimensions) {
    writeFile(QStringLiteral("resource_registry_v1.json"),
              R"({"resources":{"img.png":{"resource_id":"img.png","kind":"image","byte_size":4,)"
              R"("created_at":111,"width":640,"height":480,"note_refs":["n3"]}}})");
    auto reg = makeRegistry();
    runSync(reg->upsertAttachment(9, QStringLiteral("n1"), QStringLiteral("img.png"), QStringLiteral("img.png"), kSha,
                                  attPath(QStringLiteral("n1"), QStringLiteral("img.png"))));
    const ResourceEntryV1 e = *reg->entry(QStringLiteral("img.png"));
    EXPECT_EQ(e.createdAt, 111);
    EXPECT_EQ(e.lastSeenAt, clock->nowMs());
    EXPECT_EQ(e.noteRefs, (QStringList{"n1", "n3"}));
    EXPECT_EQ(e.width, std::nullopt);
    EXPECT_EQ(e.height, std::nullopt);
    EXPECT_EQ(e.byteSize, 9);
    EXPECT_EQ(writes, 1) << "an upsert saves at once";
}

TEST_F(RegistryTest, TheSkipTestNeedsTheEntryToMatchAndTheFileToExist) {
    auto reg = makeRegistry();
    const QString p = attPath(QStringLiteral("n1"), QStringLiteral("a.png"));
    runSync(reg->upsertAttachment(5, QStringLiteral("n1"), QStringLiteral("a.png"), QStringLiteral("a.png"), kSha, p));
    writeFile(QStringLiteral("notes/attachments/n1/a.png.enc"), "sealed");

    EXPECT_TRUE(runSync(reg->canSkipAttachmentWriteBySha256(5, QStringLiteral("n1"), QStringLiteral("a.png"), kSha, p)));
    EXPECT_FALSE(runSync(reg->canSkipAttachmentWriteBySha256(6, QStringLiteral("n1"), QStringLiteral("a.png"), kSha, p)));
    EXPECT_FALSE(
        runSync(reg->canSkipAttachmentWriteBySha256(5, QStringLiteral("n1"), QStringLiteral("a.png"), kOtherSha, p)));
    EXPECT_FALSE(runSync(reg->canSkipAttachmentWriteBySha256(5, QStringLiteral("n1"), QStringLiteral("a.png"), kSha,
                                                              attPath(QStringLiteral("n2"), QStringLiteral("a.png")))));
    EXPECT_FALSE(runSync(reg->canSkipAttachmentWriteBySha256(5, QStringLiteral("n1"), QStringLiteral("a.png"),
                                                              QString(), p)));
    EXPECT_FALSE(runSync(reg->canSkipAttachmentWriteBySha256(5, QStringLiteral("n1"), QStringLiteral("b.png"), kSha, p)));
    QFile::remove(p);
    EXPECT_FALSE(runSync(reg->canSkipAttachmentWriteBySha256(5, QStringLiteral("n1"), QStringLiteral("a.png"), kSha, p)));
}

TEST_F(RegistryTest, TheReuseSearchTakesTheSmallestOtherIdOfTheSameNoteWithAFile) {
    auto reg = makeRegistry();
    auto add = [&](const char* id, const char* note, const QString& sha, bool withFile) {
        const QString p = attPath(QString::fromLatin1(note), QString::fromLatin1(id));
        runSync(reg->upsertAttachment(5, QString::fromLatin1(note), QString::fromLatin1(id), QString::fromLatin1(id),
                                      sha, p));
        if (withFile) writeFile(QDir(root).relativeFilePath(p), "x");
    };
    add("m", "n1", kSha, true);
    add("c", "n1", kSha, true);
    add("b", "n1", kSha, false);     // file gone
    add("a", "n2", kSha, true);      // another note
    add("aa", "n1", kOtherSha, true);  // other bytes
    add("z", "n1", kSha, true);

    auto find = [&](const char* id) {
        return runSync(reg->findReusableResourceIdBySha256InNote(QString::fromLatin1(id), QStringLiteral("n1"), kSha));
    };
    EXPECT_EQ(find("z"), QStringLiteral("c"));
    EXPECT_EQ(find("c"), QStringLiteral("m")) << "never the given id itself";
    EXPECT_EQ(runSync(reg->findReusableResourceIdBySha256InNote(QStringLiteral("q"), QStringLiteral("n1"), QString())),
              std::nullopt);
    EXPECT_EQ(runSync(reg->findReusableResourceIdBySha256InNote(QStringLiteral("q"), QStringLiteral("n3"), kSha)),
              std::nullopt);
}

TEST_F(RegistryTest, TouchesAreSavedOnce800MsAfterTheLastOne) {
    auto reg = makeRegistry();
    runSync(reg->upsertAttachment(5, QStringLiteral("n1"), QStringLiteral("a"), QStringLiteral("a"), kSha,
                                  attPath(QStringLiteral("n1"), QStringLiteral("a"))));
    ASSERT_EQ(writes, 1);
    runSync(reg->touch(QStringLiteral("n1"), QStringLiteral("unknown")));
    EXPECT_EQ(timers->pendingCount(), 0) << "touching an unknown id changes nothing";

    for (int i = 0; i < 5; ++i) {
        timers->advance(std::chrono::milliseconds(100));
        runSync(reg->touch(QStringLiteral("n2"), QStringLiteral("a")));
        EXPECT_EQ(timers->pendingCount(), 1) << "each touch restarts the one pending save";
        EXPECT_EQ(writes, 1);
    }
    const qint64 lastTouch = clock->nowMs();
    timers->advance(std::chrono::milliseconds(799));
    EXPECT_EQ(writes, 1);
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(stored()["resources"]["a"]["last_seen_at"], lastTouch);
    EXPECT_EQ(stored()["resources"]["a"]["note_refs"], parseJson(R"(["n1","n2"])"));
}

TEST_F(RegistryTest, WorkStartedDuringTheLoadWaitsForIt) {
    writeFile(QStringLiteral("resource_registry_v1.json"),
              R"({"resources":{"old":{"resource_id":"old","byte_size":1,"sha256":")" + kSha.toLatin1() + R"("}}})");
    auto reg = makeRegistry();
    auto both = [&]() -> QCoro::Task<void> {
        auto loading = reg->load();
        auto upsert = reg->upsertAttachment(2, QStringLiteral("n1"), QStringLiteral("new"), QStringLiteral("new"),
                                            kOtherSha, attPath(QStringLiteral("n1"), QStringLiteral("new")));
        co_await std::move(loading);
        co_await std::move(upsert);
    };
    runSync(both());
    EXPECT_EQ(reg->resourceIds(), (QStringList{"old", "new"}));
    EXPECT_TRUE(stored()["resources"].contains("old")) << "the first save must not drop what the file held";
    EXPECT_TRUE(stored()["resources"].contains("new"));
}
