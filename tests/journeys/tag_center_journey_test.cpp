// The tag center as a new user meets it, in English on the light theme and
// in Chinese on the dark one: Tags in the activity bar, a tag's right click,
// "Manage Tags..." opens the center over the vault's tagged notes; New Tag
// makes a tag; F2 renames a tag a note carries, whose header shows the new
// name at once and after a restart; the list, cards and cloud. (The main
// window is never narrower than 680, so the compact form is not met here.)
#include "journeys/journey.h"
#include "support/helpers.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <gtest/gtest.h>

namespace journeys::tag_center {

const QString kPassword = QStringLiteral("tulips-in-rows-7");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString manage;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Manage Tags...")},
        {"chinese_dark", "zh", "dark", QStringLiteral("管理标签...")},
    };
    return all;
}

void chooseFromMenu(AppRun& app, const QString& label) {
    std::optional<Item> hit;
    app.waitUntil([&](const ItemMap& m) { return (hit = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                  QStringLiteral("the menu row ") + label);
    app.click(*hit);
}

void openNote(AppRun& app, const QString& title) {
    std::optional<Item> row;
    app.waitUntil([&](const ItemMap& m) { return (row = shownWithText(m, QStringLiteral("tileTitle"), title)).has_value(); },
                  QStringLiteral("the row of ") + title);
    app.click(*row);
}

// The map does not count the header's chips as shown (they lie outside the
// clip it reads); their texts are read all the same.
void headerShows(AppRun& app, const QString& tag) {
    app.waitUntil([&](const ItemMap& m) {
        for (const Item& i : m.all(QStringLiteral("headerTagName"))) {
            if (i.text == tag) return true;
        }
        return false;
    }, QStringLiteral("the header's tag ") + tag);
}

class TagCenterJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TagCenterJourney, ManageTagsNewTagRenameAndTheViews) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme}, {"locale", look.locale}});
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Tags"));
        j.step("create the vault and fill it with tagged notes", [&] {
            createVault(*app, QStringLiteral("Tags"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillTagVault(folder, kPassword);
        });
        app = &j.start();
        j.step("Tags, a right click on home, Manage Tags...", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_tags"));
            const Item home = app->waitFor(QStringLiteral("tagNode_home"));
            app->rightClickAt(home, home.centre() - home.rect.topLeft());
            chooseFromMenu(*app, look.manage);
            app->waitFor(QStringLiteral("tagCenterSidebar"));
            // The center opens in its tree.
            app->waitFor(QStringLiteral("tagTreeRow_work"));
            app->click(QStringLiteral("tagCenterMode_list"));
            app->waitFor(QStringLiteral("tagListRow_work"));
            app->waitUntil([](const ItemMap& m) {
                const auto tags = m.shown(QStringLiteral("tagCenterStat_tags"));
                return tags && tags->text == QLatin1String("3");
            }, QStringLiteral("three tags counted"));
        });
        j.step("with nothing to clear, Escape leaves the center; Manage Tags opens it again", [&] {
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("tagCenterFrame"));
            const Item home = app->waitFor(QStringLiteral("tagNode_home"));
            app->rightClickAt(home, home.centre() - home.rect.topLeft());
            chooseFromMenu(*app, look.manage);
            app->waitFor(QStringLiteral("tagCenterSidebar"));
            app->click(QStringLiteral("tagCenterMode_list"));
            app->waitFor(QStringLiteral("tagListRow_work"));
        });
        j.step("New Tag makes ideas", [&] {
            app->click(QStringLiteral("tagCenterNewTag"));
            app->waitFor(QStringLiteral("tagCenterCreateField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("ideas"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("tagListRow_ideas"));
            app->waitGone(QStringLiteral("tagCenterCreateField"));
        });
        j.step("F2 renames home, which Cake carries, to house", [&] {
            app->click(QStringLiteral("tagListRow_home"));
            app->key(QStringLiteral("F2"));
            app->waitFor(QStringLiteral("tagCenterRenameField"), [](const Item& i) { return i.focus && i.text == "home"; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("house"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("tagListRow_house"));
            app->waitGone(QStringLiteral("tagListRow_home"));
        });
        j.step("the cards", [&] {
            app->click(QStringLiteral("tagCenterMode_card"));
            app->waitFor(QStringLiteral("tagCard_house"));
            app->waitUntil([](const ItemMap& m) {
                const auto n = m.shown(QStringLiteral("tagCardNotes_house"));
                return n && n->text == QLatin1String("1");
            }, QStringLiteral("house on one note"));
        });
        j.step("the cloud", [&] {
            app->click(QStringLiteral("tagCenterMode_cloud"));
            app->waitFor(QStringLiteral("tagCloudChip_work"));
        });
        j.step("closed: Cake's header shows house", [&] {
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenterFrame"));
            app->click(QStringLiteral("activity_library"));
            openNote(*app, QStringLiteral("Cake"));
            headerShows(*app, QStringLiteral("house"));
            EXPECT_EQ(quit(*app), 0);
        });
        app = &j.start();
        j.step("after a restart Cake still shows house", [&] {
            unlockAtLaunch(*app, kPassword);
            // Cake's tab comes back as it was left.
            headerShows(*app, QStringLiteral("house"));
            EXPECT_EQ(quit(*app), 0);
        });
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

INSTANTIATE_TEST_SUITE_P(Looks, TagCenterJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::tag_center
