// A tag's look given in the style editor as a new user would, in English on
// the light theme and in Chinese on the dark one: Tags in the activity bar, a
// right click on a tag, Edit Style; a preset, an icon found in the icon
// selector, a colour typed in the colour dialog and a bolder, wider type on
// the Texture tab; Save, and the sidebar's chip and a note's header take the
// colour at once, the sidebar also after a restart. From the tag center, Enter
// on the selected tag opens the editor too. The stored styles are read back
// with jq after the app quits.
#include "journeys/journey.h"
#include "support/helpers.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace journeys::tag_style {

const QString kPassword = QStringLiteral("violet-chips-9");
// The colour typed in the colour dialog; a filled chip is painted in it.
const QColor kPicked(0xD8, 0x1B, 0x60);

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString editStyle;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Edit Style")},
        {"chinese_dark", "zh", "dark", QStringLiteral("修改样式")},
    };
    return all;
}

// Pixels of the item, as drawn in its window, close to `color`.
int pixelsNear(Journey& j, const Item& item, const QColor& color) {
    const QImage shot = j.desktop().grabWindow(item.window);
    int n = 0;
    for (int y = item.rect.top(); y <= item.rect.bottom(); ++y) {
        for (int x = item.rect.left(); x <= item.rect.right(); ++x) {
            if (!shot.rect().contains(x, y)) continue;
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= 12 && std::abs(c.green() - color.green()) <= 12 &&
                std::abs(c.blue() - color.blue()) <= 12)
                ++n;
        }
    }
    return n;
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

class TagStyleJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TagStyleJourney, EditStyleFromTheSidebarAndTheTagCenter) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Styles"));
        j.step("create the vault and fill it with tags", [&] {
            createVault(*app, QStringLiteral("Styles"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillTagVault(folder, kPassword);
        });
        app = &j.start();
        j.step("Tags, a right click on work, Edit Style opens the editor", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_tags"));
            const Item work = app->waitFor(QStringLiteral("tagNode_work"));
            app->rightClickAt(work, QPoint(40, work.rect.height() / 2));
            std::optional<Item> hit;
            app->waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), look.editStyle)).has_value(); },
                           QStringLiteral("the menu's Edit Style"));
            app->click(*hit);
            app->waitFor(QStringLiteral("tagStyleEditor"));
            app->waitFor(QStringLiteral("styleEditorTagName"), [](const Item& i) { return i.text == "work"; });
            shot(j, QStringLiteral("01-style-tab"));
        });
        j.step("the Work preset, then a rocket from the icon selector", [&] {
            app->click(QStringLiteral("stylePreset_work"));
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("styleTab"), QStringLiteral("styleChooseIcon")));
            app->waitFor(QStringLiteral("iconSelectorDialog"));
            app->click(QStringLiteral("iconSearch"));
            app->type(QStringLiteral("rocket"));
            const Item tile = app->waitFor(QStringLiteral("iconTile_rocket"));
            shot(j, QStringLiteral("02-icon-selector"));
            app->click(tile);
            app->waitGone(QStringLiteral("iconSelectorDialog"));
        });
        j.step("a colour typed in the colour dialog", [&] {
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("styleTab"), QStringLiteral("styleCustomColor")));
            app->waitFor(QStringLiteral("customColorDialog"));
            app->click(QStringLiteral("customColorHex"));
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("#D81B60"));
            app->waitFor(QStringLiteral("customColorHex"), [](const Item& i) { return i.text == "#D81B60"; });
            shot(j, QStringLiteral("03-colour-dialog"));
            app->click(QStringLiteral("customColorConfirm"));
            app->waitGone(QStringLiteral("customColorDialog"));
        });
        j.step("the Texture tab: bold and wide type", [&] {
            app->click(QStringLiteral("styleEditorTab1"));
            app->waitFor(QStringLiteral("textureTab"));
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("textureTab"), QStringLiteral("choice_fontWeight_2")));
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("textureTab"), QStringLiteral("choice_letterSpacing_2")));
            shot(j, QStringLiteral("04-texture-tab"));
            app->click(QStringLiteral("styleEditorTab2"));
            app->waitFor(QStringLiteral("rulesTab"));
            shot(j, QStringLiteral("05-rules-tab"));
        });
        j.step("Save: the sidebar's chip and a note's header take the colour at once", [&] {
            app->click(QStringLiteral("styleEditorSave"));
            app->waitGone(QStringLiteral("tagStyleEditor"));
            const Item work = app->waitFor(QStringLiteral("tagNode_work"));
            check(pixelsNear(j, work, kPicked) > 40, QStringLiteral("the work chip is not drawn in the picked colour"));
            shot(j, QStringLiteral("06-sidebar-after-save"));
            // Memo, opened from under work, marks its tag with the colour in its header.
            app->click(work);
            app->click(QStringLiteral("tagTreeNote_Memo"));
            const Item chip = app->waitFor(QStringLiteral("tagChip_0"));
            app->waitUntil([&](const ItemMap&) { return pixelsNear(j, chip, kPicked) > 10; },
                           QStringLiteral("Memo's header chip in the picked colour"));
            shot(j, QStringLiteral("06b-note-header"));
        });
        j.step("the tag center: home selected, Enter opens its editor, a swatch, Save", [&] {
            app->click(QStringLiteral("explorerSearchField"));
            app->waitFor(QStringLiteral("explorerSearchField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+t"));
            app->waitFor(QStringLiteral("tagPaletteItem_action:open_center"));
            app->key(QStringLiteral("Return"));
            app->waitGone(QStringLiteral("tagPalette"));
            const Item home = app->waitFor(QStringLiteral("tagTreeRow_home"));
            app->clickAt(home, QPoint(home.rect.width() * 6 / 10, home.rect.height() / 2));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("tagStyleEditor"));
            app->waitFor(QStringLiteral("styleEditorTagName"), [](const Item& i) { return i.text == "home"; });
            app->click(scrollWithin(*app, j.desktop(), QStringLiteral("styleTab"), QStringLiteral("styleSwatch_success")));
            shot(j, QStringLiteral("07-center-editor"));
            app->click(QStringLiteral("styleEditorSave"));
            app->waitGone(QStringLiteral("tagStyleEditor"));
            app->waitFor(QStringLiteral("tagTreeRow_home"));
            shot(j, QStringLiteral("08-center-after-save"));
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenterFrame"));
            EXPECT_EQ(quit(*app), 0);
        });
        const QString styles = folder + QStringLiteral("/tag_styles_v2.json");
        EXPECT_EQ(jqCompact(styles, QStringLiteral(".work")),
                  QStringLiteral(R"({"color_hex":"#D81B60","variant":"filled","icon":{"type":"material","value":"rocket"},)"
                                 R"("font_weight":700,"letter_spacing":1})"));
        EXPECT_EQ(jqCompact(styles, QStringLiteral(".home | [.semantic, .color_hex]")), QStringLiteral(R"(["success",null])"));
        app = &j.start();
        j.step("after a restart the sidebar's chip keeps the colour", [&] {
            unlockAtLaunch(*app, kPassword);
            // The sidebar comes back on the Tags view it was left on.
            app->waitFor(QStringLiteral("activity_tags"));
            if (!app->waitUntil([](const ItemMap& m) { return m.shown(QStringLiteral("tagNode_work")) || m.shown(QStringLiteral("explorerSearchField")); },
                                QStringLiteral("the sidebar"))
                     .shown(QStringLiteral("tagNode_work")))
                app->click(QStringLiteral("activity_tags"));
            const Item work = app->waitFor(QStringLiteral("tagNode_work"));
            app->waitUntil([&](const ItemMap&) { return pixelsNear(j, work, kPicked) > 40; },
                           QStringLiteral("the work chip in the picked colour"));
            shot(j, QStringLiteral("09-sidebar-after-restart"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, TagStyleJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::tag_style
