// The editor's dialogs as a new user meets them: a math block pressed twice
// opens the math dialog, whose completion and Control+Enter put the drawn
// formula in the note; a table cell's Insert Symbol puts a symbol in the
// cell; the library search icon's "General search" opens the highlight
// dialog, whose Save stores it. In English and Chinese.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::editor_dialogs {

const QString kPassword = QStringLiteral("dialogs-pass-5");

void keep(Journey& j, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    if (dir.isEmpty()) return;
    // Formulas are drawn off the UI thread; a kept picture waits for them.
    QThread::msleep(1200);
    j.desktop().screenshot(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

std::optional<Item> mathBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.blockType == QLatin1String("math_block")) return b;
    }
    return std::nullopt;
}

class EditorDialogsJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(EditorDialogsJourney, TheMathDialogCompletesAndInsertsAndTheHighlightDialogSaves) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a math block in a new note", [&] {
            createVault(*app, QStringLiteral("Dialogs"), kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Euler"));
            app->key(QStringLiteral("Return"));
            app->key(QStringLiteral("ctrl+shift+m"));
            app->waitUntil([](const ItemMap& m) { return mathBlock(m).has_value(); }, QStringLiteral("a math block"));
        });
        j.step("pressed twice, the block opens the math dialog", [&] {
            const Item block = *mathBlock(app->map());
            app->multiClickAt(block, QPoint(block.rect.width() / 2, block.rect.height() / 2), 2);
            app->waitFor(QStringLiteral("mathEditDialog"));
            app->waitFor(QStringLiteral("latexInput"), [](const Item& i) { return i.focus; });
        });
        j.step("typing \\fr offers \\frac, and Enter completes it with its first slot selected", [&] {
            app->type(QStringLiteral("e^"));
            app->type(QStringLiteral("i\\pi + \\fr"));
            app->waitFor(QStringLiteral("mathSuggestion0"));
            keep(j, QStringLiteral("math_dialog_completion_") + locale);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("mathSuggestion0"));
            app->type(QStringLiteral("1"));
            app->waitFor(QStringLiteral("latexInput"), [](const Item& i) {
                return i.text == QStringLiteral("e^{i\\pi + \\frac{1}{·}}");
            });
            keep(j, QStringLiteral("math_dialog_typed_") + locale);
        });
        j.step("Control+Enter puts the drawn formula in the note", [&] {
            app->key(QStringLiteral("ctrl+Return"));
            app->waitGone(QStringLiteral("mathEditDialog"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> b = mathBlock(m);
                    return b && QString(b->text).remove(QChar(0x200B)).contains(QStringLiteral("\\frac{1}{·}"));
                },
                QStringLiteral("the formula in the math block"));
            keep(j, QStringLiteral("math_block_drawn_") + locale);
        });
        j.step("a table cell's Insert Symbol puts ∞ in the cell", [&] {
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_table"));
            app->click(QStringLiteral("insertButton"));
            app->click(app->waitFor(QStringLiteral("tableCell_0_0")));
            const Item cell = app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("x"));
            app->rightClickAt(cell, QPoint(cell.rect.width() / 2, cell.rect.height() / 2));
            const QString insertSymbol = locale == QLatin1String("zh") ? QStringLiteral("插入符号") : QStringLiteral("Insert Symbol");
            const ItemMap menu = app->waitUntil(
                [&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), insertSymbol).has_value(); },
                QStringLiteral("the cell's menu"));
            app->click(*shownWithText(menu, QStringLiteral("rowLabel"), insertSymbol));
            app->waitFor(QStringLiteral("symbolFormulaPanelDialog"));
            app->waitFor(QStringLiteral("symbolChip_u_inf"));
            keep(j, QStringLiteral("table_symbol_panel_") + locale);
            app->click(QStringLiteral("symbolChip_u_inf"));
            app->waitGone(QStringLiteral("symbolFormulaPanelDialog"));
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.text.contains(QStringLiteral("∞")); });
            app->key(QStringLiteral("Escape"));
        });
        j.step("the search icon's General search opens the highlight dialog", [&] {
            app->click(QStringLiteral("searchSettingsButton"));
            const QString general = locale == QLatin1String("zh") ? QStringLiteral("一般搜索") : QStringLiteral("General search");
            const ItemMap menu = app->waitUntil(
                [&](const ItemMap& m) { return shownWithText(m, QStringLiteral("rowLabel"), general).has_value(); },
                QStringLiteral("the search settings menu"));
            app->click(*shownWithText(menu, QStringLiteral("rowLabel"), general));
            app->waitFor(QStringLiteral("searchHighlightDialog"));
            app->click(QStringLiteral("highlightChip_B39DDB"));
            app->click(QStringLiteral("resetWeightsButton"));
            keep(j, QStringLiteral("search_highlight_dialog_") + locale);
            app->click(QStringLiteral("highlightSaveButton"));
            app->waitGone(QStringLiteral("searchHighlightDialog"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorDialogsJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::editor_dialogs
