// A new user meets the toolbox beside a note: the edge handle opens it on
// the outline, a heading there jumps in the note and the level filter keeps
// the top levels; the Properties tab renames the note, makes it a task, pins
// it and adds a tag; closed and opened again it comes back on Properties,
// and after a restart it is open again on Properties. Once in English on
// light paper, once in Chinese on dark paper.
#include "journeys/journey.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QThread>

namespace journeys::toolbox {

const QString kPassword = QStringLiteral("drawer-lantern-77");

struct Look {
    const char* name;
    const char* locale;
    const char* paper;
    QString kindTask, pinned;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "#EFF3E8", "Task", "Pinned"},
        {"chinese", "zh", "#263238", QStringLiteral("任务"), QStringLiteral("已置顶")},
    };
    return all;
}

class ToolboxJourney : public ::testing::TestWithParam<Look> {};

TEST_P(ToolboxJourney, OutlineAndPropertiesAsANewUserMeetsThem) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"editor", Json{{"paperColorHex", look.paper}}}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/toolbox_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault and a note with headings", [&] {
            createVault(*app, QStringLiteral("Drawer"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            for (const char* line : {"# Alpha", "first part", "## Beta", "second part", "### Deep", "detail", "# Gamma", "last part"}) {
                app->type(QString::fromLatin1(line));
                app->key(QStringLiteral("Return"));
            }
            app->waitUntil([](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("editorBlock")).size() >= 8; },
                           QStringLiteral("the typed blocks"));
        });
        j.step("the edge handle opens the toolbox on the outline", [&] {
            app->click(QStringLiteral("edgeToolboxZone"));
            waitForToolboxOpen(*app);
            app->waitFor(QStringLiteral("outlineTab"));
            app->waitFor(QStringLiteral("toolboxHeading3"), [](const Item& i) { return i.visible; });
            // The last heading typed is listed with its text, not empty.
            app->waitFor(QStringLiteral("outlineHeadingText3"), [](const Item& i) { return i.text == QLatin1String("Gamma"); });
            shot("outline");
        });
        j.step("a heading in the outline jumps there", [&] {
            app->click(QStringLiteral("toolboxHeading3"));
            app->waitFor(QStringLiteral("outlineTab"));
        });
        j.step("the level filter keeps H1 and H2", [&] {
            app->click(QStringLiteral("outlineLevelFilter"));
            app->click(QStringLiteral("frostedMenuRow1"));
            app->waitGone(QStringLiteral("frostedMenuPanel"));
            app->waitUntil([](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("toolboxHeading")).size() == 3; },
                           QStringLiteral("Alpha, Beta and Gamma only"));
            shot("filtered");
        });
        j.step("Properties: a new title", [&] {
            app->click(QStringLiteral("toolboxTab_1"));
            app->click(QStringLiteral("propertiesTitle"));
            app->waitFor(QStringLiteral("propertiesTitleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Plan"));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("propertiesTitle"), [](const Item& i) { return i.visible && i.text == QLatin1String("Plan"); });
        });
        j.step("Properties: pinned, and the kind becomes a task", [&] {
            app->click(QStringLiteral("propertiesToggle_pinned"));
            app->waitFor(QStringLiteral("propertiesToggleLabel_pinned"), [&](const Item& i) { return i.text == look.pinned; });
            app->click(QStringLiteral("propertiesKindBadge"));
            app->click(QStringLiteral("frostedMenuRow1"));
            app->waitFor(QStringLiteral("propertiesDueText"), [](const Item& i) { return i.visible && !i.text.isEmpty(); });
            app->waitFor(QStringLiteral("propertiesKindLabel"), [&](const Item& i) { return i.text == look.kindTask; });
            app->waitGone(QStringLiteral("frostedMenuPanel"));
        });
        j.step("Properties: a tag added through its dialog", [&] {
            app->click(QStringLiteral("propertiesAddTag"));
            app->waitFor(QStringLiteral("addTagField"), [](const Item& i) { return i.focus; });
            app->click(QStringLiteral("addTagAdd"));  // blank: the dialog stays
            app->click(QStringLiteral("addTagField"));
            app->waitFor(QStringLiteral("addTagField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("work"));
            app->click(QStringLiteral("addTagAdd"));
            app->waitGone(QStringLiteral("addTagField"));
            app->waitFor(QStringLiteral("propertiesTag_work"));
            shot("properties");
        });
        j.step("closed with Escape, opened again on Properties, then quit", [&] {
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("propertiesTab"));
            app->click(QStringLiteral("edgeToolboxZone"));
            app->waitFor(QStringLiteral("propertiesTab"));
            EXPECT_EQ(quit(*app), 0);
        });
        const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
        EXPECT_EQ(jqCompact(settings, QStringLiteral("[.ui_editor.navPrefs.toolboxOpen, .ui_editor.navPrefs.toolboxTab]")),
                  QStringLiteral("[true,1]"));

        app = &j.start();
        j.step("after a restart the toolbox is open on Properties", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("propertiesTitle"), [](const Item& i) { return i.visible && i.text == QLatin1String("Plan"); });
            app->waitFor(QStringLiteral("propertiesTag_work"));
            app->waitFor(QStringLiteral("propertiesKindLabel"), [&](const Item& i) { return i.text == look.kindTask; });
            shot("restart");
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });

        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Drawer")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        const Json note = vault.notes()[0];
        EXPECT_EQ(json::str(note, "title"), "Plan");
        // The pin made in Properties is in the note's record and its document.
        EXPECT_TRUE(note.value("pinned", false));
        EXPECT_TRUE(note.value("meta", Json::object()).value("pinned", false));
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, ToolboxJourney, ::testing::ValuesIn(looks()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace journeys::toolbox
