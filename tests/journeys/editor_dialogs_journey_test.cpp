// The editor's dialogs as a new user meets them: a math block pressed twice
// opens the math dialog, whose completion and Control+Enter put the drawn
// formula in the note; an inline formula put between two words from the
// palette opens again on a double click right beside it; a table cell's
// Insert Symbol puts a symbol in the cell; Control+K's link dialog takes the
// keyboard and Escape gives it back; the library search icon's "General
// search" opens the highlight dialog, whose Save stores it. A 3 MB picture
// inserted from the Pictures folder is offered compression and stored small;
// the lightbox's Crop at 16:9 stores the cut; saved weights re-sort a search.
// In English and Chinese.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace journeys::editor_dialogs {

const QString kPassword = QStringLiteral("dialogs-pass-5");

std::optional<Item> mathBlock(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.blockType == QLatin1String("math_block")) return b;
    }
    return std::nullopt;
}

// The shown paragraph holding an inline formula, which its text shows as U+FFFC.
std::optional<Item> formulaLine(const ItemMap& map) {
    for (const Item& b : map.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph") && b.text.contains(QChar(0xFFFC))) return b;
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
            keepScreen(j, QStringLiteral("math_dialog_completion_") + locale, 1200);
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("mathSuggestion0"));
            app->type(QStringLiteral("1"));
            app->waitFor(QStringLiteral("latexInput"), [](const Item& i) {
                return i.text == QStringLiteral("e^{i\\pi + \\frac{1}{·}}");
            });
            keepScreen(j, QStringLiteral("math_dialog_typed_") + locale, 1200);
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
            keepScreen(j, QStringLiteral("math_block_drawn_") + locale, 1200);
        });
        const bool zh = locale == QLatin1String("zh");
        const QString before = zh ? QStringLiteral("面积 ") : QStringLiteral("Area ");
        const QString after = zh ? QStringLiteral(" 增长") : QStringLiteral(" grows");
        QString latex;
        QPoint besideFormula;  // just after the formula, from the top left of its line
        j.step("the palette's Insert Inline Math puts a formula between two words", [&] {
            app->type(before);
            app->key(QStringLiteral("ctrl+shift+p"));
            app->waitFor(QStringLiteral("commandPaletteSearch"), [](const Item& i) { return i.focus; });
            app->type(zh ? QStringLiteral("行内公式") : QStringLiteral("inline math"));
            app->click(app->waitFor(QStringLiteral("commandPaletteRow_editor.insertMathInline")));
            app->waitGone(QStringLiteral("commandPalette"));
            app->waitFor(QStringLiteral("mathEditDialog"));
            app->waitFor(QStringLiteral("latexInput"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("x^2"));
            latex = app->waitFor(QStringLiteral("latexInput"), [](const Item& i) {
                           return i.text == QLatin1String("x^{2}") || i.text == QLatin1String("x^2");
                       }).text;
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("mathEditDialog"));
            std::optional<Item> line;
            app->waitUntil(
                [&](const ItemMap& m) {
                    line = formulaLine(m);
                    return line && line->focus && line->text == before + QChar(0xFFFC);
                },
                QStringLiteral("the caret back in the formula's line"));
            // It settles just after the formula, where the next words go.
            const Item bar = app->waitFor(QStringLiteral("editorCaretBar"), [&](const Item& b) {
                return line->rect.contains(b.centre()) && b.rect.left() > line->rect.left();
            });
            besideFormula = QPoint(bar.rect.left() + 1, bar.rect.center().y()) - line->rect.topLeft();
            app->type(after);
            app->waitUntil([&](const ItemMap& m) { const auto l = formulaLine(m); return l && l->text == before + QChar(0xFFFC) + after; },
                           QStringLiteral("the words on both sides of the formula"));
        });
        j.step("a double click right after the formula opens it with its LaTeX", [&] {
            // The save waits for the typing to pause: the clicks then come well
            // after the last key and the dialog's close, as a user's do (a click
            // soon after either is not taken for one on the formula).
            waitForVault(j.folders().vault(QStringLiteral("Dialogs")), kPassword,
                         [&](const VaultDump& d) {
                             for (const Json& n : d.notes()) {
                                 const QString text = QString::fromUtf8(json::dump(n));
                                 if (text.contains(QStringLiteral("math_inline_new")) && text.contains(after) &&
                                     text.contains(QStringLiteral("\"latex\":\"") + latex + QLatin1Char('"')))
                                     return true;
                             }
                             return false;
                         },
                         QStringLiteral("the formula saved between the words"));
            std::optional<Item> line;
            app->waitUntil([&](const ItemMap& m) { return (line = formulaLine(m)).has_value(); }, QStringLiteral("the formula's line"));
            keepScreen(j, QStringLiteral("inline_formula_in_note_") + locale, 1200);
            app->multiClickAt(*line, besideFormula, 2);
            app->waitFor(QStringLiteral("mathEditDialog"));
            app->waitFor(QStringLiteral("latexInput"), [&](const Item& i) { return i.text == latex; });
            keepScreen(j, QStringLiteral("inline_formula_reopened_") + locale, 1200);
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("mathEditDialog"));
            // The next block starts on a line of its own.
            line = formulaLine(app->map());
            check(line && line->text == before + QChar(0xFFFC) + after,
                  QStringLiteral("the formula's line changed: ") + (line ? line->describe() : QStringLiteral("none")));
            app->clickAt(*line, QPoint(line->rect.width() - 4, line->rect.height() / 2));
            app->waitUntil([](const ItemMap& m) { const auto l = formulaLine(m); return l && l->focus; },
                           QStringLiteral("the caret in the formula's line"));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const auto l = formulaLine(m);
                    if (!l || l->focus) return false;
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.focus && b.kind == QLatin1String("paragraph") && QString(b.text).remove(QChar(0x200B)).isEmpty() &&
                            b.rect.top() > l->rect.top()) return true;
                    }
                    return false;
                },
                QStringLiteral("the caret on an empty line under the formula's"));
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
            keepScreen(j, QStringLiteral("table_symbol_panel_") + locale, 1200);
            app->click(QStringLiteral("symbolChip_u_inf"));
            app->waitGone(QStringLiteral("symbolFormulaPanelDialog"));
            app->waitFor(QStringLiteral("tableCell_0_0"), [](const Item& i) { return i.text.contains(QStringLiteral("∞")); });
            app->key(QStringLiteral("Escape"));
        });
        j.step("Control+K opens the link dialog with the keyboard in its target; Escape gives it back to the page", [&] {
            const auto euler = [](const ItemMap& m) -> std::optional<Item> {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.kind == QLatin1String("paragraph") && b.text.startsWith(QStringLiteral("Euler"))) return b;
                }
                return std::nullopt;
            };
            const std::optional<Item> line = euler(app->map());
            check(line.has_value(), QStringLiteral("the note shows its first line"));
            // Past the end of its text: the caret goes to the line's end.
            app->clickAt(*line, QPoint(line->rect.width() - 4, line->rect.height() / 2));
            app->waitUntil([&](const ItemMap& m) { const auto b = euler(m); return b && b->focus; },
                           QStringLiteral("the caret in the first line"));
            app->key(QStringLiteral("ctrl+k"));
            app->waitFor(QStringLiteral("linkTargetField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("Pl"));
            app->waitFor(QStringLiteral("linkTargetField"), [](const Item& i) { return i.text == QLatin1String("Pl"); });
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("universalLinkDialog"));
            app->type(QStringLiteral("z"));
            app->waitUntil([&](const ItemMap& m) { const auto b = euler(m); return b && b->text.startsWith(QStringLiteral("Eulerz")); },
                           QStringLiteral("the next key in the note"));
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
            keepScreen(j, QStringLiteral("search_highlight_dialog_") + locale, 1200);
            app->click(QStringLiteral("highlightSaveButton"));
            app->waitGone(QStringLiteral("searchHighlightDialog"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
    });
}

// A photo-like picture: smooth colours with fine grain, about 3 MB as PNG
// and a few hundred KB as JPEG.
void writePhoto(const QString& path) {
    QImage photo(1600, 1200, QImage::Format_RGB32);
    QRandomGenerator grain(7);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x) {
            const int n = int(grain.bounded(41)) - 20;
            photo.setPixel(x, y, qRgb(std::clamp(x * 255 / 1600 + n, 0, 255), std::clamp(y * 255 / 1200 + n, 0, 255),
                                      std::clamp(160 + n, 0, 255)));
        }
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    check(photo.save(path, "PNG"), QStringLiteral("the photo written"));
}

// Sizes of the vault's stored attachments, largest first.
QList<qint64> attachmentSizes(const QString& vault) {
    QList<qint64> sizes;
    const VaultDump dump = readVault(vault, kPassword);
    for (const Json& f : dump.json["files"]) {
        const QString path = json::str(f, "path");
        if (path.startsWith(QLatin1String("notes/attachments/")) && !f["folder"].get<bool>()) sizes << f["size"].get<qint64>();
    }
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    return sizes;
}

std::optional<Item> imageArea(const ItemMap& m) { return m.shown(QStringLiteral("imageArea")); }

// The compression dialog's Compress button once the dialog's preview is made:
// it is made off the UI thread, and until then the card reads "..." and the
// button takes no click (on a loaded machine, long after the dialog shows).
Item compressOnceThePreviewIsMade(AppRun& app) {
    app.waitFor(QStringLiteral("imageCompressionDialog"));
    app.waitFor(QStringLiteral("compressedCardValue"), [](const Item& i) { return i.text.endsWith(QLatin1Char('B')); });
    return app.waitFor(QStringLiteral("compressButton"), [](const Item& i) { return i.enabled; });
}

// The titles of the listed notes, top to bottom.
QStringList listedTitles(const ItemMap& m) {
    QList<Item> rows = m.all(QStringLiteral("tileTitle"));
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Item& i) { return !i.visible; }), rows.end());
    std::sort(rows.begin(), rows.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    QStringList titles;
    // A matched word is marked up in the title.
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    for (const Item& i : rows) titles << QString(i.text).remove(markup);
    return titles;
}

// A new note given its title; Return takes the caret into its body.
void newTitledNote(AppRun& app, const QString& title) {
    app.click(QStringLiteral("newNoteButton"));
    app.click(app.waitFor(QStringLiteral("titleField")));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
    app.key(QStringLiteral("ctrl+a"));
    app.type(title);
    app.waitFor(QStringLiteral("titleField"), [&title](const Item& i) { return i.text == title; });
    app.key(QStringLiteral("Return"));
    app.waitFor(QStringLiteral("titleField"), [](const Item& i) { return !i.focus; });
}

TEST_P(EditorDialogsJourney, APictureIsCompressedAndCroppedAndSavedWeightsReSortASearch) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}});
    const QString photo = j.folders().home + QStringLiteral("/Pictures/harbour.png");
    writePhoto(photo);
    const qint64 photoBytes = QFileInfo(photo).size();
    ASSERT_GT(photoBytes, 2'500'000) << "the photo is about 3 MB";
    const QString vault = j.folders().vault(QStringLiteral("Pictures"));
    j.run([&] {
        AppRun* app = &j.start();
        j.step("Insert Image in a new note picks the 3 MB photo from Pictures", [&] {
            createVault(*app, QStringLiteral("Pictures"), kPassword);
            newTitledNote(*app, QStringLiteral("Apple"));
            app->type(QStringLiteral("/"));
            app->click(QStringLiteral("slashRow_image"));
            app->multiClickAt(app->waitFor(QStringLiteral("fileDialogDelegate0")), QPoint(40, 12), 2);
        });
        j.step("the compression dialog offers a smaller picture; Compress stores it", [&] {
            const Item compress = compressOnceThePreviewIsMade(*app);
            keepScreen(j, QStringLiteral("image_compression_") + locale, 1200);
            app->click(compress);
            app->waitGone(QStringLiteral("imageCompressionDialog"));
            app->waitUntil([](const ItemMap& m) { return imageArea(m) && imageArea(m)->rect.height() > 100; },
                           QStringLiteral("the picture in the note"), 30000);
            QList<qint64> sizes;
            for (Deadline written(10000); (sizes = attachmentSizes(vault)).isEmpty() && !written.passed();) QThread::msleep(250);
            check(!sizes.isEmpty(), QStringLiteral("the picture stored in the vault: ") +
                                        json::dumpString(readVault(vault, kPassword).json["files"]));
            check(sizes.first() < photoBytes / 3,
                  QStringLiteral("the stored picture is the compressed one: %1 bytes of %2").arg(sizes.first()).arg(photoBytes));
        });
        j.step("the lightbox's Crop at 16:9 stores the cut picture", [&] {
            const Item area = *imageArea(app->map());
            const double before = double(area.rect.width()) / area.rect.height();
            check(std::abs(before - 4.0 / 3.0) < 0.05, QStringLiteral("the picture shows at 4:3 first: ") + area.describe());
            app->multiClickAt(area, QPoint(area.rect.width() / 2, area.rect.height() / 2), 2);
            app->click(app->waitFor(QStringLiteral("cropButton")));
            app->waitFor(QStringLiteral("cropArea"));
            app->click(QStringLiteral("cropChip_4"));
            app->waitGone(QStringLiteral("cropHandle_t"));
            keepScreen(j, QStringLiteral("image_crop_16_9_") + locale, 1200);
            app->click(QStringLiteral("cropSaveButton"));
            // The cut is a new PNG of about 1.5 MB: it is offered compression too.
            app->click(compressOnceThePreviewIsMade(*app));
            app->waitGone(QStringLiteral("imageCompressionDialog"));
            app->waitGone(QStringLiteral("imageLightbox"));
            app->waitUntil(
                [](const ItemMap& m) {
                    const std::optional<Item> a = imageArea(m);
                    return a && a->rect.height() > 50 && std::abs(double(a->rect.width()) / a->rect.height() - 16.0 / 9.0) < 0.05;
                },
                QStringLiteral("the cut picture at 16:9 in the note"), 30000);
            keepScreen(j, QStringLiteral("image_cut_in_note_") + locale, 1200);
        });
        j.step("a second note mentions apples only in its text", [&] {
            newTitledNote(*app, QStringLiteral("Orchard"));
            app->type(QStringLiteral("apple pie and apple tart"));
            waitForTitleRow(*app, QStringLiteral("Orchard"));
        });
        j.step("a search for apple lists the titled note first", [&] {
            app->click(QStringLiteral("explorerSearchField"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("apple"));
            app->waitUntil([](const ItemMap& m) { return listedTitles(m) == QStringList{"Apple", "Orchard"}; },
                           QStringLiteral("Apple, then Orchard"), 30000);
        });
        j.step("title weight 0 and body weight 8, saved: the list re-sorts", [&] {
            app->click(QStringLiteral("searchSettingsButton"));
            const QString general = locale == QLatin1String("zh") ? QStringLiteral("一般搜索") : QStringLiteral("General search");
            chooseMenuRow(*app, general);
            app->waitFor(QStringLiteral("searchHighlightDialog"));
            const Item title = app->waitFor(QStringLiteral("weightSlider_title"));
            app->clickAt(title, QPoint(1, title.rect.height() / 2));
            const Item body = app->waitFor(QStringLiteral("weightSlider_body"));
            app->clickAt(body, QPoint(body.rect.width() - 2, body.rect.height() / 2));
            app->waitFor(QStringLiteral("weightValue_title"), [](const Item& i) { return i.text.startsWith(QLatin1Char('0')); });
            app->waitFor(QStringLiteral("weightValue_body"), [](const Item& i) { return i.text.startsWith(QLatin1Char('8')); });
            keepScreen(j, QStringLiteral("search_weights_") + locale, 1200);
            check(listedTitles(app->map()) == QStringList{"Apple", "Orchard"}, QStringLiteral("nothing applied before Save"));
            app->click(QStringLiteral("highlightSaveButton"));
            app->waitGone(QStringLiteral("searchHighlightDialog"));
            app->waitUntil([](const ItemMap& m) { return listedTitles(m) == QStringList{"Orchard", "Apple"}; },
                           QStringLiteral("Orchard, then Apple"));
            keepScreen(j, QStringLiteral("search_resorted_") + locale, 1200);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
        EXPECT_EQ(jqCompact(settings, QStringLiteral("[.app.weights.title, .app.weights.body]")), QStringLiteral("[0,8]"));
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, EditorDialogsJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::editor_dialogs
