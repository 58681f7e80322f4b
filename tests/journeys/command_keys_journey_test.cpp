// The command keys as a new user meets them: Ctrl+N makes a note that takes
// the typing, the editor's keys format the note, and in the library's search
// field the editor's keys do nothing while Tab moves on and Ctrl+Q asks to
// quit, though in the editor Ctrl+Q quotes.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::command_keys {

const QString kPassword = QStringLiteral("copper-kettle-5");

// The shown editor block with that text, if any.
std::optional<Item> blockWithText(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text == text) return b;
    }
    return std::nullopt;
}

bool focusIs(const ItemMap& m, const QString& name) {
    const std::optional<Item> f = m.focused();
    return f && f->name == name;
}

TEST(CommandKeysJourney, NewNoteFormatsAndTheSearchFieldKeepsItsKeys) {
    Journey j;
    j.run([&] {
        AppRun& app = j.start();
        j.step("create the vault", [&] { createVault(app, QStringLiteral("Keys"), kPassword); });
        j.step("Ctrl+N from the library makes a note that takes the typing", [&] {
            app.click(QStringLiteral("explorerSearchField"));
            app.key(QStringLiteral("ctrl+n"));
            waitForTheCaretInANewNotesBody(app);
            app.type(QStringLiteral("Plan"));
            app.waitUntil([](const ItemMap& m) { return blockWithText(m, QStringLiteral("Plan")).has_value(); },
                          QStringLiteral("the typed text in the note"));
        });
        j.step("Ctrl+Alt+2 makes a heading and Ctrl+Q a quote in the editor", [&] {
            // The heading shows as a taller line; the vault says which level.
            const int lineHeight = app.waitFor(QStringLiteral("editorBlock1")).rect.height();
            app.key(QStringLiteral("ctrl+alt+2"));
            app.waitUntil(
                [lineHeight](const ItemMap& m) {
                    const std::optional<Item> b = blockWithText(m, QStringLiteral("Plan"));
                    return b && b->rect.height() > lineHeight;
                },
                QStringLiteral("the line as a heading"));
            app.key(QStringLiteral("Return"));
            app.type(QStringLiteral("Quoted"));
            app.key(QStringLiteral("ctrl+q"));
            const ItemMap after = app.waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> b = blockWithText(m, QStringLiteral("Quoted"));
                    return b && b->blockType == QLatin1String("blockquote");
                },
                QStringLiteral("the second line as a quote"));
            check(!after.shown(QStringLiteral("quitDialog")), QStringLiteral("Ctrl+Q in the editor asked to quit"));
        });
        j.step("in the search field Ctrl+B does nothing and Tab moves on", [&] {
            app.click(QStringLiteral("explorerSearchField"));
            app.waitUntil([](const ItemMap& m) { return focusIs(m, QStringLiteral("explorerSearchField")); },
                          QStringLiteral("the search field with the focus"));
            app.key(QStringLiteral("ctrl+b"));
            const ItemMap still = app.map();
            check(focusIs(still, QStringLiteral("explorerSearchField")),
                  QStringLiteral("Ctrl+B took the focus from the search field:\n") + still.summary());
            app.key(QStringLiteral("Tab"));
            app.waitUntil([](const ItemMap& m) { return !focusIs(m, QStringLiteral("explorerSearchField")); },
                          QStringLiteral("the focus gone on from the search field"));
        });
        j.step("Ctrl+Q in the search field asks to quit", [&] {
            app.click(QStringLiteral("explorerSearchField"));
            app.key(QStringLiteral("ctrl+q"));
            app.click(app.waitFor(QStringLiteral("quitCancel")));
            app.waitGone(QStringLiteral("quitCancel"));
            // The keyboard goes back to the field: left on the hidden dialog,
            // a click on the field did not always take it back.
            app.waitUntil([](const ItemMap& m) { return focusIs(m, QStringLiteral("explorerSearchField")); },
                          QStringLiteral("the search field with the focus again after Cancel"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Keys")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        const QStringList lines = VaultDump::blockLines(vault.notes().front());
        EXPECT_TRUE(lines.contains(QStringLiteral("heading: Plan"))) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("blockquote: Quoted"))) << lines.join(QLatin1Char('\n')).toStdString();
        for (const Json& b : vault.notes().front().value("blocks", Json::array())) {
            if (json::str(b, "type") == u"heading") {
                EXPECT_EQ(b["attrs"].value("level", 0), 2);
            }
        }
    });
}

}  // namespace journeys::command_keys
