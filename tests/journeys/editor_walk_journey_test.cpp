// The rich editor's everyday tools in one note, as a new user reaches them:
// a bold word typed with Ctrl+B, a link to another note from the completion
// list, a line pasted from another program, a word found with Ctrl+F and
// replaced from the panel, a table with a typed cell left at once for another
// note and back, a second cell typed and the application quit at once, then
// restart and unlock: the note is there as left, on screen and in the vault.
#include "journeys/journey.h"
#include "support/json_text.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::editor_walk {

const QString kPassword = QStringLiteral("walk-the-hills-3");
const QString kVault = QStringLiteral("Walks");

void titleTheNote(AppRun& app, const QString& title) {
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.waitFor(QStringLiteral("titleField"), [&title](const Item& i) { return i.text == title; });
}

std::optional<Item> caretBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus) return b;
    }
    return std::nullopt;
}

// The caret in the last paragraph of the body, as a click there puts it.
void clickTheLastParagraph(AppRun& app) {
    std::optional<Item> last;
    for (const Item& b : app.map().shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph")) last = b;
    }
    check(last.has_value(), QStringLiteral("the note shows no paragraph"));
    app.click(*last);
    app.waitUntil(
        [&last](const ItemMap& m) {
            const std::optional<Item> caret = caretBlock(m);
            return caret && caret->name == last->name;
        },
        QStringLiteral("the caret in the last paragraph"));
}

bool showsLine(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (QString(b.text).remove(QChar(0x200B)) == text) return true;
    }
    return false;
}

TEST(EditorWalkJourney, FormatLinkPasteFindAndTableInOneNoteAreThereAfterARestart) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and a note to link to", [&] {
            createVault(*app, kVault, kPassword);
            newNoteWithTheCaretInItsBody(*app);
            titleTheNote(*app, QStringLiteral("Hills"));
            clickTheLastParagraph(*app);
            app->type(QStringLiteral("the route"));
        });
        j.step("a second note: a bold word and a link", [&] {
            newNoteWithTheCaretInItsBody(*app);
            titleTheNote(*app, QStringLiteral("Walk"));
            clickTheLastParagraph(*app);
            app->type(QStringLiteral("the "));
            app->key(QStringLiteral("ctrl+b"));
            app->type(QStringLiteral("cat"));
            app->key(QStringLiteral("ctrl+b"));
            app->type(QStringLiteral(" sat"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("See [[Hil"));
            app->waitFor(QStringLiteral("wikiCompletionList"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral(" first"));
            app->key(QStringLiteral("Return"));
            app->waitUntil([](const ItemMap& m) { return showsLine(m, QStringLiteral("the cat sat")); },
                           QStringLiteral("the first line on screen"));
        });
        j.step("a line pasted from another program", [&] {
            j.desktop().offerClipboard(QByteArrayLiteral("a cat from the clipboard"));
            app->key(QStringLiteral("ctrl+v"));
            app->waitUntil([](const ItemMap& m) { return showsLine(m, QStringLiteral("a cat from the clipboard")); },
                           QStringLiteral("the pasted line"));
            app->key(QStringLiteral("Return"));
        });
        j.step("find both cats and replace the first", [&] {
            app->key(QStringLiteral("ctrl+f"));
            app->waitFor(QStringLiteral("findField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("cat"));
            app->waitFor(QStringLiteral("findCounter"), [](const Item& i) { return i.text == QLatin1String("1/2"); });
            app->click(QStringLiteral("findModeButton"));
            app->click(app->waitFor(QStringLiteral("replaceField")));
            app->waitFor(QStringLiteral("replaceField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("dog"));
            app->click(QStringLiteral("replaceButton"));
            app->waitFor(QStringLiteral("findCounter"), [](const Item& i) { return i.text == QLatin1String("1/1"); });
            app->waitUntil([](const ItemMap& m) { return showsLine(m, QStringLiteral("the dog sat")); },
                           QStringLiteral("the replaced word on screen"));
            app->click(QStringLiteral("findCloseButton"));
            app->waitUntil([](const ItemMap& m) { return !m.shown(QStringLiteral("findReplacePanel")); },
                           QStringLiteral("the find panel closed"));
        });
        j.step("a table with a typed cell", [&] {
            clickTheLastParagraph(*app);
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_table"));
            app->click(QStringLiteral("insertButton"));
            app->click(app->waitFor(QStringLiteral("tableCell_0_0")));
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Oaks"));
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.text == QLatin1String("Oaks"); });
        });
        j.step("another note opened with the cell still open, and back", [&] {
            app->click(waitForTitleRow(*app, QStringLiteral("Hills")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Hills"); });
            app->click(waitForTitleRow(*app, QStringLiteral("Walk")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Walk"); });
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return !i.focus && i.text == QLatin1String("Oaks"); });
        });
        j.step("a second cell typed", [&] {
            app->click(app->waitFor(QStringLiteral("tableCell_0_1")));
            app->waitFor(QStringLiteral("tableCell_0_1"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Elms"));
            app->waitFor(QStringLiteral("tableCell_0_1"), [](const Item& i) { return i.text == QLatin1String("Elms"); });
        });
        j.step("quit with the cell still open", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        app = &j.start();
        j.step("unlock and open the note", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Walk"); }));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> cell = m.shown(QStringLiteral("tableCell_0_0"));
                    const std::optional<Item> second = m.shown(QStringLiteral("tableCell_0_1"));
                    return showsLine(m, QStringLiteral("the dog sat")) &&
                           showsLine(m, QStringLiteral("a cat from the clipboard")) && cell &&
                           cell->text == QLatin1String("Oaks") && second && second->text == QLatin1String("Elms");
                },
                QStringLiteral("the replaced line, the pasted line and the cells"));
            // Its link to Hills is listed under the page once the vault's index is read.
            app->waitFor(QStringLiteral("outgoingTab"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });

        const VaultDump vault = readVault(j.folders().vault(kVault), kPassword);
        std::optional<Json> walk;
        std::optional<Json> hills;
        for (const Json& n : vault.notes()) {
            if (json::str(n, "title") == QLatin1String("Walk")) walk = n;
            if (json::str(n, "title") == QLatin1String("Hills")) hills = n;
        }
        ASSERT_TRUE(walk.has_value());
        ASSERT_TRUE(hills.has_value());
        QStringList hillsBlocks = VaultDump::blockLines(*hills);
        hillsBlocks.removeAll(QStringLiteral("paragraph: "));
        EXPECT_EQ(hillsBlocks, QStringList{QStringLiteral("paragraph: the route")}) << "the cell went into its own note only";
        QStringList blocks = VaultDump::blockLines(*walk);
        blocks.removeAll(QStringLiteral("paragraph: "));
        EXPECT_EQ(blocks, (QStringList{QStringLiteral("paragraph: the dog sat"),
                                       QStringLiteral("paragraph: See Hills first"),
                                       QStringLiteral("paragraph: a cat from the clipboard"),
                                       QStringLiteral("table: Oaks | Elms /  | ")}));
        // The replaced word keeps the bold it was typed with, and the link its target.
        const std::string stored = jsonText(*walk);
        EXPECT_NE(stored.find("bold"), std::string::npos) << stored;
        EXPECT_NE(stored.find("Hills"), std::string::npos) << stored;
    });
}

}  // namespace journeys::editor_walk
