#include "core/decoration/sticker_pack_registry.h"

#include "support/json_text.h"
#include "support/qt_printers.h"
#include "utils/bilingual.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace sticker_pack_registry_test {

QStringList ids(const QList<StickerPack>& packs) {
    QStringList out;
    for (const StickerPack& p : packs) out << p.id;
    return out;
}

QList<StickerPack> registryPacks() { return StickerPackRegistry::instance().allPacks(); }

TEST(StickerPackOrder, ScoresPutRecentHitsBeforeFavouritesBeforeDefaultWeightsAndTheLibraryLast) {
    const QString dude = QStringLiteral("builtin.dude"), stickers = QStringLiteral("builtin.stickers"),
                  stamps = QStringLiteral("builtin.stamps"), tape = QStringLiteral("builtin.tape"),
                  notes = QStringLiteral("builtin.stickyNotes"), library = QStringLiteral("user.library");
    struct Case {
        const char* name;
        QStringList favourites, recent, order;
    } cases[] = {
        {"nothing used, no favourites", {}, {}, {dude, stickers, stamps, tape, notes, library}},
        {"one stamp used", {}, {"stamp-done"}, {stamps, dude, stickers, tape, notes, library}},
        {"two stickers used, stamps favourite", {stamps}, {"sticker-heart", "sticker-star"}, {stickers, stamps, dude, tape, notes, library}},
        {"a favourite never passes one hit", {notes}, {"tape-blue-solid"}, {tape, notes, dude, stickers, stamps, library}},
        {"a library id counts for no pack", {library}, {"user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10"},
         {dude, stickers, stamps, tape, notes, library}},
        {"hits in two packs", {}, {"sticker-heart", "stamp-done"}, {stickers, stamps, dude, tape, notes, library}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(StickerPackRegistry::orderedByScore(registryPacks(), c.favourites, c.recent)), c.order);
    }
    // Equal scores keep the order they came in.
    const QList<StickerPack> equal{{"b", {}, {}, {}}, {"a", {}, {}, {}}, {"c", {}, {}, {}}};
    EXPECT_EQ(ids(StickerPackRegistry::orderedByScore(equal, {}, {})), (QStringList{"b", "a", "c"}));
    EXPECT_EQ(StickerPackRegistry::packScore(registryPacks().at(1), {}, {"stamp-done"}), 130);
    EXPECT_EQ(StickerPackRegistry::packScore(registryPacks().last(), {library}, {"user-x"}), -1);
    // An id listed twice counts once.
    EXPECT_EQ(StickerPackRegistry::packScore(registryPacks().at(0), {}, {"sticker-heart", "stamp-done", "sticker-heart"}), 140);
}

TEST(StickerPackOrder, FavouritesComeFirstInTheirOrderAndUnknownIdsAreIgnored) {
    EXPECT_EQ(ids(StickerPackRegistry::orderedByFavorites({"builtin.tape", "nope", "builtin.stickers"})),
              (QStringList{"builtin.tape", "builtin.stickers", "builtin.stamps", "builtin.stickyNotes", "builtin.dude", "user.library"}));
    // A favourite listed twice takes its last place.
    EXPECT_EQ(ids(StickerPackRegistry::orderedByFavorites({"builtin.dude", "builtin.tape", "builtin.dude"})).mid(0, 2),
              (QStringList{"builtin.tape", "builtin.dude"}));
}

TEST(StickerCatalogue, EntriesAreFoundByIdInEveryLanguageButNeverALibraryItem) {
    const StickerPackRegistry& r = StickerPackRegistry::instance();
    for (const bool chinese : {false, true}) {
        setInterfaceChinese(chinese);
        ASSERT_TRUE(r.findSpecByResourceId("stamp-cn-yin"));
        EXPECT_EQ(*r.findSpecByResourceId("stamp-cn-yin")->packId, "builtin.stamps");
    }
    setInterfaceChinese(false);
    EXPECT_FALSE(r.findSpecByResourceId("user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10"));
    EXPECT_FALSE(r.findSpecByResourceId("placeholder-sun"));
    EXPECT_EQ(registryPacks().at(1).items.size(), 15);
    EXPECT_EQ(registryPacks().at(4).items.size(), 12);
    EXPECT_TRUE(registryPacks().last().items.isEmpty());
    // Names follow the interface language when they are shown.
    EXPECT_EQ(registryPacks().at(2).name(), "Tape");
    setInterfaceChinese(true);
    EXPECT_EQ(registryPacks().at(2).name(), "胶带");
    EXPECT_EQ(registryPacks().at(4).name(), "墨墨");
    setInterfaceChinese(false);
}

TEST(StickerCatalogue, IconsAndAssetPathsByResourceId) {
    const StickerPackRegistry& r = StickerPackRegistry::instance();
    const struct {
        const char* id;
        std::optional<QString> icon;
    } icons[] = {{"tape-yellow-solid", std::nullopt}, {"placeholder-sun", QStringLiteral("wb_sunny")},
                 {"stamp-info", QStringLiteral("info")}, {"stamp-cn-yue", std::nullopt},
                 {"ink-cat-angel", std::nullopt},       {"sticky-note-blue", QStringLiteral("sticky_note_2_outlined")},
                 {"no-such-thing", std::nullopt}};
    for (const auto& c : icons) EXPECT_EQ(r.iconForResourceId(c.id), c.icon) << c.id;
    EXPECT_EQ(sticker_packs::assetPathForStickerResourceId("ink-cat-angel"), "assets/decorations/dude/ink-cat-angel.tesdeco");
    EXPECT_FALSE(sticker_packs::assetPathForStickerResourceId("sticker-heart"));
    // Every asset entry ships an image that decodes.
    for (const StickerSpec& s : registryPacks().at(4).items) {
        QFile f(sticker_packs::assetFilePath(*sticker_packs::assetPathForStickerResourceId(s.resourceId)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(s.resourceId);
        EXPECT_TRUE(f.read(8).startsWith("\x89PNG")) << qPrintable(s.resourceId);
    }
}

TEST(StickerCatalogue, ADecorationMadeFromAnEntryCarriesItsExtrasPackAndStickyColours) {
    const StickerPackRegistry& r = StickerPackRegistry::instance();
    const struct {
        const char* id;
        DecorationKind kind;
        const char* extras;
    } cases[] = {
        {"sticky-note-pink", DecorationKind::stickyNote,
         R"({"pack_id":"builtin.stickyNotes","bg_color":"#F8BBD0","text_color":"#212121","text":""})"},
        {"tape-blue-stripe", DecorationKind::sticker, R"({"render":"tape","tape_color":"#90CAF9","tape_pattern":"stripe","pack_id":"builtin.tape"})"},
        {"ink-cat-happy", DecorationKind::sticker, R"({"render":"asset","pack_id":"builtin.dude"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Decoration d = buildDecorationFromSpec(*r.findSpecByResourceId(c.id));
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_TRUE(d.id.isEmpty());
        EXPECT_EQ(d.anchor.rel, AnchorRelation::free);
        EXPECT_EQ(d.transform, DecorationTransform::make());
        ASSERT_TRUE(d.extras);
        EXPECT_EQ(jsonText(*d.extras), jsonText(*json::parse(QByteArray(c.extras))));
    }
    const StickerSpec library{QStringLiteral("user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10"), std::nullopt, StickerCategory::basic,
                              std::nullopt, QStringLiteral("user.library")};
    EXPECT_EQ(jsonText(*buildDecorationFromSpec(library).extras), R"({"pack_id":"user.library"})");
    // A placeholder has neither extras nor pack.
    EXPECT_FALSE(buildDecorationFromSpec(sticker_packs::placeholderSpecs().at(7)).extras);
    const Decoration preview = previewDecorationFromSpec(*r.findSpecByResourceId("sticker-heart"));
    EXPECT_EQ(preview.id, "preview-sticker-heart");
    EXPECT_EQ(jsonText(*preview.extras), R"({"tint_color":"#E53935"})");
}

}  // namespace sticker_pack_registry_test
