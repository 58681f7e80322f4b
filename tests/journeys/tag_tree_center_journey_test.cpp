// The tag center's tree as a new user meets it, in English on the light
// theme and in Chinese on the dark one: Ctrl+Shift+T in the library opens
// the quick tag palette, Enter on its first entry opens the tag center in
// its tree; the vault's inferred parents show the review banner and, in
// review, their percentage badges; a tag dragged onto another moves under
// it (the row lights up while it hovers), one dragged with Ctrl held gains
// a membership badge; a right click, Rename, and the sidebar's tree shows
// the new name. The tag files are read back with jq after the app quits.
#include "journeys/journey.h"
#include "support/helpers.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::tag_tree_center {

const QString kPassword = QStringLiteral("tulips-in-rows-7");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString rename;
    QString banner;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Rename"),
         QStringLiteral("2 inferred suggestions to review")},
        {"chinese_dark", "zh", "dark", QStringLiteral("重命名"), QStringLiteral("有 2 条推断建议可审阅")},
    };
    return all;
}

// Press, held until the row lifts its chip (the long press needs the pointer
// still on the row when it ends, however late a busy application gets to
// the press), move over the target in steps, look at the target row's
// highlight, release; Ctrl is held from before the press to after the
// release when asked.
void dragOnto(Journey& j, AppRun& app, const QString& from, const QString& to, bool ctrl, const QString& shot) {
    const Item a = app.waitFor(QStringLiteral("tagTreeRow_") + from);
    const Item b = app.waitFor(QStringLiteral("tagTreeRow_") + to);
    const QString w = QString::number(a.window);
    const auto xdo = [&j](const QStringList& args) {
        const ToolResult r = j.desktop().xdo(args);
        check(r.code == 0, QStringLiteral("xdotool failed: ") + QString::fromUtf8(r.err));
    };
    // On the row's empty middle, clear of its expander and badges.
    const QPoint start(a.rect.left() + a.rect.width() * 6 / 10, a.centre().y());
    const QPoint end(b.rect.left() + b.rect.width() * 6 / 10, b.centre().y());
    if (ctrl) xdo({"keydown", "ctrl"});
    xdo({"mousemove", "--window", w, QString::number(start.x()), QString::number(start.y()), "mousedown", "1"});
    app.waitFor(QStringLiteral("tagDragGhost"));
    for (int i = 1; i <= 10; ++i) {
        const QPoint p = start + (end - start) * i / 10;
        xdo({"mousemove", "--window", w, QString::number(p.x()), QString::number(p.y())});
        QThread::msleep(40);
    }
    app.waitFor(QStringLiteral("tagDropHighlight_") + to);
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(shot + QStringLiteral(".png")));
    xdo({"mouseup", "1"});
    if (ctrl) xdo({"keyup", "ctrl"});
    app.waitGone(QStringLiteral("tagDropHighlight_") + to);
}

class TagTreeCenterJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TagTreeCenterJourney, PaletteTreeReviewDragsAndRename) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Tags"));
        j.step("create the vault and fill it with tags, some inferred", [&] {
            createVault(*app, QStringLiteral("Tags"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillTagVault(folder, kPassword, true);
        });
        app = &j.start();
        j.step("Ctrl+Shift+T in the library opens the palette", [&] {
            unlockAtLaunch(*app, kPassword);
            // The keys go to the library's search, not to an open note's text.
            app->click(QStringLiteral("explorerSearchField"));
            app->waitFor(QStringLiteral("explorerSearchField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+t"));
            app->waitFor(QStringLiteral("tagPaletteSearch"), [](const Item& i) { return i.focus; });
            app->waitFor(QStringLiteral("tagPaletteItem_action:open_center"));
        });
        j.step("Enter opens the tag center in its tree, with the review banner", [&] {
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("tagPalette"));
            app->waitFor(QStringLiteral("tagTreeView"));
            app->waitFor(QStringLiteral("tagTreeRow_work"));
            app->waitUntil([&](const ItemMap& m) {
                const auto count = m.shown(QStringLiteral("tagTreeReviewCount"));
                return count && count->text == look.banner;
            }, QStringLiteral("the banner's count"));
        });
        j.step("review shows the percentage badges", [&] {
            app->click(QStringLiteral("tagTreeReviewButton"));
            app->waitFor(QStringLiteral("tagTreeReviewHeader"));
            app->click(QStringLiteral("tagTreeExpander_work"));
            app->click(QStringLiteral("tagTreeExpander_home"));
            app->waitFor(QStringLiteral("tagTreeEvidence_draft"), [](const Item& i) { return i.visible; });
            app->waitFor(QStringLiteral("tagTreeEvidence_recipes"));
            app->waitFor(QStringLiteral("tagTreeConfirm_draft"));
            j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("review-badges.png")));
            app->click(QStringLiteral("tagTreeExitReview"));
            app->waitFor(QStringLiteral("tagTreeReviewBanner"));
        });
        j.step("home dragged onto 2024 moves under it", [&] {
            dragOnto(j, *app, QStringLiteral("home"), QStringLiteral("2024"), false, QStringLiteral("drop-highlight"));
            app->click(QStringLiteral("tagTreeExpander_2024"));
            app->waitUntil([](const ItemMap& m) {
                const auto y = m.shown(QStringLiteral("tagTreeRow_2024"));
                const auto h = m.shown(QStringLiteral("tagTreeRelation_home"));
                const auto yDot = m.shown(QStringLiteral("tagTreeRelation_2024"));
                return y && h && yDot && h->rect.left() > yDot->rect.left();
            }, QStringLiteral("home drawn under 2024"));
        });
        j.step("recipes dragged with Ctrl held onto work, then draft, gains a membership badge", [&] {
            dragOnto(j, *app, QStringLiteral("recipes"), QStringLiteral("work"), true, QStringLiteral("drop-highlight-ctrl"));
            // One manual parent gives no badge; the second Ctrl drop makes two.
            dragOnto(j, *app, QStringLiteral("recipes"), QStringLiteral("draft"), true, QStringLiteral("drop-highlight-ctrl2"));
            app->click(QStringLiteral("tagTreeExpander_draft"));
            app->waitFor(QStringLiteral("tagTreeMembership_recipes"));
        });
        j.step("a right click, Rename: home becomes house", [&] {
            const Item home = app->waitFor(QStringLiteral("tagTreeRow_home"));
            app->rightClickAt(home, QPoint(90, home.rect.height() / 2));
            std::optional<Item> hit;
            app->waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), look.rename)).has_value(); },
                           QStringLiteral("the menu's Rename"));
            app->click(*hit);
            app->waitFor(QStringLiteral("tagActionFieldInput"), [](const Item& i) { return i.focus && i.text == "home"; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("house"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("tagTreeRow_house"));
            app->waitGone(QStringLiteral("tagTreeRow_home"));
        });
        j.step("closed: the sidebar's tag tree shows house", [&] {
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenterFrame"));
            app->click(QStringLiteral("activity_tags"));
            app->waitFor(QStringLiteral("tagNode_work"));
            app->click(QStringLiteral("tagNode_work"));
            app->click(QStringLiteral("tagNode_2024"));
            app->waitFor(QStringLiteral("tagNode_house"));
            j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("sidebar-house.png")));
            EXPECT_EQ(quit(*app), 0);
        });
        const QString graph = folder + QStringLiteral("/tag_graph_v2.json");
        EXPECT_EQ(jqCompact(graph, QStringLiteral("[.tags.house.parents, .tags.home.deleted_at != null, .tags.recipes.parents]")),
                  QStringLiteral(R"([["2024"],true,["draft","work"]])"));
        const VaultDump dump = readVault(folder, kPassword);
        bool cake = false;
        for (const Json& n : dump.notes()) {
            if (n.value("title", "") != "Cake") continue;
            cake = true;
            QStringList tags;
            for (const Json& t : n["tags"]) tags << QString::fromStdString(t.get<std::string>());
            EXPECT_EQ(tags, QStringList{QStringLiteral("house")});
        }
        EXPECT_TRUE(cake);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, TagTreeCenterJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::tag_tree_center
