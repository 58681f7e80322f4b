#include "core/decoration/decoration_clipboard.h"

#include "platform/clipboard.h"
#include "support/json_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace decoration_clipboard_test {

struct DecorationClipboardTest : ::testing::Test {
    MemoryClipboard* memory = nullptr;
    void SetUp() override {
        auto c = std::make_unique<MemoryClipboard>();
        memory = c.get();
        Clipboard::setInstance(std::move(c));
        DecorationClipboard::instance().forgetForTests();
    }
    void TearDown() override {
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
        DecorationClipboard::instance().forgetForTests();
    }
};

Decoration sample() {
    Decoration d;
    d.id = "deco-1";
    d.kind = DecorationKind::stamp;
    d.resourceId = "stamp-cn-yiyue";
    d.anchor = DecorationAnchor{QStringLiteral("b7"), AnchorRelation::after, 3, 4};
    d.extras = parseJson(R"({"render":"stamp","text":"已阅"})");
    return d;
}

TEST_F(DecorationClipboardTest, CopyPutsSchemeAndCompactJsonAndPastesInProcess) {
    EXPECT_FALSE(DecorationClipboard::instance().tryPaste());
    DecorationClipboard::instance().copy(sample());
    const QString text = memory->text();
    EXPECT_TRUE(text.startsWith("tessik-deco://{\"id\":\"deco-1\""));
    EXPECT_FALSE(text.contains(' '));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_EQ(DecorationClipboard::instance().tryPasteFromSystem(), sample());
    // The in-process copy survives another program taking the clipboard.
    memory->setText("hello");
    EXPECT_EQ(DecorationClipboard::instance().tryPaste(), sample());
    EXPECT_FALSE(DecorationClipboard::instance().tryPasteFromSystem());
}

TEST_F(DecorationClipboardTest, ForeignAndHostileTextIsIgnored) {
    const std::string good = jsonText(sample().toJson());
    const QString cases[] = {
        "",
        "hello",
        "tessik-deco://",
        "tessik-deco://[" + QString::fromStdString(good) + "]",
        "TESSIK-DECO://" + QString::fromStdString(good),
        " tessik-deco://" + QString::fromStdString(good),
        "tessik-deco://{\"id\":\"x\"",
        "tessik-deco://{\"id\":\"x\",\"kind\":\"washi\",\"resource_id\":\"r\",\"anchor\":{\"rel\":\"free\"},\"transform\":{}}",
        "tessik-deco://\"text\"",
        "tessik-deco://" + QString(200000, '['),
    };
    for (const QString& t : cases) {
        memory->setText(t);
        EXPECT_FALSE(DecorationClipboard::instance().tryPasteFromSystem()) << t.left(80).toStdString();
    }
}

TEST_F(DecorationClipboardTest, PastedCopyGetsAFreshIdAndMoves) {
    const Decoration placed = DecorationClipboard::placedPaste(sample(), 1767312000123456);
    EXPECT_EQ(placed.id, "d-1767312000123456");
    EXPECT_EQ(placed.anchor, (DecorationAnchor{QStringLiteral("b7"), AnchorRelation::after, 27, 28}));
    EXPECT_EQ(placed.extras, sample().extras);
    // A hostile user sticker id reads back (the model keeps it) but the
    // painters never turn it into a path: see the visuals' tests.
    memory->setText(R"(tessik-deco://{"id":"x","kind":"sticker","resource_id":"user-../../x","anchor":{"rel":"free"},"transform":{}})");
    const std::optional<Decoration> hostile = DecorationClipboard::instance().tryPasteFromSystem();
    ASSERT_TRUE(hostile);
    EXPECT_FALSE(isWellFormedUserStickerId(hostile->resourceId));
}

}  // namespace decoration_clipboard_test
