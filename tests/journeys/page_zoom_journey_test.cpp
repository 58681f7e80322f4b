// Lined paper and the zoomed page, as a user sees them: on lined paper a
// code block takes whole lines, so the text after it stays on the rules;
// Ctrl with the wheel zooms the page to 200 %, where the text is laid out
// anew and drawn at the zoomed size, and clicks and a block's drag by its
// grip still land where they are aimed.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace journeys::page_zoom {

const QString kVault = QStringLiteral("Zoom");
const QString kPassword = QStringLiteral("copper-kite-93");

std::optional<Item> block(const ItemMap& m, const QString& kind, const QString& text = {}) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == kind && (text.isEmpty() || QString(b.text).remove(QChar(0x200B)) == text)) return b;
    }
    return std::nullopt;
}

std::optional<Item> codeBlock(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.blockType == QLatin1String("code_block") || b.kind == QLatin1String("code_block")) return b;
    }
    return std::nullopt;
}

class PageZoomJourney : public ::testing::TestWithParam<const char*> {};

TEST_P(PageZoomJourney, LinedPaperKeepsBlocksOnTheRulesAndCtrlWheelZoomsThePageTo200) {
    const QString locale = QLatin1String(GetParam());
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", locale.toStdString()}, {"editor", Json{{"lined", true}}}});
    j.run([&] {
        AppRun* app = &j.start();
        double rule = 0;
        j.step("a note on lined paper with a code block between two paragraphs", [&] {
            createVault(*app, kVault, kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Above the code"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("/fence"));
            app->key(QStringLiteral("Return"));
            app->waitUntil([](const ItemMap& m) { return codeBlock(m).has_value(); }, QStringLiteral("the code block"));
            app->type(QStringLiteral("let answer = 42"));
            const ItemMap m = app->waitUntil(
                [](const ItemMap& m) {
                    const auto code = codeBlock(m);
                    return code && QString(code->text).contains(QLatin1String("answer"));
                },
                QStringLiteral("the code typed"));
            const Item above = *block(m, QStringLiteral("paragraph"), QStringLiteral("Above the code"));
            const Item code = *codeBlock(m);
            rule = above.rect.height();
            check(rule > 10, QStringLiteral("no line height: ") + above.describe());
            // Whole lines, give or take the rounding of the map to pixels.
            const double lines = code.rect.height() / rule;
            check(std::abs(lines - std::round(lines)) * rule <= 1.5 && lines >= 2,
                  QStringLiteral("the code block takes no whole number of lines: %1 over %2").arg(code.rect.height()).arg(rule));
        });
        j.step("Ctrl and the wheel zoom the page to 200 %", [&] {
            const Item code = *codeBlock(app->map());
            // One notch at a time, each answered before the next: a loaded
            // display server may hand several quick notches over as one
            // wheel event, which is one step.
            for (int notch = 0; notch < 14 && !app->waitFor(QStringLiteral("zoom_level")).text.contains(QLatin1String("200")); ++notch) {
                const QString before = app->waitFor(QStringLiteral("zoom_level")).text;
                const ToolResult r = j.desktop().xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(code.window), QString::number(code.rect.center().x()),
                                                      QString::number(code.rect.bottom() + 40), QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                                                      QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl")});
                check(r.code == 0, QStringLiteral("xdotool: ") + QString::fromUtf8(r.err));
                app->waitFor(QStringLiteral("zoom_level"), [&before](const Item& i) { return i.text != before; });
            }
            app->waitFor(QStringLiteral("zoom_level"), [](const Item& i) { return i.text.contains(QLatin1String("200")); });
            const ItemMap m = app->waitUntil(
                [rule](const ItemMap& m) {
                    const auto above = block(m, QStringLiteral("paragraph"), QStringLiteral("Above the code"));
                    return above && std::abs(above->rect.height() - 2 * rule) <= 2;
                },
                QStringLiteral("the lines twice as tall"));
            const Item page = *m.shown(QStringLiteral("pageScroll"));
            const Item above = *block(m, QStringLiteral("paragraph"), QStringLiteral("Above the code"));
            // The text is laid out again inside the pane; its start stays in view.
            check(above.rect.left() >= page.rect.left() && above.rect.left() < page.rect.center().x(),
                  QStringLiteral("the zoomed text left the pane: ") + above.describe() + QStringLiteral(" / ") + page.describe());
        });
        j.step("a click on the zoomed text puts the caret there", [&] {
            const Item above = *block(app->map(), QStringLiteral("paragraph"), QStringLiteral("Above the code"));
            app->clickAt(above, QPoint(40, above.rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" and more"));
            app->waitUntil([](const ItemMap& m) { return block(m, QStringLiteral("paragraph"), QStringLiteral("Above the code and more")).has_value(); },
                           QStringLiteral("typing at the clicked line"));
        });
        j.step("on the zoomed page a block is dragged by its grip below the code", [&] {
            const Item above = *block(app->map(), QStringLiteral("paragraph"), QStringLiteral("Above the code and more"));
            auto pointer = [&](QPoint at) {
                j.desktop().xdo({QStringLiteral("mousemove"), QStringLiteral("--window"),
                                 QString::number(above.window), QString::number(at.x()),
                                 QString::number(at.y())});
            };
            pointer(QPoint(above.rect.left() - 70, above.rect.center().y()));
            pointer(QPoint(above.rect.left() - 24, above.rect.center().y()));
            const Item handle = app->waitFor(QStringLiteral("blockDragHandle"));
            // The grip is drawn at the zoom too.
            check(handle.rect.width() >= 46, QStringLiteral("the grip is not zoomed: ") + handle.describe());
            const Item code = *codeBlock(app->map());
            pointer(handle.centre());
            j.desktop().xdo({QStringLiteral("mousedown"), QStringLiteral("1")});
            const QPoint to(code.rect.left() + 80, code.rect.bottom() - 6);
            for (int k = 1; k <= 10; ++k) pointer(handle.centre() + (to - handle.centre()) * k / 10);
            app->waitFor(QStringLiteral("blockDragIndicator"));
            j.desktop().xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitUntil(
                [](const ItemMap& m) {
                    const auto moved = block(m, QStringLiteral("paragraph"), QStringLiteral("Above the code and more"));
                    const auto c = codeBlock(m);
                    return moved && c && moved->rect.top() >= c->rect.bottom() - 2;
                },
                QStringLiteral("the paragraph below the code block"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, PageZoomJourney, ::testing::Values("en", "zh"));

}  // namespace journeys::page_zoom
