// A new user's first note, end to end through the window system: a vault with
// a recovery key, a new note's caret drawn where the keys go, a titled note
// whose body is reached by a click, the typing
// shortcuts for a heading, a quote and a rule, text, a table with two cells
// typed, the tab closed while a cell is still being edited, quit, restart,
// unlock: the note is there as written, on screen and in the vault.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QFileInfo>

namespace journeys::first_use {

const QString kVault = QStringLiteral("My Diary");
const QString kPassword = QStringLiteral("tulip-river-42");
const QString kHint = QStringLiteral("flowers by water");
const QString kTitle = QStringLiteral("Garden Plans");

// The first block after the note's header whose kind is given, as shown now.
std::optional<Item> blockOfKind(const ItemMap& map, const QString& kind) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == kind) return b;
    }
    return std::nullopt;
}

std::optional<Item> caretBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.focus) return b;
    }
    return std::nullopt;
}

TEST(FirstUseJourney, ANoteWrittenThroughTheWindowIsThereAfterARestart) {
    Journey j;
    QString recoveryKey;
    j.run([&] {
        AppRun* app = &j.start(onOpenGl());
        j.step("create the vault", [&] {
            recoveryKey = createVault(*app, kVault, kPassword, kHint);
            check(!recoveryKey.isEmpty(), QStringLiteral("no recovery key was shown"));
        });
        j.step("a new note's caret bar stands in the block that takes the typing", [&] {
            app->click(QStringLiteral("newNoteButton"));
            // The header grows as its item is polished and moves the body down;
            // a bar left behind stood over the title while the keys went below.
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> caret = caretBlock(m);
                    const std::optional<Item> bar = m.shown(QStringLiteral("editorCaretBar"));
                    // The bar stands a pixel left of the text's edge.
                    return caret && bar && bar->centre().y() > caret->rect.top() &&
                           bar->centre().y() < caret->rect.bottom();
                },
                QStringLiteral("the caret bar inside the focused block"), 5000);
        });
        j.step("new note and its title", [&] {
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(kTitle);
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == kTitle; });
        });
        j.step("a click in the body moves the caret there", [&] {
            const ItemMap map = app->map();
            const std::optional<Item> body = blockOfKind(map, QStringLiteral("paragraph"));
            check(body.has_value(), QStringLiteral("the note shows no body paragraph:\n") + map.summary());
            app->click(*body);
            app->waitUntil(
                [&body](const ItemMap& m) {
                    const std::optional<Item> caret = caretBlock(m);
                    const std::optional<Item> title = m.shown(QStringLiteral("titleField"));
                    return caret && caret->name == body->name && title && !title->focus;
                },
                QStringLiteral("the caret in %1 and the title without focus").arg(body->name), 5000);
        });
        j.step("a heading, a quote, a rule and text by typing", [&] {
            app->type(QStringLiteral("# Planting"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("> Water daily"));
            // The second Return leaves the quote.
            app->key(QStringLiteral("Return Return"));
            const std::optional<Item> line = caretBlock(app->map());
            check(line.has_value(), QStringLiteral("no caret after the quote"));
            app->type(QStringLiteral("---"));
            // The line becomes a rule and the caret goes below it, as the user sees before typing on.
            app->waitUntil(
                [&line](const ItemMap& m) {
                    const std::optional<Item> caret = caretBlock(m);
                    return caret && caret->rect.top() > line->rect.top();
                },
                QStringLiteral("the caret below the rule"));
            app->type(QStringLiteral("Tomatoes go in after the frost."));
            app->key(QStringLiteral("Return"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> caret = caretBlock(m);
                    return caret && QString(caret->text).remove(QChar(0x200B)).isEmpty() &&
                           !m.shownWithPrefix(QStringLiteral("editorBlock")).isEmpty();
                },
                QStringLiteral("the caret on a new empty line"));
        });
        j.step("a table from the slash menu", [&] {
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_table"));
            app->click(QStringLiteral("insertButton"));
            app->waitFor(QStringLiteral("tableCell_1_1"));
        });
        j.step("two cells typed, the second still being edited", [&] {
            app->click(QStringLiteral("tableCell_0_0"));
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Roses"));
            app->click(QStringLiteral("tableCell_0_1"));
            app->waitFor(QStringLiteral("tableCell_0_1"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Tulips"));
            app->waitFor(QStringLiteral("tableCell_0_1"), [](const Item& i) { return i.text == QLatin1String("Tulips"); });
        });
        j.step("close the tab", [&] {
            app->click(QStringLiteral("tabClose0"));
            app->waitFor(QStringLiteral("editorEmptyState"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        app = &j.start(onOpenGl());
        j.step("unlock at the next start", [&] { unlockAtLaunch(*app, kPassword); });
        j.step("the note opens as it was written", [&] {
            app->click(app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == kTitle; }));
            app->waitUntil(
                [](const ItemMap& m) {
                    QStringList texts;
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) texts << b.text;
                    const std::optional<Item> a = m.shown(QStringLiteral("tableCell_0_0"));
                    const std::optional<Item> b = m.shown(QStringLiteral("tableCell_0_1"));
                    return texts.contains(QStringLiteral("Planting")) && texts.contains(QStringLiteral("Water daily")) &&
                           texts.contains(QStringLiteral("Tomatoes go in after the frost.")) && a && b &&
                           a->text == QLatin1String("Roses") && b->text == QLatin1String("Tulips");
                },
                QStringLiteral("the heading, quote, text and both cells"));
            const std::optional<Item> title = app->map().shown(QStringLiteral("titleField"));
            check(title && title->text == kTitle, QStringLiteral("the title reads otherwise"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(kVault), kPassword);
        EXPECT_EQ(vault.json.value("hint", Json()), Json(json::toStd(kHint)));
        EXPECT_TRUE(vault.json.value("hasRecoveryKey", false));
        const QList<Json> notes = vault.notes();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(json::str(notes[0], "title"), kTitle);
        EXPECT_TRUE(vault.trashed().isEmpty());
        const QStringList expected{
            QStringLiteral("heading: Planting"),
            QStringLiteral("blockquote: Water daily"),
            QStringLiteral("hr: "),
            QStringLiteral("paragraph: Tomatoes go in after the frost."),
            QStringLiteral("table: Roses | Tulips /  | "),
        };
        QStringList blocks = VaultDump::blockLines(notes[0]);
        // Empty lines around the blocks are the editor's own.
        blocks.removeAll(QStringLiteral("paragraph: "));
        EXPECT_EQ(blocks, expected);
        // The vault's notes and keys are the user's alone.
        for (const Json& f : vault.json.value("files", Json::array())) {
            if (f.value("folder", false)) continue;
            const QString path = json::str(f, "path");
            if (path.startsWith(QLatin1String("notes/")) || path == QLatin1String("index.json.enc") ||
                path == QLatin1String("mk.json")) {
                EXPECT_EQ(json::str(f, "mode"), QStringLiteral("0600")) << path.toStdString();
            }
        }
    });
}

}  // namespace journeys::first_use
