#include "services/attachment_reference_collector/attachment_reference_collector.h"
#include "services/enc_store/attachment_fixture.h"
#include "services/file_service/file_service.h"

using namespace vault_test;

namespace {

const QString kNote = QStringLiteral("note-1");
const QString kLocked = QStringLiteral("locked-note");

}  // namespace

class FileServiceTest : public OpenVaultTest {
protected:
    void SetUp() override {
        OpenVaultTest::SetUp();
        service = std::make_unique<FileService>(cache);
        service->injectRepo(repo);
        addNote(kNote);
        addNote(kLocked, QStringLiteral("np-secret"));
        save(kNote, QStringLiteral("photo.png"), "photo bytes");
        save(kNote, QStringLiteral("img 1.png"), "image one");
        save(kLocked, QStringLiteral("hidden.png"), "hidden bytes");
    }

    std::optional<QByteArray> resolve(const QString& note, const QString& id) {
        std::optional<file_service::ResolvedResource> r = runSync(service->resolveResource(note, id));
        if (!r) return std::nullopt;
        return r->bytes;
    }

    ImageLruCache cache;
    std::unique_ptr<FileService> service;
};

TEST_F(FileServiceTest, ReferencesResolveInsideTheirNoteOnly) {
    // What a document may hold, turned into a resource id as its readers do.
    auto idOf = [](const QString& ref) { return attachmentIdFromUrl(ref).value_or(ref); };
    struct Case {
        const char* ref;
        const char* bytes;  // expected bytes, or nullptr
        const char* code;   // expected failure code, or nullptr
    };
    const Case cases[] = {
        {"photo.png", "photo bytes", nullptr},
        {"att://photo.png", "photo bytes", nullptr},
        {"attachment://photo.png?w=200", "photo bytes", nullptr},
        {"att://img%201.png?w=300", "image one", nullptr},
        {"img 1.png", "image one", nullptr},
        // Only the last component names the file, and only in this note.
        {"elsewhere/photo.png", "photo bytes", nullptr},
        {"att://..%2F..%2F..%2Fmk.json", nullptr, "attachment_not_found"},
        {"../locked-note/hidden.png", nullptr, "attachment_not_found"},
        {"missing.png", nullptr, "attachment_not_found"},
        {"..", nullptr, "unsafe_name"},
        {"att://%2E%2E", nullptr, "unsafe_name"},
        {"a\\..\\b", nullptr, "unsafe_name"},
        {"dir/", nullptr, "unsafe_name"},
        {"", nullptr, "unsafe_name"},
    };
    for (const Case& c : cases) {
        const QString id = idOf(QString::fromUtf8(c.ref));
        if (c.bytes) {
            EXPECT_EQ(resolve(kNote, id), QByteArray(c.bytes)) << c.ref;
        } else {
            const AppError e = expectAppError([&] { resolve(kNote, id); });
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.ref;
        }
    }
    EXPECT_EQ(json::parse(read(QStringLiteral("mk.json"))).value()["iter"], kTestIterations);
    EXPECT_EQ(expectAppError([&] { resolve(QStringLiteral("no-such-note"), QStringLiteral("photo.png")); }).code(),
              enc_errors::kRecordMissing);
}

TEST_F(FileServiceTest, ResolvedBytesAreServedFromTheImageCache) {
    EXPECT_EQ(resolve(kNote, QStringLiteral("photo.png")), QByteArray("photo bytes"));
    EXPECT_TRUE(cache.contains(ImageLruCache::cacheKey(kNote, QStringLiteral("photo.png"))));
    QFile::remove(path(attRel(kNote, QStringLiteral("photo.png"))));
    EXPECT_EQ(resolve(kNote, QStringLiteral("photo.png")), QByteArray("photo bytes")) << "not decrypted again";
}

TEST_F(FileServiceTest, ANoteWithAPasswordResolvesOnlyWhileItsPasswordIsCached) {
    cache.put(ImageLruCache::cacheKey(kLocked, QStringLiteral("hidden.png")), "left from before");
    EXPECT_EQ(resolve(kLocked, QStringLiteral("hidden.png")), std::nullopt);
    EXPECT_FALSE(cache.contains(ImageLruCache::cacheKey(kLocked, QStringLiteral("hidden.png"))));
    const AppError dropped = expectAppError([&] {
        runSync(service->resolveResourceOrThrow(kLocked, QStringLiteral("hidden.png"), QStringLiteral("imageResolve")));
    });
    EXPECT_EQ(dropped.en(),
              QStringLiteral("resolveResource dropped: noteId=locked-note resourceId=hidden.png action=imageResolve"));

    service->cacheNpPassword(kLocked, QStringLiteral("wrong"));
    EXPECT_EQ(expectAppError([&] { resolve(kLocked, QStringLiteral("hidden.png")); }).code(), enc_errors::kNpBadPassword);
    EXPECT_FALSE(cache.contains(ImageLruCache::cacheKey(kLocked, QStringLiteral("hidden.png"))));

    service->cacheNpPassword(kLocked, QStringLiteral("np-secret"));
    EXPECT_EQ(resolve(kLocked, QStringLiteral("hidden.png")), QByteArray("hidden bytes"));
    EXPECT_EQ(runSync(service->resolveResourceOrThrow(kLocked, QStringLiteral("hidden.png"))).bytes,
              QByteArray("hidden bytes"));
    EXPECT_TRUE(runSync(service->hasNotePassword(kLocked)));
    EXPECT_FALSE(runSync(service->hasNotePassword(kNote)));

    service->clearSessionCache(kLocked);
    EXPECT_EQ(service->getCachedNpPassword(kLocked), std::nullopt);
    EXPECT_EQ(resolve(kLocked, QStringLiteral("hidden.png")), std::nullopt);

    service->cacheNpPassword(kLocked, QStringLiteral("np-secret"));
    service->injectRepo(repo);
    EXPECT_EQ(service->getCachedNpPassword(kLocked), std::nullopt) << "a repository handed over forgets passwords";
}

TEST_F(FileServiceTest, InitOpensTheVaultThroughItsOwnWriterAndForgetsAFailedRepository) {
    FileService fresh(cache);
    const AppError none = expectAppError([&] { fresh.repo(); });
    EXPECT_EQ(none.en(), QStringLiteral("FileService not initialized"));
    EXPECT_EQ(expectAppError([&] { runSync(fresh.resolveResource(kNote, QStringLiteral("photo.png"))); }).en(),
              QStringLiteral("FileService not initialized"));

    fresh.cacheNpPassword(kLocked, QStringLiteral("np-secret"));
    answerNext(QStringLiteral("wrong"));
    const AppError refused = expectAppError([&] { runSync(fresh.init(root, prompt.fn(), options())); });
    EXPECT_EQ(refused.en(), QStringLiteral("Password incorrect or cancelled"));
    EXPECT_FALSE(fresh.hasRepo());

    answerNext(QStringLiteral("pw"));
    runSync(fresh.init(root, prompt.fn(), options()));
    ASSERT_TRUE(fresh.hasRepo());
    EXPECT_EQ(fresh.getCachedNpPassword(kLocked), QStringLiteral("np-secret")) << "init keeps cached passwords";
    EXPECT_EQ(runSync(fresh.resolveResource(kLocked, QStringLiteral("hidden.png")))->bytes, QByteArray("hidden bytes"));

    // Writes of one path through the service land in call order.
    const QString target = path(QStringLiteral("scratch/out.txt"));
    auto three = [&]() -> QCoro::Task<void> {
        auto a = fresh.writeAtomic(target, "one");
        auto b = fresh.writeAtomic(target, "two");
        auto c = fresh.writeAtomic(target, "three");
        co_await std::move(a);
        co_await std::move(b);
        co_await std::move(c);
    };
    runSync(three());
    EXPECT_EQ(read(QStringLiteral("scratch/out.txt")), QByteArray("three"));
}

TEST_F(FileServiceTest, SubWindowsReadAttachmentsThroughTheMainWindow) {
    auto [mainEnd, subEnd] = InProcessWindowChannel::makePair();
    service->serveWindowRequests(*mainEnd);

    EXPECT_EQ(runSync(FileService::readAttachmentThroughMainWindow(*subEnd, kNote, QStringLiteral("photo.png"))),
              QByteArray("photo bytes"));
    // Any failure is an empty answer: a locked note without a cached
    // password, a missing file, an unsafe name.
    for (const auto& [note, id] : {std::pair{kLocked, QStringLiteral("hidden.png")},
                                   std::pair{kNote, QStringLiteral("missing.png")},
                                   std::pair{kNote, QStringLiteral("..")}}) {
        EXPECT_EQ(runSync(FileService::readAttachmentThroughMainWindow(*subEnd, note, id)), std::nullopt) << qPrintable(id);
    }
    service->cacheNpPassword(kLocked, QStringLiteral("np-secret"));
    EXPECT_EQ(runSync(FileService::readAttachmentThroughMainWindow(*subEnd, kLocked, QStringLiteral("hidden.png"))),
              QByteArray("hidden bytes"));
    EXPECT_EQ(mainEnd->answeredCalls(), 5);

    // Nobody answers the other direction.
    EXPECT_EQ(runSync(FileService::readAttachmentThroughMainWindow(*mainEnd, kNote, QStringLiteral("photo.png"))),
              std::nullopt);
}
