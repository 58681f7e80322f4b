#include "models/note_model.h"
#include "services/file_service/file_service.h"
#include "services/note_thumbnail_service/note_thumbnail_service.h"
#include "support/coro.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QHash>
#include <QtCore/QPromise>
#include <QtCore/QSet>

namespace tessik::detail_note_thumbnail_service_test {

// The vault's blobs in memory, with what was asked of them.
struct FakeVault {
    QHash<QString, QByteArray> blobs;
    QSet<QString> protectedNotes;
    bool locked = false;
    int reads = 0;
    int writes = 0;

    NoteThumbnailService::Vault bind() {
        NoteThumbnailService::Vault v;
        v.readBlob = [this](QString key) -> QCoro::Task<std::optional<QByteArray>> {
            ++reads;
            if (locked || !blobs.contains(key)) co_return std::nullopt;
            co_return blobs.value(key);
        };
        v.writeBlob = [this](QString key, QByteArray bytes) -> QCoro::Task<void> {
            ++writes;
            if (locked) throw std::runtime_error("Vault not unlocked: write prohibited");
            blobs.insert(key, bytes);
            co_return;
        };
        v.removeBlob = [this](QString key) -> QCoro::Task<void> {
            blobs.remove(key);
            co_return;
        };
        v.mayStore = [this](const QString& id) { return !protectedNotes.contains(id); };
        return v;
    }
};

class ThumbnailServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.setVault(vault.bind());
        service.setRenderer([this](std::shared_ptr<NoteEntry> note) -> QCoro::Task<std::optional<QByteArray>> {
            ++renders;
            if (hold) {
                QFuture<void> waiting = hold->future();
                co_await waiting;
            }
            if (renderNothing) co_return std::nullopt;
            co_return QByteArray("PNG of ") + note->id().toUtf8() + " v" + QByteArray::number(version);
        });
    }

    static std::shared_ptr<NoteEntry> note(const QString& id, std::optional<qint64> updatedMs = 1000) {
        NoteMeta meta;
        meta.updatedMs = updatedMs;
        return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/") + id + QStringLiteral(".md.enc"), meta, QString());
    }
    std::optional<QByteArray> get(const std::shared_ptr<NoteEntry>& n) { return runSync(service.getThumbnail(n)); }
    static QString key(const QString& id) { return QStringLiteral("thumbnails/") + id; }

    FakeVault vault;
    NoteThumbnailService service;
    int renders = 0;
    int version = 1;
    bool renderNothing = false;
    std::shared_ptr<QPromise<void>> hold;
};

TEST_F(ThumbnailServiceTest, ARenderIsKeptInMemoryAndInTheVaultForTheNotesUpdatedTime) {
    auto a = note(QStringLiteral("a"));
    EXPECT_EQ(get(a), QByteArray("PNG of a v1"));
    EXPECT_EQ(renders, 1);
    ASSERT_TRUE(vault.blobs.contains(key("a")));
    EXPECT_EQ(vault.blobs.value(key("a")), QByteArray(R"({"schema":21,"updated_ms":1000,"png_b64":")") +
                                               QByteArray("PNG of a v1").toBase64() + "\"}");

    // Asked again and again: memory answers with the same picture each
    // time (a hit hands out a copy, the entry keeps its own), the vault is
    // not read.
    const int reads = vault.reads;
    for (int hit = 0; hit < 3; ++hit) EXPECT_EQ(get(a), QByteArray("PNG of a v1")) << hit;
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(vault.reads, reads);

    // Another process (memory empty) finds the blob.
    NoteThumbnailService other;
    other.setVault(vault.bind());
    other.setRenderer([](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QByteArray>> {
        ADD_FAILURE() << "a fresh blob must spare the render";
        co_return std::nullopt;
    });
    EXPECT_EQ(runSync(other.getThumbnail(a)), QByteArray("PNG of a v1"));
    EXPECT_TRUE(other.holdsInMemory(QStringLiteral("a")));

    // An edit moves the updated time: both levels are stale.
    version = 2;
    a->meta().updatedMs = 2000;
    EXPECT_EQ(get(a), QByteArray("PNG of a v2"));
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(NoteThumbnailService::decodeBlob(vault.blobs.value(key("a")), 2000), QByteArray("PNG of a v2"));

    // No updated time is 0, and a blob for 0 is fresh for it.
    auto unset = note(QStringLiteral("u"), std::nullopt);
    vault.blobs.insert(key("u"), NoteThumbnailService::encodeBlob(0, "stored"));
    EXPECT_EQ(get(unset), QByteArray("stored"));
}

TEST_F(ThumbnailServiceTest, BlobsOfAnotherSchemaOrTimeOrBrokenAreIgnoredAndReplaced) {
    const QByteArray png = QByteArray("old").toBase64();
    const struct {
        const char* name;
        QByteArray blob;
    } cases[] = {
        {"schema 20", R"({"schema":20,"updated_ms":1000,"png_b64":")" + png + "\"}"},
        {"schema as text", R"({"schema":"21","updated_ms":1000,"png_b64":")" + png + "\"}"},
        {"no schema", R"({"updated_ms":1000,"png_b64":")" + png + "\"}"},
        {"older time", R"({"schema":21,"updated_ms":999,"png_b64":")" + png + "\"}"},
        {"newer time", R"({"schema":21,"updated_ms":1001,"png_b64":")" + png + "\"}"},
        {"empty picture", R"({"schema":21,"updated_ms":1000,"png_b64":""})"},
        {"picture not base64", R"({"schema":21,"updated_ms":1000,"png_b64":"*not*"})"},
        {"picture a number", R"({"schema":21,"updated_ms":1000,"png_b64":5})"},
        {"not an object", "[1,2]"},
        {"not JSON", "\xff\xfe{"},
    };
    for (const auto& c : cases) {
        NoteThumbnailService fresh;
        fresh.setVault(vault.bind());
        int drawn = 0;
        fresh.setRenderer([&drawn](std::shared_ptr<NoteEntry>) -> QCoro::Task<std::optional<QByteArray>> {
            ++drawn;
            co_return QByteArray("new");
        });
        vault.blobs.insert(key("n"), c.blob);
        EXPECT_EQ(runSync(fresh.getThumbnail(note(QStringLiteral("n")))), QByteArray("new")) << c.name;
        EXPECT_EQ(drawn, 1) << c.name;
        EXPECT_EQ(NoteThumbnailService::decodeBlob(vault.blobs.value(key("n")), 1000), QByteArray("new")) << c.name;
    }
    // A whole-number time written as a real still counts by its integer part.
    EXPECT_EQ(NoteThumbnailService::decodeBlob(R"({"schema":21.0,"updated_ms":1000.7,"png_b64":")" + png + "\"}", 1000),
              QByteArray("old"));
}

TEST_F(ThumbnailServiceTest, ANoteWithItsOwnPasswordGetsNothingAndTouchesNoLevel) {
    auto secret = note(QStringLiteral("s"));
    secret->meta().hasNp = true;
    vault.blobs.insert(key("s"), NoteThumbnailService::encodeBlob(1000, "leaked"));
    EXPECT_EQ(get(secret), std::nullopt);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(vault.reads, 0);
    EXPECT_EQ(vault.writes, 0);
    EXPECT_FALSE(service.holdsInMemory(QStringLiteral("s")));
}

TEST_F(ThumbnailServiceTest, AFailedBlobWriteStillGivesThePictureAndKeepsItInMemory) {
    vault.locked = true;
    auto a = note(QStringLiteral("a"));
    EXPECT_EQ(get(a), QByteArray("PNG of a v1"));
    EXPECT_EQ(vault.writes, 1);
    EXPECT_TRUE(vault.blobs.isEmpty());
    EXPECT_EQ(get(a), QByteArray("PNG of a v1"));
    EXPECT_EQ(renders, 1);
}

TEST_F(ThumbnailServiceTest, NothingDrawnIsNotCachedAndTheNextRequestTriesAgain) {
    renderNothing = true;
    auto a = note(QStringLiteral("a"));
    EXPECT_EQ(get(a), std::nullopt);
    EXPECT_EQ(vault.writes, 0);
    EXPECT_FALSE(service.holdsInMemory(QStringLiteral("a")));
    renderNothing = false;
    EXPECT_EQ(get(a), QByteArray("PNG of a v1"));
    EXPECT_EQ(renders, 2);
}

TEST_F(ThumbnailServiceTest, RequestsAtOnceShareOneRender) {
    hold = std::make_shared<QPromise<void>>();
    hold->start();
    auto a = note(QStringLiteral("a"));
    QCoro::Task<std::optional<QByteArray>> first = service.getThumbnail(a);
    QCoro::Task<std::optional<QByteArray>> second = service.getThumbnail(a);
    // Asked after an edit while the older render runs: that render's picture.
    auto edited = note(QStringLiteral("a"), 5000);
    QCoro::Task<std::optional<QByteArray>> third = service.getThumbnail(edited);
    hold->finish();
    hold.reset();
    EXPECT_EQ(runSync(std::move(first)), QByteArray("PNG of a v1"));
    EXPECT_EQ(runSync(std::move(second)), QByteArray("PNG of a v1"));
    EXPECT_EQ(runSync(std::move(third)), QByteArray("PNG of a v1"));
    EXPECT_EQ(renders, 1);
    // Once it is done the edited note's time misses memory and renders again.
    version = 2;
    EXPECT_EQ(get(edited), QByteArray("PNG of a v2"));
    EXPECT_EQ(renders, 2);
}

TEST_F(ThumbnailServiceTest, TheLeastRecentlyUsedOfEightyGoesAndAHitMakesItsEntryTheNewest) {
    for (int i = 0; i < NoteThumbnailService::kCapacity; ++i) get(note(QStringLiteral("n%1").arg(i)));
    ASSERT_EQ(service.memoryCount(), 80);
    get(note(QStringLiteral("n0")));  // a hit: n0 is now the newest
    EXPECT_EQ(service.memoryOrder().last(), QStringLiteral("n0"));
    get(note(QStringLiteral("n80")));
    EXPECT_EQ(service.memoryCount(), 80);
    EXPECT_TRUE(service.holdsInMemory(QStringLiteral("n0")));
    EXPECT_FALSE(service.holdsInMemory(QStringLiteral("n1")));
    EXPECT_EQ(service.memoryOrder().first(), QStringLiteral("n2"));
}

// Locking or opening another vault goes through the file service, which
// empties memory; a render that was under way then stores nothing.
TEST_F(ThumbnailServiceTest, ALockOrAnotherVaultEmptiesMemoryAndARenderUnderWayStoresNothing) {
    NoteThumbnailService::setInstanceForTests(&service);
    get(note(QStringLiteral("a")));
    ASSERT_TRUE(service.holdsInMemory(QStringLiteral("a")));
    FileService::instance().injectRepo(nullptr);
    EXPECT_EQ(service.memoryCount(), 0);

    hold = std::make_shared<QPromise<void>>();
    hold->start();
    vault.blobs.clear();
    QCoro::Task<std::optional<QByteArray>> pending = service.getThumbnail(note(QStringLiteral("b")));
    FileService::instance().injectRepo(nullptr);
    hold->finish();
    EXPECT_EQ(runSync(std::move(pending)), QByteArray("PNG of b v1")) << "the caller still gets its picture";
    EXPECT_FALSE(service.holdsInMemory(QStringLiteral("b")));
    EXPECT_FALSE(vault.blobs.contains(key("b")));
    NoteThumbnailService::setInstanceForTests(nullptr);
}

// A note password set while the note was drawn: its picture is not stored,
// and a forgotten note loses both levels.
TEST_F(ThumbnailServiceTest, APasswordSetDuringARenderOrAForgottenNoteLeavesNoPictureBehind) {
    hold = std::make_shared<QPromise<void>>();
    hold->start();
    QCoro::Task<std::optional<QByteArray>> pending = service.getThumbnail(note(QStringLiteral("p")));
    vault.protectedNotes.insert(QStringLiteral("p"));
    hold->finish();
    hold.reset();
    runSync(std::move(pending));
    EXPECT_FALSE(service.holdsInMemory(QStringLiteral("p")));
    EXPECT_FALSE(vault.blobs.contains(key("p")));

    get(note(QStringLiteral("f")));
    ASSERT_TRUE(vault.blobs.contains(key("f")));
    runSync(service.forgetNote(QStringLiteral("f")));
    EXPECT_FALSE(service.holdsInMemory(QStringLiteral("f")));
    EXPECT_FALSE(vault.blobs.contains(key("f")));
}

}  // namespace tessik::detail_note_thumbnail_service_test
