// A code block at the end of a note: Enter writes a new line of code inside
// it, so the Down key on its last line is how the caret leaves it for the
// line below, which the editor makes when the note has none.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::code_block_exit {

const QString kPassword = QStringLiteral("code-exit-2");

std::optional<Item> caretBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus) return b;
    }
    return std::nullopt;
}

TEST(CodeBlockExitJourney, DownOnTheLastLineOfTheLastCodeBlockGoesToALineBelowIt) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note that ends with a code block of two lines", [&] {
            createVault(*app, QStringLiteral("Code"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("intro"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_fenceCode"));
            app->waitGone(QStringLiteral("slashRow_fenceCode"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = caretBlock(m);
                    return c && QString(c->text).remove(QChar(0x200B)).isEmpty();
                },
                QStringLiteral("the caret in the new code block"));
            app->type(QStringLiteral("let x = 1"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = caretBlock(m);
                    return c && c->text == QLatin1String("let x = 1");
                },
                QStringLiteral("the first line typed"));
            // The caret follows a line break in code a frame later.
            app->key(QStringLiteral("Return"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = caretBlock(m);
                    return c && c->text == QLatin1String("let x = 1\n");
                },
                QStringLiteral("the line break in the code block"));
            app->type(QStringLiteral("let y = 2"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = caretBlock(m);
                    return c && c->text == QLatin1String("let x = 1\nlet y = 2");
                },
                QStringLiteral("both lines in one code block under the caret"));
        });
        j.step("Down leaves the block; what is typed next lands below it", [&] {
            app->key(QStringLiteral("Down"));
            app->type(QStringLiteral("after"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = caretBlock(m);
                    return c && QString(c->text).remove(QChar(0x200B)) == QLatin1String("after");
                },
                QStringLiteral("the typing in a line below the code block"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Code")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        QStringList blocks = VaultDump::blockLines(vault.notes().front());
        blocks.removeAll(QStringLiteral("paragraph: "));
        EXPECT_EQ(blocks, (QStringList{QStringLiteral("paragraph: intro"), QStringLiteral("code_block: let x = 1\nlet y = 2"),
                                       QStringLiteral("paragraph: after")}));
    });
}

}  // namespace journeys::code_block_exit
