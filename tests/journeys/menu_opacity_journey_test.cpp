// Without a GPU (the software scene graph) nothing behind a frosted panel is
// blurred: the editor's context menu and its submenu must then hide the text
// they lie over instead of letting it show through.
#include "journeys/journey.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace journeys::menu_opacity {

const QString kPassword = QStringLiteral("frosted-glass-4");
const QString kLine = QStringLiteral("Words under the menu, written across the whole width of the page, line ");

// Dark pixels (text) in a band of columns between two rows. A band, not one
// column: the lines are alike, so one column may fall between two letters of
// every line.
int darkPixels(const QImage& image, int left, int right, int top, int bottom) {
    int dark = 0;
    for (int x = std::max(0, left); x <= std::min(image.width() - 1, right); ++x) {
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) dark += qGray(image.pixel(x, y)) < 110;
    }
    return dark;
}

// How far apart the lightest and darkest pixel of the band are.
int spread(const QImage& image, int left, int right, int top, int bottom) {
    int lo = 255, hi = 0;
    for (int x = std::max(0, left); x <= std::min(image.width() - 1, right); ++x) {
        for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
            const int g = qGray(image.pixel(x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    }
    return hi - lo;
}

// The panel's right margin, which no row draws into: only its fill shows
// there, or the text behind when the panel lets it through.
struct Margin {
    int left, right, top, bottom;
};
Margin rightMargin(const Item& panel) {
    return {panel.rect.right() - 8, panel.rect.right() - 3, panel.rect.top() + 8, panel.rect.bottom() - 8};
}

void expectOpaque(const QImage& before, const QImage& after, const Item& panel) {
    const Margin m = rightMargin(panel);
    check(darkPixels(before, m.left, m.right, m.top, m.bottom) > 10,
          QStringLiteral("no text lies behind %1, so the check would prove nothing").arg(panel.describe()));
    EXPECT_LE(spread(after, m.left, m.right, m.top, m.bottom), 8) << "the text shows through " << panel.describe().toStdString();
}

TEST(MenuOpacityJourney, OnTheSoftwareSceneGraphMenusHideTheTextBehindThem) {
    Journey j;
    QStringList lines;
    for (int i = 1; i <= 12; ++i) lines << kLine + QString::number(i);
    j.run([&] {
        AppRun* app = &j.start({{QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software")}});
        j.step("create the vault", [&] { createVault(*app, QStringLiteral("Glass"), kPassword); });
        j.step("write lines of text", [&] {
            newNoteWithTheCaretInItsBody(*app);
            for (const QString& line : lines) {
                app->type(line);
                app->key(QStringLiteral("Return"));
            }
            app->waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                        if (b.text == lines.back()) return true;
                    }
                    return false;
                },
                QStringLiteral("the last line on screen"));
        });
        j.step("the context menu and its submenu hide the text", [&] {
            std::optional<Item> first;
            for (const Item& b : app->map().shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.text == lines.front()) first = b;
            }
            check(first.has_value(), QStringLiteral("the first line is not shown"));
            app->rightClickAt(*first, QPoint(first->rect.width() / 3, first->rect.height() / 2));
            const Item menu = app->waitFor(QStringLiteral("contextMenu"));
            const QImage withMenu = j.desktop().grabWindow(menu.window);
            check(!withMenu.isNull(), QStringLiteral("the window could not be grabbed"));

            app->click(app->waitFor(QStringLiteral("contextRow_format")));
            const Item submenu = app->waitFor(QStringLiteral("contextSubmenu"));
            const QImage withSubmenu = j.desktop().grabWindow(submenu.window);
            app->key(QStringLiteral("Escape"));
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("contextMenu"));

            // What lies behind both panels, taken once they are gone: a loaded
            // machine may show a window grabbed mid-draw, so it is taken again
            // after the next frame until the text shows in it.
            QImage before;
            for (int attempt = 0; attempt < 10; ++attempt) {
                app->map();
                before = j.desktop().grabWindow(first->window);
                const auto shows = [&before](const Item& panel) {
                    const Margin m = rightMargin(panel);
                    return darkPixels(before, m.left, m.right, m.top, m.bottom) > 10;
                };
                if (!before.isNull() && shows(menu) && shows(submenu)) break;
            }
            expectOpaque(before, withMenu, menu);
            expectOpaque(before, withSubmenu, submenu);
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Glass")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        const QStringList blocks = VaultDump::blockLines(vault.notes().front());
        for (const QString& line : lines) EXPECT_TRUE(blocks.contains(QStringLiteral("paragraph: ") + line)) << line.toStdString();
    });
}

}  // namespace journeys::menu_opacity
