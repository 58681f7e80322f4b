// Where the selection toolbar and its panels go, which buttons a decoration
// gets, and the colour texts every decoration colour goes through.
#include "widgets/decorations/decoration_toolbar_logic.h"

#include <gtest/gtest.h>

namespace decoration_toolbar_logic_test {

TEST(DecorationColorText, ReadsSixAndEightDigitsOnlyAndWritesUpperCaseRgb) {
    using decoration_color::colorFromHex;
    EXPECT_EQ(colorFromHex(QStringLiteral("#ffeb3b")), QColor(0xFF, 0xEB, 0x3B));
    const std::optional<QColor> translucent = colorFromHex(QStringLiteral("80FFEB3B"));
    ASSERT_TRUE(translucent);
    EXPECT_EQ(translucent->alpha(), 128);
    EXPECT_EQ(translucent->rgb(), QColor(0xFF, 0xEB, 0x3B).rgb());
    EXPECT_EQ(colorFromHex(QStringLiteral("  #123456 ")), QColor(0x12, 0x34, 0x56));
    for (const char* bad : {"#FFF", "#12345", "#GGGGGG", "", "#1234567"}) {
        EXPECT_FALSE(colorFromHex(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_FALSE(colorFromHex(std::nullopt));
    EXPECT_EQ(decoration_color::argbToHex(0xFF00BCD4), QStringLiteral("#00BCD4"));
    EXPECT_EQ(decoration_color::argbToHex(1), QStringLiteral("#000001"));
    ASSERT_EQ(decoration_color::palette().size(), 24);
    EXPECT_EQ(decoration_color::argbToHex(decoration_color::palette().at(9).rgba()), QStringLiteral("#FFEB3B"));
}

TEST(DecorationToolbarPlacement, TheBarGoesAboveFromNinetyFourAndPanelsBesideWhereThereIsRoom) {
    const QSizeF bounds(1000, 800);
    EXPECT_EQ(decorationToolbarBarPos(QRectF(400, 94, 36, 36), bounds), QPointF(238, 8));
    EXPECT_EQ(decorationToolbarBarPos(QRectF(400, 200, 36, 36), bounds), QPointF(238, 114));
    EXPECT_EQ(decorationToolbarBarPos(QRectF(400, 93, 36, 36), bounds), QPointF(238, 143)) << "14 below";
    EXPECT_EQ(decorationToolbarBarPos(QRectF(300, 300, 36, 36), QSizeF(370, 800)).x(), 8) << "narrow bounds pin it";

    const QSizeF panel(240, 244);
    // Room on the right: beside it, centred on it.
    EXPECT_EQ(decorationToolbarPanelPos(QRectF(300, 300, 40, 40), bounds, panel), QPointF(350, 198));
    // Near the right edge with room on the left: R.left − 10 − w.
    EXPECT_EQ(decorationToolbarPanelPos(QRectF(900, 300, 40, 40), bounds, panel).x(), 900 - 10 - 240);
    // Equal room on both sides: right.
    EXPECT_EQ(decorationToolbarPanelPos(QRectF(480, 300, 40, 40), bounds, panel).x(), 530);
    // Room on neither side: by the bar, centred under or over it.
    const QSizeF small(500, 800);
    // The bar at (70, 214); above it would leave the top, so below it.
    EXPECT_EQ(decorationToolbarPanelPos(QRectF(230, 300, 40, 40), small, panel), QPointF(130, 266));
    // A selection near the top: the bar below it, the panel below the bar.
    EXPECT_EQ(decorationToolbarPanelPos(QRectF(230, 40, 40, 40), small, panel), QPointF(130, 94 + 52));
}

TEST(DecorationToolbarButtons, EachKindGetsItsButtons) {
    struct Case {
        const char* name;
        DecorationKind kind;
        const char* resource;
        const char* extras;
        bool edit, colour, filter, stamp;
        DecorationColorPurpose purpose;
    };
    const Case cases[] = {
        {"sticky note", DecorationKind::stickyNote, "sticky-note-blue", "{}", true, true, false, false, DecorationColorPurpose::stickyBg},
        {"stamp", DecorationKind::sticker, "stamp-done", R"({"render":"stamp"})", true, true, false, true, DecorationColorPurpose::stickerTint},
        {"user sticker", DecorationKind::sticker, "user-123e4567-e89b-12d3-a456-426614174000", "{}", true, false, true, false,
         DecorationColorPurpose::stickerTint},
        {"asset picture", DecorationKind::sticker, "ink-cat-1", R"({"render":"asset"})", false, true, true, false,
         DecorationColorPurpose::stickerTint},
        {"tape", DecorationKind::tape, "tape-pink-solid", R"({"render":"tape"})", false, true, false, false, DecorationColorPurpose::stickerTint},
    };
    for (const Case& c : cases) {
        Decoration d;
        d.kind = c.kind;
        d.resourceId = QString::fromLatin1(c.resource);
        d.extras = *json::parse(QByteArray(c.extras));
        const DecorationToolbarButtons b = decorationToolbarButtonsFor(d);
        EXPECT_EQ(b.canEdit, c.edit) << c.name;
        EXPECT_EQ(b.showColorButton, c.colour) << c.name;
        EXPECT_EQ(b.colorButtonIsFilter, c.filter) << c.name;
        EXPECT_EQ(b.isStamp, c.stamp) << c.name;
        EXPECT_EQ(b.colorPurpose, c.purpose) << c.name;
        EXPECT_FALSE(b.isAnchored) << "a free anchor floats";
    }
    Decoration unreadable;
    unreadable.kind = DecorationKind::stickyNote;
    unreadable.extras = Json{{"bg_color", "#12345"}};
    EXPECT_EQ(stickyNoteBackground(unreadable), QColor(0xFF, 0xEB, 0x3B)) << "an unreadable paper is yellow";
    EXPECT_EQ(stickyNoteTextColor(unreadable), QColor(0x21, 0x21, 0x21));
}

TEST(DecorationPhotoEdit, TheFrameRescalesTheCardAndEverythingElseOnlyItsKeys) {
    Decoration card;
    card.resourceId = QStringLiteral("user-123e4567-e89b-12d3-a456-426614174000");
    card.extras = Json{{"render", "polaroid"}, {"text", "Bay"}};
    card.transform.scale = 4.0;
    Decoration bare = card;
    bare.extras = Json{{"text", "Bay"}};
    bare.transform.scale = 1.0;

    const PhotoEditResult off = photoEditResult(card, {.frameOn = false});
    EXPECT_FALSE(off.extras.contains("render"));
    ASSERT_TRUE(off.transform);
    EXPECT_DOUBLE_EQ(off.transform->scale, 5.0) << "10.67 held to 5";
    const PhotoEditResult on = photoEditResult(bare, {.frameOn = true});
    EXPECT_EQ(on.extras["render"], "polaroid");
    ASSERT_TRUE(on.transform);
    EXPECT_DOUBLE_EQ(on.transform->scale, 0.375);
    EXPECT_FALSE(photoEditResult(card, {.frameOn = true}).transform) << "the frame it has already";

    const PhotoEditResult words = photoEditResult(card, {.caption = QStringLiteral("Harbour")});
    EXPECT_EQ(words.extras["text"], "Harbour");
    EXPECT_EQ(words.extras["render"], "polaroid");
    EXPECT_FALSE(words.transform) << "a caption alone passes no transform";
    const PhotoEditResult mono = photoEditResult(card, {.filter = QStringLiteral("mono")});
    EXPECT_EQ(mono.extras["photo_filter"], "mono");
    EXPECT_EQ(mono.extras["polaroid_filter"], "mono");
}

}  // namespace decoration_toolbar_logic_test
