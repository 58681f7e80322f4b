#include "core/decoration/decoration_materializer.h"

#include "foundation/crypto/crypto_core.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "utils/errors.h"

#include <QtCore/QHash>

#include <gtest/gtest.h>

namespace decoration_materializer_test {

const QString kId = QStringLiteral("user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10");

struct FakeStores {
    QHash<QString, QByteArray> library;
    QHash<QString, QByteArray> vault;
    QSet<QString> unreadable;
    int writes = 0;
    bool failWrites = false;
    bool heal = false;
    bool healFails = false;
    int healChecks = 0;
    MaterializerPorts ports() {
        MaterializerPorts p;
        p.librarySha = [this](QString id) -> QCoro::Task<std::optional<QString>> {
            if (!library.contains(id)) co_return std::nullopt;
            co_return crypto_core::sha256Hex(library.value(id));
        };
        p.libraryBytes = [this](QString id) -> QCoro::Task<std::optional<QByteArray>> {
            if (!library.contains(id)) co_return std::nullopt;
            co_return library.value(id);
        };
        p.writeBlob = [this](QString sha, QByteArray bytes) -> QCoro::Task<void> {
            if (failWrites) throw IoError(QStringLiteral("the vault is locked"));
            ++writes;
            vault.insert(sha, bytes);
            unreadable.remove(sha);
            co_return;
        };
        p.readBlob = [this](QString sha) -> QCoro::Task<std::optional<QByteArray>> {
            if (unreadable.contains(sha) || !vault.contains(sha)) co_return std::nullopt;
            co_return vault.value(sha);
        };
        p.healPending = [this]() -> QCoro::Task<bool> {
            ++healChecks;
            if (healFails) throw IoError(QStringLiteral("the marker cannot be read"));
            co_return heal;
        };
        return p;
    }
};

Decoration sticker(const QString& id, std::optional<Json> extras) {
    Decoration d;
    d.id = QStringLiteral("d-") + id.left(8);
    d.resourceId = id;
    d.extras = std::move(extras);
    return d;
}

TEST(DecorationMaterializer, UserStickersGetTheirPictureCopiedAndTheirHashRecorded) {
    FakeStores s;
    s.library.insert(kId, "picture bytes");
    const QString hash = crypto_core::sha256Hex("picture bytes");
    const QList<Decoration> list{sticker("stamp-done", Json{{"render", "stamp"}}), sticker(kId, std::nullopt),
                                 sticker(kId, Json{{"pack_id", "user.library"}, {"sha256", json::toStd(hash.toUpper())}})};
    const MaterializeResult r = runSync(DecorationMaterializer::materializeInsertedUserStickers(list, true, false, s.ports()));
    EXPECT_TRUE(r.changed);
    ASSERT_EQ(r.decorations.size(), 3);
    EXPECT_EQ(r.decorations[0], list[0]);
    EXPECT_EQ(jsonText(*r.decorations[1].extras), "{\"sha256\":\"" + hash.toStdString() + "\"}");
    // An upper-case hash is no hash: copied again, recorded in lower case, other extras kept.
    EXPECT_EQ(*r.decorations[2].extraText("sha256"), hash);
    EXPECT_EQ(*r.decorations[2].extraText("pack_id"), "user.library");
    EXPECT_EQ(r.decorations[2].id, list[2].id);
    EXPECT_EQ(s.vault.value(hash), "picture bytes");

    // Switched off, or nothing of the user's: the same list, untouched.
    EXPECT_FALSE(runSync(DecorationMaterializer::materializeInsertedUserStickers(list, false, false, s.ports())).changed);
    const QList<Decoration> builtIn{list[0]};
    EXPECT_EQ(runSync(DecorationMaterializer::materializeInsertedUserStickers(builtIn, true, false, s.ports())).decorations, builtIn);
}

TEST(DecorationMaterializer, AReadableCopyIsLeftAndAnUnreadableOneIsWrittenAgainWithoutAChange) {
    FakeStores s;
    s.library.insert(kId, "picture bytes");
    const QString hash = crypto_core::sha256Hex("picture bytes");
    s.vault.insert(hash, "picture bytes");
    const QList<Decoration> list{sticker(kId, Json{{"sha256", json::toStd(hash)}})};
    MaterializeResult r = runSync(DecorationMaterializer::materializeInsertedUserStickers(list, true, true, s.ports()));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(s.writes, 0);
    s.unreadable.insert(hash);
    r = runSync(DecorationMaterializer::materializeInsertedUserStickers(list, true, true, s.ports()));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(s.writes, 1);
    // Neither in the library nor readable: the old hash stays.
    s.library.clear();
    s.unreadable.insert(hash);
    r = runSync(DecorationMaterializer::materializeInsertedUserStickers(list, true, true, s.ports()));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.decorations, list);
}

TEST(DecorationMaterializer, AFailedCopyLeavesThatStickerAndTheBackfillOnlyFillsMissingHashes) {
    FakeStores s;
    s.library.insert(kId, "picture bytes");
    s.failWrites = true;
    const QList<Decoration> list{sticker(kId, std::nullopt)};
    MaterializeResult r = runSync(DecorationMaterializer::materializeInsertedUserStickers(list, true, false, s.ports()));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.decorations, list);
    s.failWrites = false;
    r = runSync(DecorationMaterializer::lazyBackfill(list, true, s.ports()));
    EXPECT_TRUE(r.changed);
    const QList<Decoration> filled = r.decorations;
    r = runSync(DecorationMaterializer::lazyBackfill(filled, true, s.ports()));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(s.writes, 1);
    EXPECT_EQ(DecorationMaterializer::redact(kId), QStringLiteral("user-3f2…(41)"));
    EXPECT_EQ(DecorationMaterializer::redact("user-short"), "user-short");
    EXPECT_EQ(DecorationMaterializer::redactError(QString(130, 'x')), QString(120, 'x') + QStringLiteral("…"));
}

TEST(DecorationMaterializer, TheBackfillRewritesUnreadableCopiesOnlyWhileTheHealMarkerStands) {
    FakeStores s;
    s.library.insert(kId, "picture bytes");
    const QString hash = crypto_core::sha256Hex("picture bytes");
    const QList<Decoration> list{sticker(kId, Json{{"sha256", json::toStd(hash)}})};
    // The copy is unreadable (a key change), but without the marker nothing is read or written.
    s.vault.insert(hash, "picture bytes");
    s.unreadable.insert(hash);
    MaterializeResult r = runSync(DecorationMaterializer::lazyBackfill(list, true, s.ports()));
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(s.writes, 0);
    // A marker that cannot be read counts as none, and the backfill still answers.
    s.healFails = true;
    r = runSync(DecorationMaterializer::lazyBackfill(list, true, s.ports()));
    EXPECT_EQ(r.decorations, list);
    EXPECT_EQ(s.writes, 0);
    s.healFails = false;
    s.heal = true;
    r = runSync(DecorationMaterializer::lazyBackfill(list, true, s.ports()));
    EXPECT_FALSE(r.changed);  // the same bytes under the same name
    EXPECT_EQ(s.writes, 1);
    EXPECT_FALSE(s.unreadable.contains(hash));
    // Readable now: the marker alone writes nothing more.
    r = runSync(DecorationMaterializer::lazyBackfill(list, true, s.ports()));
    EXPECT_EQ(s.writes, 1);
    // Switched off: not even the marker is looked at.
    const int checks = s.healChecks;
    EXPECT_EQ(runSync(DecorationMaterializer::lazyBackfill(list, false, s.ports())).decorations, list);
    EXPECT_EQ(s.healChecks, checks);
}

}  // namespace decoration_materializer_test
