// A note holding a decoration of every kind, opened from the library as a
// user would: each is drawn where its anchor puts it, the anchored ones
// scroll with their lines and the floating seal stays in view, in English
// and in Chinese.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>

#include <cmath>

namespace journeys::decoration_layer {

const QString kPassword = QStringLiteral("washi-and-stamps-5");
const QStringList kDecorations = {"heart", "tape", "done", "urgent", "seal", "memo", "photo"};

std::optional<Item> line(const ItemMap& m, int n) {
    const QString text = QStringLiteral("Line %1 of the sticker note").arg(n);
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text == text) return b;
    }
    return std::nullopt;
}

std::optional<Item> decoration(const ItemMap& m, const QString& id) {
    std::optional<Item> d = m.shown(QStringLiteral("decoration_") + id);
    if (!d || d->rect.isEmpty()) return std::nullopt;
    return d;
}

bool allDrawn(const ItemMap& m) {
    for (const QString& id : kDecorations) {
        if (!decoration(m, id)) return false;
    }
    return line(m, 3).has_value();
}

TEST(DecorationLayerJourney, EveryKindIsDrawnAtItsAnchorAndTheAnchoredOnesScrollWithTheText) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Decorated"));
        j.step("a vault with the note of decorations", [&] {
            createVault(*app, QStringLiteral("Decorated"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("decoration_vault_fixture_helper"), folder, kPassword);
        });
        app = &j.start();
        ItemMap before;
        j.step("opened from the library, every decoration shows over its line", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(waitForTitleRow(*app, QStringLiteral("Stickers")));
            app->waitUntil(allDrawn, QStringLiteral("the seven decorations over the note"), 60000);
            // The photo card's picture comes from the vault's copy: once read,
            // the card takes the photo's 4 : 3 (96 × 90.96 at scale 1).
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> card = decoration(m, "photo");
                    return card && std::abs(double(card->rect.height()) / card->rect.width() - 90.96 / 96) < 0.03;
                },
                QStringLiteral("the photo card at its picture's aspect"), 30000);
            before = app->settledMap();
            ASSERT_TRUE(allDrawn(before));
            const Item line3 = *line(before, 3), line5 = *line(before, 5), line8 = *line(before, 8);
            // Anchors measure from the editor's rectangle of a block's first
            // position (its text start, the line's height), the boxes scaled
            // about the base box's centre (a base box is 36 square).
            // The heart hangs after line 3, 330 right and 24 up.
            const QRect heart = decoration(before, "heart")->rect;
            EXPECT_NEAR(heart.center().x(), line3.rect.left() + 330 + 18, 8) << heart.center().x();
            EXPECT_NEAR(heart.center().y(), line3.rect.bottom() - 24 + 18, 8) << heart.center().y();
            // The tape lies before line 5, on its top edge, 250 right.
            const QRect tape = decoration(before, "tape")->rect;
            EXPECT_NEAR(tape.center().y(), line5.rect.top() + 9.9, 8);
            EXPECT_NEAR(tape.left(), line5.rect.left() + 250, 8);
            EXPECT_GT(tape.width(), tape.height() * 4);
            // The turned stamp hangs over line 8's first position, 60 right and 18 up.
            const QRect done = decoration(before, "done")->rect;
            EXPECT_NEAR(done.center().y(), line8.rect.center().y() - 18 + 18, 8);
            EXPECT_NEAR(done.center().x(), line8.rect.left() + 60 + 18, 8);
            // The sticky note is 120 square at scale 0.8 times the text size.
            const QRect memo = decoration(before, "memo")->rect;
            EXPECT_NEAR(memo.width(), memo.height(), 2);
            EXPECT_GT(memo.width(), 80);
            keepScreen(j, QStringLiteral("decorations-en"), 300);
        });
        j.step("the page scrolls: anchored decorations go with their lines, the seal stays", [&] {
            const Item line3 = *line(before, 3);
            const QRect seal = decoration(before, "seal")->rect;
            const QRect heart = decoration(before, "heart")->rect;
            const Item page = app->waitFor(QStringLiteral("paneEditorHost"));
            const QPoint over = page.windowGeometry.topLeft() + page.rect.center();
            j.desktop().xdo({QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y())});
            j.desktop().xdo({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("5")});
            const ItemMap after = app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> l = line(m, 3);
                    const std::optional<Item> h = decoration(m, "heart");
                    return l && h && l->rect.top() < line3.rect.top() - 20 && !m.moving();
                },
                QStringLiteral("line 3 moved up with the heart"), 30000);
            const ItemMap settled = app->settledMap();
            const std::optional<Item> l = line(settled, 3);
            const std::optional<Item> h = decoration(settled, "heart");
            const std::optional<Item> s = decoration(settled, "seal");
            ASSERT_TRUE(l && h && s);
            const int moved = line3.rect.top() - l->rect.top();
            EXPECT_GT(moved, 20);
            EXPECT_NEAR(heart.top() - h->rect.top(), moved, 2);
            EXPECT_EQ(s->rect, seal);
            (void)after;
            keepScreen(j, QStringLiteral("decorations-scrolled-en"), 300);
        });
        j.step("in Chinese the same decorations show", [&] {
            switchToChinese(*app);
            app->waitUntil(allDrawn, QStringLiteral("the decorations after the language switch"), 30000);
            keepScreen(j, QStringLiteral("decorations-zh"), 300);
        });
        j.step("a word typed into the note: the saved note keeps its decorations", [&] {
            const std::optional<Item> l = line(app->settledMap(), 20);
            ASSERT_TRUE(l);
            app->clickAt(*l, QPoint(l->rect.width() - 4, l->rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" edited"));
            waitForVault(folder, kPassword, [](const VaultDump& v) {
                return !v.notes().empty() && VaultDump::blockLines(v.notes().front()).contains(
                                                 QStringLiteral("paragraph: Line 20 of the sticker note edited"));
            }, QStringLiteral("the typed word saved"), 60000);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(folder, kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        QStringList ids;
        for (const Json& d : vault.notes().front()["meta"].value("decorations", Json::array())) ids << json::str(d, "id");
        EXPECT_EQ(ids, kDecorations);
    });
}

}  // namespace journeys::decoration_layer
