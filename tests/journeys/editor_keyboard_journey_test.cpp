// Where the keyboard goes in a note, driven through the window system as a
// user drives it: the first click on a new note's automatic title selects
// it, Return and Down leave the title for the body, a click in the text
// takes the keyboard from a table's cell editor and Escape closes one, and a
// double click selects the word it lands on. What was typed is read back from
// the vault.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::editor_keyboard {

const QString kVault = QStringLiteral("Keys");
const QString kPassword = QStringLiteral("lantern-moss-17");

std::optional<Item> caretBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus) return b;
    }
    return std::nullopt;
}

std::optional<Item> blockWithText(const ItemMap& map, const QString& text) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (QString(b.text).remove(QChar(0x200B)) == text) return b;
    }
    return std::nullopt;
}

// The caret is in the body, in the block holding `text`, and the title has no keyboard.
bool caretInBodyAt(const ItemMap& m, const QString& text) {
    const std::optional<Item> caret = caretBlock(m);
    const std::optional<Item> title = m.shown(QStringLiteral("titleField"));
    return caret && QString(caret->text).remove(QChar(0x200B)) == text && title && !title->focus;
}

TEST(EditorKeyboardJourney, TitleTableCellsAndWordsTakeAndGiveTheKeyboardAsClicked) {
    Journey j;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("create the vault and a note", [&] {
            createVault(*app, kVault, kPassword);
            app->click(QStringLiteral("newNoteButton"));
            app->waitFor(QStringLiteral("titleField"));
        });
        j.step("the first click on the automatic title selects it: typing replaces it", [&] {
            app->click(QStringLiteral("titleField"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Garden Plans"));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Garden Plans"); });
        });
        j.step("Return leaves the title for the body", [&] {
            app->key(QStringLiteral("Return"));
            // The body takes the keyboard a frame later; keys before that would go to the title.
            app->waitUntil([](const ItemMap& m) { return caretInBodyAt(m, QString()); }, QStringLiteral("the caret in the body"));
            app->type(QStringLiteral("first line"));
            app->waitUntil([](const ItemMap& m) { return caretInBodyAt(m, QStringLiteral("first line")); },
                           QStringLiteral("the typing in the body, the title without focus"));
        });
        j.step("Down at the end of the title goes to the start of the body", [&] {
            const Item title = app->waitFor(QStringLiteral("titleField"));
            app->clickAt(title, QPoint(title.rect.width() - 4, title.rect.height() / 2));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("End Down"));
            app->waitUntil([](const ItemMap& m) { return caretInBodyAt(m, QStringLiteral("first line")); },
                           QStringLiteral("the caret in the body's first line"));
            app->type(QStringLiteral("Word "));
            app->waitUntil([](const ItemMap& m) { return caretInBodyAt(m, QStringLiteral("Word first line")); },
                           QStringLiteral("the typing at the start of the body"));
        });
        j.step("a table; a click in the text takes the keyboard from its cell", [&] {
            app->key(QStringLiteral("End Return"));
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_table"));
            app->click(QStringLiteral("insertButton"));
            app->click(app->waitFor(QStringLiteral("tableCell_0_0")));
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Roses"));
            const std::optional<Item> line = blockWithText(app->map(), QStringLiteral("Word first line"));
            check(line.has_value(), QStringLiteral("the first line is not shown:\n") + app->map().summary());
            app->click(*line);
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> cell = m.shown(QStringLiteral("tableCell_0_0"));
                    return caretBlock(m).has_value() && cell && !cell->focus && cell->text == QLatin1String("Roses");
                },
                QStringLiteral("the caret in the text and the cell written"));
        });
        j.step("Escape closes a cell editor; the next click in the text takes the keyboard", [&] {
            app->click(app->waitFor(QStringLiteral("tableCell_0_1")));
            app->waitFor(QStringLiteral("tableCell_0_1"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("never kept"));
            app->key(QStringLiteral("Escape"));
            app->waitFor(QStringLiteral("tableCell_0_1"), [](const Item& i) { return !i.focus && i.text.isEmpty(); });
            const std::optional<Item> line = blockWithText(app->map(), QStringLiteral("Word first line"));
            check(line.has_value(), QStringLiteral("the first line is not shown:\n") + app->map().summary());
            // A double click on its first word selects it: typing replaces the word.
            app->multiClickAt(*line, QPoint(12, line->rect.height() / 2), 2);
            app->type(QStringLiteral("One"));
            app->waitUntil([](const ItemMap& m) { return caretInBodyAt(m, QStringLiteral("One first line")); },
                           QStringLiteral("the double-clicked word replaced"));
        });
        j.step("a click just below the table closes its cell; typing goes to the text", [&] {
            const Item cell = app->waitFor(QStringLiteral("tableCell_1_0"));
            app->click(cell);
            app->waitFor(QStringLiteral("tableCell_1_0"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Tulips"));
            app->clickAt(cell, QPoint(cell.rect.width() / 2, cell.rect.height() + 10));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = m.shown(QStringLiteral("tableCell_1_0"));
                    return caretBlock(m).has_value() && c && !c->focus;
                },
                QStringLiteral("the cell closed and the caret in the text below"));
            app->type(QStringLiteral("tail"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> c = m.shown(QStringLiteral("tableCell_1_0"));
                    return caretInBodyAt(m, QStringLiteral("tail")) && c && !c->focus && c->text == QLatin1String("Tulips");
                },
                QStringLiteral("the cell written and the typing in the text below the table"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(kVault), kPassword);
        const QList<Json> notes = vault.notes();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(json::str(notes[0], "title"), QStringLiteral("Garden Plans"));
        QStringList blocks = VaultDump::blockLines(notes[0]);
        blocks.removeAll(QStringLiteral("paragraph: "));
        EXPECT_EQ(blocks, (QStringList{QStringLiteral("paragraph: One first line"), QStringLiteral("table: Roses |  / Tulips | "), QStringLiteral("paragraph: tail")}));
    });
}

}  // namespace journeys::editor_keyboard
