// A new user opens a note from the library and adds a diagram with "/": the
// block shows "Start → End" drawn. In the split view an added edge shows in
// the picture after Ctrl+Enter; a template makes it a sequence diagram; the
// theme chip goes through every theme; the width grip narrows the picture;
// the full-screen editor draws what is typed after a pause. After a restart
// the source, the theme and the width are still there. In English and in
// Chinese.
#include "journeys/journey.h"

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

#include <iostream>

namespace journeys::diagram_block {

const QString kPassword = QStringLiteral("diagram-block-11");

struct Look {
    const char* locale;
    QString title;
    QStringList themeLabels;  // modern, minimal, blueprint, pastel, custom
};

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// Pixels of the picture that are neither the paper nor near it: the drawn
// boxes, lines and labels.
int inkedPixels(const QImage& screen, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(screen.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) < 235 || qGreen(p) < 235 || qBlue(p) < 235) ++n;
        }
    }
    return n;
}

Item shownPicture(AppRun& app, const QString& name = QStringLiteral("diagramPicture")) {
    return app.waitFor(name, [](const Item& i) { return i.visible && i.rect.width() > 40 && i.rect.height() > 20; },
                       60000);
}

// The picture as it stands twice running: rendering and layout are done.
Item pictureAtRest(AppRun& app, const QString& name = QStringLiteral("diagramPicture"),
                   const std::function<bool(const Item&)>& wanted = {}) {
    std::optional<Item> hit, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            before = std::exchange(hit, m.shown(name));
            return hit && before && hit->rect == before->rect && hit->rect.width() > 40 && !m.shown(QStringLiteral("diagramBusy")) &&
                   (!wanted || wanted(*hit));
        },
        QStringLiteral("the diagram's picture at rest"), 60000);
    return *hit;
}

int drawnIn(Journey& j, const Item& picture) {
    const QImage screen = j.desktop().grabWindow(picture.window);
    check(!screen.isNull(), QStringLiteral("the window could not be grabbed"));
    return inkedPixels(screen, picture.rect);
}

std::optional<Item> diagramBlock(const ItemMap& m) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (QString(b.text).contains(QLatin1String("graph TD")) || QString(b.text).contains(QLatin1String("sequenceDiagram"))) return b;
    }
    return std::nullopt;
}

// The note's line of text above the diagram, where it stays: just after the
// note opens its header can still be growing above it, and a click on the
// line as it was lands in the title.
Item planLine(AppRun& app) {
    std::optional<Item> plan, before;
    app.waitUntil(
        [&](const ItemMap& m) {
            std::optional<Item> now;
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                if (b.text == QLatin1String("Plan")) now = b;
            before = std::exchange(plan, now);
            const std::optional<Item> header = m.shown(QStringLiteral("noteHeader"));
            return plan && before && plan->rect == before->rect && header && header->rect.height() > 0 &&
                   plan->rect.top() >= header->rect.bottom();
        },
        QStringLiteral("the note's line at rest below the note's header"));
    return *plan;
}

void chooseTheme(AppRun& app, const QString& id, const QString& label) {
    app.click(QStringLiteral("diagramThemeChip"));
    app.click(app.waitFor(QStringLiteral("diagramThemeRow_") + id));
    app.waitFor(QStringLiteral("diagramThemeLabel"), [&](const Item& i) { return i.text == label; });
}

void runJourney(const Look& look) {
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note in the library, opened from its row", [&] {
            createVault(*app, QStringLiteral("Diagrams"), kPassword);
            newNoteWithBodyAndTitle(*app, look.title, QStringLiteral("Plan"));
            app->click(QStringLiteral("tab0"));
            app->key(QStringLiteral("ctrl+w"));
            app->waitGone(QStringLiteral("tab0"));
            app->click(waitForTitleRow(*app, look.title));
            const Item plan = planLine(*app);
            app->clickAt(plan, QPoint(plan.rect.width() - 4, plan.rect.height() / 2));
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
                        if (b.focus && b.text == QLatin1String("Plan")) return true;
                    return false;
                },
                QStringLiteral("the caret in the note's line"));
            app->key(QStringLiteral("End"));
            app->key(QStringLiteral("Return"));
            waitForTheCaretInANewNotesBody(*app);
        });
        j.step("\"/\" then Diagram: the block shows Start → End drawn", [&] {
            // The menu is longer than its card: the block's id narrows it to the row.
            app->type(QStringLiteral("/"));
            app->waitFor(QStringLiteral("slashMenu"));
            app->type(QStringLiteral("diagram"));
            app->click(app->waitFor(QStringLiteral("slashRow_diagram"), [](const Item& i) { return i.rect.height() > 30; }));
            app->waitGone(QStringLiteral("slashRow_diagram"));
            const Item picture = pictureAtRest(*app);
            const int drawn = drawnIn(j, picture);
            std::cout << "drawn pixels of the new block: " << drawn << std::endl;
            check(drawn > 400, QStringLiteral("the new block shows no drawn diagram (%1)").arg(drawn));
            shot(j, QStringLiteral("inserted"));
        });
        int twoNodesHeight = 0;
        j.step("split view, an added edge, Ctrl+Enter: the picture follows", [&] {
            const Item before = pictureAtRest(*app);
            twoNodesHeight = before.rect.height();
            app->multiClickAt(app->waitFor(QStringLiteral("diagramPreview")), QPoint(20, 20), 2);
            app->waitFor(QStringLiteral("diagramCodeField"), [](const Item& i) { return i.visible && i.focus; });
            app->key(QStringLiteral("ctrl+End"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("B --> C[Done]"));
            app->waitFor(QStringLiteral("diagramModifiedHint"));
            app->key(QStringLiteral("ctrl+Return"));
            const Item after = pictureAtRest(*app, QStringLiteral("diagramPicture"),
                                             [&](const Item& i) { return i.rect.height() > 0 && i.rect != before.rect; });
            app->waitGone(QStringLiteral("diagramModifiedHint"));
            check(drawnIn(j, after) > 400, QStringLiteral("the split view shows no picture"));
            shot(j, QStringLiteral("split_edge"));
        });
        j.step("Templates: a sequence diagram", [&] {
            const Item before = pictureAtRest(*app);
            app->click(QStringLiteral("diagramTemplateButton"));
            app->click(app->waitFor(QStringLiteral("diagramTemplateCard_sequence")));
            app->waitFor(QStringLiteral("diagramCodeField"), [](const Item& i) { return i.text.startsWith(u"sequenceDiagram"); });
            pictureAtRest(*app, QStringLiteral("diagramPicture"), [&](const Item& i) { return i.rect != before.rect; });
            shot(j, QStringLiteral("template_sequence"));
        });
        j.step("the theme chip through each theme", [&] {
            const char* ids[] = {"minimal", "blueprint", "pastel", "custom", "modern", "blueprint"};
            const int index[] = {1, 2, 3, 4, 0, 2};
            for (int k = 0; k < 6; ++k) {
                chooseTheme(*app, QString::fromLatin1(ids[k]), look.themeLabels[index[k]]);
                if (QLatin1String(ids[k]) == QLatin1String("custom")) {
                    app->waitFor(QStringLiteral("diagramAccentPicker"));
                    shot(j, QStringLiteral("theme_custom_accent"));
                    app->key(QStringLiteral("Escape"));
                    app->waitGone(QStringLiteral("diagramAccentPicker"));
                }
                pictureAtRest(*app);
                shot(j, QStringLiteral("theme_") + QLatin1String(ids[k]));
            }
        });
        int draggedWidth = 0;
        j.step("back to the preview, the width grip narrows the picture", [&] {
            // A click on the paragraph above leaves the edit state.
            const Item plan = planLine(*app);
            app->clickAt(plan, QPoint(plan.rect.width() - 4, plan.rect.height() / 2));
            app->waitGone(QStringLiteral("diagramCodeField"));
            const Item before = pictureAtRest(*app);
            const Item preview = app->waitFor(QStringLiteral("diagramPreview"));
            pointerTo(j, preview, preview.centre());
            // The grip shows under the pointer; it is taken where it rests.
            std::optional<Item> handle, last;
            app->waitUntil(
                [&](const ItemMap& map) {
                    last = std::exchange(handle, map.shown(QStringLiteral("diagramWidthHandle")));
                    return handle && last && handle->rect == last->rect;
                },
                QStringLiteral("the width grip at rest"));
            pointerTo(j, *handle, handle->centre());
            xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
            for (int k = 1; k <= 3; ++k) pointerTo(j, *handle, handle->centre() - QPoint(5 * k, 0));
            app->waitFor(QStringLiteral("diagramResizing"));
            for (int k = 1; k <= 10; ++k) pointerTo(j, *handle, handle->centre() - QPoint(15 + 15 * k, 0));
            xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
            app->waitGone(QStringLiteral("diagramResizing"));
            const Item after = pictureAtRest(*app, QStringLiteral("diagramPicture"),
                                             [&](const Item& i) { return i.rect.width() < before.rect.width() - 100; });
            draggedWidth = after.rect.width();
            std::cout << "picture width " << before.rect.width() << " -> " << draggedWidth << std::endl;
            shot(j, QStringLiteral("narrowed"));
        });
        j.step("full screen: what is typed draws after a pause", [&] {
            app->multiClickAt(app->waitFor(QStringLiteral("diagramPreview")), QPoint(20, 20), 2);
            app->waitFor(QStringLiteral("diagramCodeField"), [](const Item& i) { return i.visible; });
            app->click(QStringLiteral("diagramFullscreenButton"));
            const Item before = pictureAtRest(*app, QStringLiteral("diagramFullscreenPicture"));
            app->waitFor(QStringLiteral("diagramFullscreenCode"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+End"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("Bob->>Alice: Bye"));
            // No key press from here: the picture follows on its own.
            const Item after = pictureAtRest(*app, QStringLiteral("diagramFullscreenPicture"),
                                             [&](const Item& i) { return i.rect != before.rect; });
            check(drawnIn(j, after) > 400, QStringLiteral("the full-screen editor shows no picture"));
            shot(j, QStringLiteral("fullscreen"));
            app->click(QStringLiteral("diagramFullscreenExit"));
            app->waitGone(QStringLiteral("diagramFullscreen"));
            app->waitFor(QStringLiteral("diagramCodeField"), [](const Item& i) { return i.text.endsWith(u"Bob->>Alice: Bye"); });
            const Item plan = planLine(*app);
            app->clickAt(plan, QPoint(plan.rect.width() - 4, plan.rect.height() / 2));
            app->waitGone(QStringLiteral("diagramCodeField"));
            app->waitUntil(
                [](const ItemMap& map) {
                    const std::optional<Item> b = diagramBlock(map);
                    return b && b->text.endsWith(u"Bob->>Alice: Bye");
                },
                QStringLiteral("the block holding the line typed full screen"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Diagrams")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        bool found = false;
        for (const Json& b : vault.notes().front().value("blocks", Json::array())) {
            if (json::str(b, "type") != u"diagram") continue;
            found = true;
            EXPECT_EQ(json::dumpString(b["attrs"]["options"]["theme"]), "\"blueprint\"");
            EXPECT_TRUE(b["attrs"].contains("displayWidth"));
        }
        EXPECT_TRUE(found) << "no diagram block stored";

        AppRun& again = j.start();
        j.step("after a restart: source, theme and width are kept", [&] {
            unlockAtLaunch(again, kPassword);
            again.click(waitForTitleRow(again, look.title));
            const Item picture = pictureAtRest(again);
            check(std::abs(picture.rect.width() - draggedWidth) <= 2,
                  QStringLiteral("the width came back as %1, not %2").arg(picture.rect.width()).arg(draggedWidth));
            again.waitUntil(
                [](const ItemMap& map) {
                    const std::optional<Item> b = diagramBlock(map);
                    return b && b->text.endsWith(u"Bob->>Alice: Bye");
                },
                QStringLiteral("the source kept"));
            again.multiClickAt(again.waitFor(QStringLiteral("diagramPreview")), QPoint(20, 20), 2);
            again.waitFor(QStringLiteral("diagramThemeLabel"), [&](const Item& i) { return i.text == look.themeLabels[2]; });
            shot(j, QStringLiteral("restarted"));
            again.key(QStringLiteral("Escape"));
            again.waitGone(QStringLiteral("diagramCodeField"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(again), 0); });
        EXPECT_EQ(again.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
        (void)twoNodesHeight;
    });
}

TEST(DiagramBlockJourney, InEnglish) {
    runJourney({"en", QStringLiteral("Flow"),
                {QStringLiteral("Modern"), QStringLiteral("Minimal"), QStringLiteral("Blueprint"), QStringLiteral("Pastel"),
                 QStringLiteral("Custom")}});
}

TEST(DiagramBlockJourney, InChinese) {
    runJourney({"zh", QStringLiteral("流程"),
                {QStringLiteral("现代"), QStringLiteral("极简"), QStringLiteral("蓝图"), QStringLiteral("柔彩"),
                 QStringLiteral("自定义")}});
}

}  // namespace journeys::diagram_block
