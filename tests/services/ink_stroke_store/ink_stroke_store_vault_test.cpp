// The store on a real vault: drawings written as encrypted note attachments
// and read back by a store that starts afresh, as after a restart, with a
// note whose note password is or is not unlocked in this run.
#include "services/ink_stroke_store/ink_stroke_store.h"

#include "models/ink/ink_entity_codec.h"
#include "models/ink/ink_test_values.h"
#include "services/enc_store/attachment_fixture.h"
#include "services/file_service/file_service.h"
#include "support/coro.h"
#include "utils/timer_source.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

using namespace std::chrono_literals;

namespace ink_stroke_store_vault_test {

using namespace ink_test;

class InkStoreOnAVault : public vault_test::OpenVaultTest {
protected:
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();

    void TearDown() override {
        FileService::instance().clearAllSessionCache();
        vault_test::OpenVaultTest::TearDown();
    }

    std::unique_ptr<InkStrokeStore> freshStore() {
        return std::make_unique<InkStrokeStore>(InkStrokeStore::Vault::ofOpenRepository(), timers->clock(), timers);
    }
};

TEST_F(InkStoreOnAVault, ADrawingIsAnEncryptedAttachmentThatAFreshStoreReadsBack) {
    const SecureBytes dek = addNote(QStringLiteral("n1"));
    EXPECT_TRUE(InkStrokeStore::isInkIoAvailable());
    const QList<InkStroke> strokes{stroke(1, {InkPoint(1, 2, 0.5, std::nullopt, std::nullopt, 0), InkPoint(3, 4, 0.75, std::nullopt, std::nullopt, 8000)},
                                          InkTool::pencil, 0, 0xFF333333, 2.0, true),
                                   line(2, 5)};
    const InkEntityList extras{textBox(3, QStringLiteral("手写 notes"), QStringLiteral("Serif"), 700, 1),
                               fill(4, {{0, 0}, {10, 0}, {10, 10}})};

    QString blob;
    {
        auto store = freshStore();
        blob = store->schedule(QStringLiteral("n1"), std::nullopt, strokes, extras);
        EXPECT_TRUE(blob.startsWith(QStringLiteral("res_ink_")));
        // Nothing is written before the debounce runs out.
        EXPECT_FALSE(exists(attRel(QStringLiteral("n1"), blob)));
        runSync(store->flushAll());
    }
    ASSERT_TRUE(exists(attRel(QStringLiteral("n1"), blob)));
    InkEntityList all;
    for (const InkStroke& s : strokes) all.push_back(StrokeEntity::fromStroke(s));
    all.append(extras);
    EXPECT_EQ(openAtt(dek, QStringLiteral("n1"), blob), encodeEntityBlob(all)) << "the file holds the blob, sealed";
    EXPECT_NE(read(attRel(QStringLiteral("n1"), blob)).indexOf("QVINK"), 0);

    auto reopened = freshStore();
    InkLoadResult r = runSync(reopened->load(QStringLiteral("n1"), blob));
    ASSERT_TRUE(std::holds_alternative<InkLoadResultLoaded>(r));
    const auto& l = std::get<InkLoadResultLoaded>(r);
    EXPECT_EQ(l.strokes, strokes);
    EXPECT_TRUE(inkEntitiesEqual(l.extraEntities, extras));

    r = runSync(reopened->load(QStringLiteral("n1"), QStringLiteral("res_ink_missing")));
    ASSERT_TRUE(std::holds_alternative<InkLoadResultError>(r));
    EXPECT_EQ(std::get<InkLoadResultError>(r).message(), "Attachment not found: res_ink_missing");
}

TEST_F(InkStoreOnAVault, ANoteWithANotePasswordIsLockedUntilItsPasswordIsGiven) {
    addNote(QStringLiteral("np"), QStringLiteral("secret"));
    const QList<InkStroke> strokes{line(1), line(2, 9)};
    auto store = freshStore();
    const QString blob = store->schedule(QStringLiteral("np"), std::nullopt, strokes);
    EXPECT_TRUE(std::holds_alternative<InkLoadResultLocked>(runSync(store->load(QStringLiteral("np"), blob))))
        << "locked even while the drawing waits to be written";
    timers->advance(800ms);
    runSync(store->flushAll());
    ASSERT_TRUE(exists(attRel(QStringLiteral("np"), blob)));

    auto reopened = freshStore();
    EXPECT_TRUE(std::holds_alternative<InkLoadResultLocked>(runSync(reopened->load(QStringLiteral("np"), blob))));

    FileService::instance().cacheNpPassword(QStringLiteral("np"), QStringLiteral("wrong"));
    EXPECT_TRUE(std::holds_alternative<InkLoadResultError>(runSync(reopened->load(QStringLiteral("np"), blob))));

    FileService::instance().cacheNpPassword(QStringLiteral("np"), QStringLiteral("secret"));
    InkLoadResult r = runSync(reopened->load(QStringLiteral("np"), blob));
    ASSERT_TRUE(std::holds_alternative<InkLoadResultLoaded>(r));
    EXPECT_EQ(std::get<InkLoadResultLoaded>(r).strokes, strokes);
}

TEST_F(InkStoreOnAVault, ALockedVaultFailsTheWriteAndTheDrawingWaitsForTheNextTry) {
    addNote(QStringLiteral("n1"));
    auto store = freshStore();
    const QString blob = store->schedule(QStringLiteral("n1"), std::nullopt, {line(1)});
    repo->lock();
    EXPECT_THROW(runSync(store->flush(QStringLiteral("n1"), blob)), std::exception);
    EXPECT_TRUE(store->isPending(QStringLiteral("n1"), blob));
    EXPECT_FALSE(exists(attRel(QStringLiteral("n1"), blob)));
}

TEST(InkStoreWithoutAVault, NoInkIoWhileNoVaultIsOpen) { EXPECT_FALSE(InkStrokeStore::isInkIoAvailable()); }

}  // namespace ink_stroke_store_vault_test
