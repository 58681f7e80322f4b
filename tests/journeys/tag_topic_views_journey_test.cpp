// The tag and topic views as a user meets them in a vault with tagged
// notes: Tags, Category shows the tags as chips and a chip narrows the list;
// Frequent expands a tag into its notes; Topics shows the board and the
// timeline; and the first start of a new day greets with the welcome panel,
// in Chinese when the system speaks it.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/qt_printers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace journeys::tag_topic_views {

const QString kPassword = QStringLiteral("lanterns-by-the-river-4");

void fillFixture(const QString& folder) {
    QProcess p;
    p.start(programPath(QStringLiteral("tag_vault_fixture_helper")), {folder});
    check(p.waitForStarted(10000), QStringLiteral("the fixture helper did not start"));
    p.write((kPassword + QLatin1Char('\n')).toUtf8());
    p.closeWriteChannel();
    check(p.waitForFinished(60000) && p.exitCode() == 0,
          QStringLiteral("the fixture helper failed: ") + QString::fromUtf8(p.readAllStandardError()));
}

bool textIs(const ItemMap& m, const QString& name, const QString& text) {
    const std::optional<Item> i = m.shown(name);
    return i && i->text == text;
}

// A new vault made in the app, then filled by the fixture helper with `flags`.
void createFilledVault(AppRun& app, const QString& folder, const QString& name, const QStringList& flags) {
    createVault(app, name, kPassword);
    EXPECT_EQ(quit(app), 0);
    fillVaultWith(QStringLiteral("tag_vault_fixture_helper"), folder, kPassword, flags);
}

// The board's plus button: "Create Topic" with a name, then its snack;
// the list of topics stays as it was (nothing is created).
void createTopic(AppRun& app, const QString& name, const QString& snack, const std::function<void()>& shoot) {
    app.click(QStringLiteral("topicNewButton"));
    app.waitFor(QStringLiteral("createTopicFieldInput"), [](const Item& i) { return i.focus; });
    app.type(name);
    shoot();
    const qint64 mark = app.passingMark();
    app.click(QStringLiteral("createTopicCreate"));
    app.waitGone(QStringLiteral("createTopicDialog"));
    app.waitForPassing(QStringLiteral("snackBar"), snack, mark);
    check(!app.map().shown(QStringLiteral("boardChip_") + name.trimmed()), QStringLiteral("no topic was created"));
}

TEST(TagTopicViewsJourney, CategoryFrequentBoardTimelineAndTheDaysWelcome) {
    Journey j;
    // Each view in each language, kept with the step shots.
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    // Each start runs at noon of the day (then of the next), so that a run
    // across a midnight still sees one day and then the next.
    const QDate today = QDate::currentDate();
    const QMap<QString, QString> onToday = clockAtNoonOf(today);
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Topics"));
        j.step("create the vault and fill it with tagged notes", [&] {
            createVault(*app, QStringLiteral("Topics"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("tag_vault_fixture_helper"), folder, kPassword, {}, onToday);
        });
        app = &j.start(onToday);
        j.step("the same day again: no welcome panel; Tags, Category shows the chips", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("activity_tags"));
            check(!app->map().shown(QStringLiteral("welcomePanel")), QStringLiteral("the panel shows twice in one day"));
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagSubViewTab_facet"));
            app->waitFor(QStringLiteral("facetChip_work"));
            app->waitFor(QStringLiteral("facetChip_home"));
            app->waitFor(QStringLiteral("facetGroup_uncategorized"));
            shoot("category-en");
        });
        j.step("a chip tap narrows the list to the tag's notes", [&] {
            app->click(QStringLiteral("facetChip_home"));
            app->waitUntil([](const ItemMap& m) {
                return m.shown(QStringLiteral("tagFilterNote_0")) && !m.shown(QStringLiteral("tagFilterNote_1")) &&
                       !m.shown(QStringLiteral("facetChip_work")) && !m.shownWithPrefix(QStringLiteral("facetGroupDot_")).isEmpty();
            }, QStringLiteral("only Cake listed, with its tag selected"));
            shoot("category-narrowed-en");
            app->click(QStringLiteral("activity_library"));
            app->waitUntil([](const ItemMap& m) {
                return m.shown(QStringLiteral("titleTile0")) && !m.shown(QStringLiteral("titleTile1"));
            }, QStringLiteral("the library lists one note"));
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagFilterClear"));
            app->waitFor(QStringLiteral("facetChip_work"));
        });
        j.step("Frequent: a suggested tag expands with its notes", [&] {
            app->click(QStringLiteral("tagSubViewTab_usage"));
            app->waitFor(QStringLiteral("usageChip_recent_home"));
            app->click(QStringLiteral("usageChip_recommended_work"));
            app->waitUntil([](const ItemMap& m) {
                return m.shown(QStringLiteral("usagePreviewRow_recent_1")) &&
                       !m.shown(QStringLiteral("usagePreviewRow_recent_2")) && m.shown(QStringLiteral("tagFilterNote_1"));
            }, QStringLiteral("work, now used, in the recent group with its two notes"));
            shoot("frequent-en");
            app->click(QStringLiteral("tagFilterClear"));
            app->waitGone(QStringLiteral("tagFilterClear"));
        });
        j.step("Topics: the board and the timeline", [&] {
            app->click(QStringLiteral("activity_topics"));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("topicHeroTitle"), QStringLiteral("work")) && m.shown(QStringLiteral("boardChip_home")) &&
                       m.shown(QStringLiteral("topicLane_other"));
            }, QStringLiteral("the board of work"));
            app->click(QStringLiteral("boardChip_home"));
            app->waitUntil([](const ItemMap& m) { return textIs(m, QStringLiteral("topicHeroTitle"), QStringLiteral("home")); },
                           QStringLiteral("the board of home"));
            app->click(QStringLiteral("boardChip_home"));
            app->waitUntil([](const ItemMap& m) { return textIs(m, QStringLiteral("topicHeroTitle"), QStringLiteral("work")); },
                           QStringLiteral("deselected: the board of work again"));
            shoot("board-en");
            createTopic(*app, QStringLiteral(" garden "), QStringLiteral("(Placeholder) New topic: garden"),
                        [&] { shoot("create-topic-en"); });
            app->click(QStringLiteral("modeTab_topicTimeline"));
            app->waitUntil([](const ItemMap& m) {
                return textIs(m, QStringLiteral("timelineLabel_0"), QStringLiteral("This Week")) && m.shown(QStringLiteral("timelineNote_0_1"));
            }, QStringLiteral("this week's two notes of work"));
            shoot("timeline-en");
            app->click(QStringLiteral("activity_library"));
            EXPECT_EQ(quit(*app), 0);
        });
        QMap<QString, QString> nextDay = clockAtNoonOf(today.addDays(1));
        nextDay.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        app = &j.start(nextDay);
        j.step("the next day's first start greets with the welcome panel", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("welcomePanel"));
            app->waitFor(QStringLiteral("welcomeGreeting"));
            app->waitFor(QStringLiteral("welcomeNote_3"));
            shoot("welcome-zh");
            app->click(QStringLiteral("activity_topics"));
            app->click(QStringLiteral("modeTab_topicTimeline"));
            app->waitUntil([](const ItemMap& m) {
                return m.shown(QStringLiteral("timelineLabel_0")) && !textIs(m, QStringLiteral("timelineLabel_0"), QStringLiteral("This Week"));
            }, QStringLiteral("the timeline in the system's language"));
            shoot("timeline-zh");
            app->click(QStringLiteral("modeTab_topicBoard"));
            app->waitFor(QStringLiteral("topicLane_other"));
            shoot("board-zh");
            createTopic(*app, QStringLiteral("花园"), QStringLiteral("（占位）新建主题：花园"),
                        [&] { shoot("create-topic-zh"); });
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagSubViewTab_facet"));
            app->waitFor(QStringLiteral("facetChip_work"));
            shoot("category-zh");
            app->click(QStringLiteral("tagSubViewTab_usage"));
            app->waitFor(QStringLiteral("usageChip_recent_work"));
            shoot("frequent-zh");
            app->click(QStringLiteral("activity_library"));
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            EXPECT_EQ(quit(*app), 0);
        });
        const VaultDump dump = readVault(folder, kPassword);
        EXPECT_EQ(dump.notes().size(), 4u) << "nothing of the vault was lost";
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// The sub-view tabs, then the filter panel's tag card and its sheet of the
// tags past the six, in English and then in Chinese.
TEST(TagTopicViewsJourney, TheSubViewTabsTheFilterCardAndTheSheetOfMoreTags) {
    Journey j;
    const auto shoot = [&j](const char* name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    };
    // How many rows the titles list shows.
    const auto listed = [](const ItemMap& m) {
        int n = 0;
        while (m.shown(QStringLiteral("titleTile%1").arg(n))) ++n;
        return n;
    };
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Tags"));
        j.step("create the vault and fill it with seven tags", [&] {
            createVault(*app, QStringLiteral("Tags"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("tag_vault_fixture_helper"), folder, kPassword, {QStringLiteral("--more-tags")});
        });
        for (const bool chinese : {false, true}) {
            const QString lang = chinese ? QStringLiteral("zh") : QStringLiteral("en");
            const auto shot = [&](const char* name) { shoot(qPrintable(QString::fromLatin1(name) + QLatin1Char('-') + lang)); };
            QMap<QString, QString> env;
            if (chinese) env.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
            app = &j.start(env);
            j.step(QStringLiteral("Tags: the three sub-view tabs (%1)").arg(lang), [&] {
                unlockAtLaunch(*app, kPassword);
                app->click(QStringLiteral("activity_tags"));
                app->waitFor(QStringLiteral("tagSubViewTab_hierarchy"));
                app->waitFor(QStringLiteral("tagSubViewTab_facet"));
                app->waitFor(QStringLiteral("tagSubViewTab_usage"));
                app->waitFor(QStringLiteral("tagNode_work"));
                if (!chinese) {
                    // At the default width the tabs are icons only.
                    check(app->map().shown(QStringLiteral("tagSubViewTab_facet"))->rect.width() < 40,
                          QStringLiteral("compact tabs at 380 px"));
                    shot("subview-compact");
                    const Item handle = app->waitFor(QStringLiteral("sidebarResizeHandle"));
                    const QString w = QString::number(handle.window);
                    const QPoint a = handle.centre();
                    j.desktop().xdo({"mousemove", "--window", w, QString::number(a.x()),
                                     QString::number(a.y()), "mousedown", "1"});
                    for (int i = 1; i <= 10; ++i) {
                        j.desktop().xdo({"mousemove", "--window", w, QString::number(a.x() + i * 16), QString::number(a.y())});
                        QThread::msleep(30);
                    }
                    j.desktop().xdo({"mouseup", "1"});
                }
                app->waitUntil([](const ItemMap& m) {
                    const auto tab = m.shown(QStringLiteral("tagSubViewTab_facet"));
                    return tab && tab->rect.width() > 44;
                }, QStringLiteral("labelled tabs on a 540 px sidebar"));
                shot("subview-hierarchy");
                app->click(QStringLiteral("tagSubViewTab_usage"));
                app->waitFor(QStringLiteral("usageChip_recommended_work"));
                shot("subview-frequent");
            });
            j.step(QStringLiteral("the filter panel's tag card narrows the list (%1)").arg(lang), [&] {
                app->click(QStringLiteral("activity_library"));
                app->click(QStringLiteral("filterButton"));
                scrollWithin(*app, j.desktop(), QStringLiteral("filterPanel"), QStringLiteral("tagCardMore"));
                check(!app->map().shown(QStringLiteral("tagCardChip_travel")), QStringLiteral("the seventh tag is on the card"));
                app->click(QStringLiteral("tagCardChip_home"));
                app->waitUntil([&](const ItemMap& m) { return listed(m) == 1; }, QStringLiteral("only Cake listed"));
                shot("tag-card");
            });
            j.step(QStringLiteral("the sheet adds the seventh tag; Clear Selection then Apply empties the filter (%1)").arg(lang), [&] {
                app->click(QStringLiteral("tagCardMore"));
                app->waitFor(QStringLiteral("allTagsSheet"));
                app->waitFor(QStringLiteral("allTagsChip_travel"));
                app->click(QStringLiteral("allTagsSearch"));
                app->type(QStringLiteral("TRA"));
                app->waitFor(QStringLiteral("allTagsChip_travel"));
                app->click(QStringLiteral("allTagsChip_travel"));
                shot("all-tags-sheet");
                app->click(QStringLiteral("allTagsApply"));
                app->waitGone(QStringLiteral("allTagsSheet"));
                app->waitUntil([&](const ItemMap& m) { return listed(m) == 2; }, QStringLiteral("Cake and Trip listed"));
                app->click(QStringLiteral("tagCardMore"));
                app->waitFor(QStringLiteral("allTagsSheet"));
                app->click(QStringLiteral("allTagsClearSelection"));
                app->click(QStringLiteral("allTagsApply"));
                app->waitGone(QStringLiteral("allTagsSheet"));
                app->waitUntil([&](const ItemMap& m) { return listed(m) == 5; }, QStringLiteral("all five notes listed"));
                app->click(QStringLiteral("filterButton"));
                EXPECT_EQ(quit(*app), 0);
            });
        }
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// Discover Topics from the board: without AI it says so; with the local
// model server set up it lists the garden notes as one cluster, and applying
// it puts the named tag on those notes. Then the same in Chinese.
TEST(TagTopicViewsJourney, DiscoverTopicsSaysWhenAiIsMissingThenTagsAClusterOverTheLocalServer) {
    Journey j;
    const auto shoot = [&j](const QString& name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
    };
    j.run([&] {
        ModelServer server(QStringLiteral(R"({"name":"Gardening","reason":"Notes on growing plants","confidence":0.9})"));
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Garden"));
        j.step("create the vault and fill it with the garden notes", [&] {
            createFilledVault(*app, folder, QStringLiteral("Garden"), {QStringLiteral("--garden")});
        });
        app = &j.start();
        j.step("without AI the dialog says it is not configured", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_topics"));
            app->click(QStringLiteral("topicDiscoverButton"));
            app->waitFor(QStringLiteral("discoveryErrorText"),
                         [](const Item& i) { return i.text.startsWith(QStringLiteral("AI provider not configured.")); });
            app->waitFor(QStringLiteral("discoveryRetry"));
            shoot(QStringLiteral("discover-no-ai-en"));
            app->click(QStringLiteral("discoveryClose"));
            app->waitGone(QStringLiteral("topicDiscoveryDialog"));
            app->click(QStringLiteral("activity_library"));
        });
        j.step("the local server set up in the settings center", [&] { setUpLocalAi(*app, j.desktop(), server.openAiBase()); });
        const auto discover = [&](const QString& lang, const QString& applied) {
            app->click(QStringLiteral("activity_topics"));
            app->click(QStringLiteral("topicDiscoverButton"));
            app->waitFor(QStringLiteral("discoveryClusterName_0"), [](const Item& i) { return i.text == QStringLiteral("Gardening"); }, 60000);
            check(!app->map().shown(QStringLiteral("discoveryCluster_1")), QStringLiteral("one cluster only"));
            app->click(QStringLiteral("discoveryClusterHeader_0"));
            app->waitFor(QStringLiteral("discoveryClusterNote_0_2"));
            shoot(QStringLiteral("discover-clusters-") + lang);
            app->click(QStringLiteral("discoveryApply_0"));
            app->waitFor(QStringLiteral("discoveryAppliedText"), [&](const Item& i) { return i.text == applied; });
            app->waitFor(QStringLiteral("discoveryApplied_0"));
            shoot(QStringLiteral("discover-applied-") + lang);
            app->click(QStringLiteral("discoveryClose"));
            app->waitGone(QStringLiteral("topicDiscoveryDialog"));
        };
        j.step("Discover Topics lists the garden cluster and applies its tag", [&] {
            discover(QStringLiteral("en"), QStringLiteral("1 tag(s) applied"));
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagSubViewTab_hierarchy"));
            app->waitFor(QStringLiteral("tagNode_Gardening"));
        });
        j.step("in Chinese", [&] {
            switchToChinese(*app);
            discover(QStringLiteral("zh"), QStringLiteral("已应用 1 个标签"));
            EXPECT_EQ(quit(*app), 0);
        });
        int tagged = 0;
        for (const Json& note : readVault(folder, kPassword).notes()) {
            tagged += json::dumpString(note).contains(QStringLiteral("Gardening"));
        }
        EXPECT_EQ(tagged, 3) << "the three garden notes carry the discovered tag";
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(TagTopicViewsJourney, SmartClassifyGroupsTheTagsByTheRulesThenByTheModelAndKeepsWhatWasApplied) {
    Journey j;
    const auto shoot = [&j](const QString& name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
    };
    const auto groups = [](const ItemMap& m, const QString& prefix) { return m.shownWithPrefix(QStringLiteral("facetGroup_") + prefix).size(); };
    j.run([&] {
        ModelServer server(QStringLiteral(
            R"([{"label":"Work","icon":"work","tags":["work","2024"]},{"label":"Home","tags":["home"]},)"
            R"({"label":"Leisure","icon":"music","tags":["travel","books","music","garden"]}])"));
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Domains"));
        j.step("create the vault and fill it with seven tags", [&] {
            createFilledVault(*app, folder, QStringLiteral("Domains"), {QStringLiteral("--more-tags")});
        });
        app = &j.start();
        j.step("without AI, Smart Classify proposes the rules' grouping and Apply makes it the sections", [&] {
            unlockAtLaunch(*app, kPassword);
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagSubViewTab_facet"));
            app->waitFor(QStringLiteral("tagFacetClassifyLabel"), [](const Item& i) { return i.text == QStringLiteral("Smart Classify"); });
            shoot(QStringLiteral("classify-button-en"));
            app->click(QStringLiteral("tagFacetClassify"));
            // No pair of the store's three tags shares two notes: one rule domain named after the most used
            // tag; the four tags only the notes name stay uncategorised.
            app->waitFor(QStringLiteral("domainCard_work"));
            app->waitFor(QStringLiteral("domainPreviewSummary"), [](const Item& i) { return i.text == QStringLiteral("1 domains, 7 tags"); });
            shoot(QStringLiteral("classify-rule-preview-en"));
            app->click(QStringLiteral("domainPreviewApply"));
            app->waitGone(QStringLiteral("domainPreview"));
            app->waitUntil([&](const ItemMap& m) { return groups(m, QStringLiteral("rule_0_")) == 1 && groups(m, QStringLiteral("uncategorized")) == 1; },
                           QStringLiteral("one rule section and the uncategorised one"));
            app->waitFor(QStringLiteral("tagFacetClassifyLabel"), [](const Item& i) { return i.text == QStringLiteral("Reclassify"); });
            shoot(QStringLiteral("classify-rule-applied-en"));
            // A tap on the active activity folds the sidebar: leave it for the next visit.
            app->click(QStringLiteral("activity_library"));
        });
        j.step("the local server set up in the settings center", [&] { setUpLocalAi(*app, j.desktop(), server.openAiBase()); });
        j.step("Reclassify asks the model; the domains it fills become the sections", [&] {
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagSubViewTab_facet"));
            app->click(QStringLiteral("tagFacetClassify"));
            app->waitFor(QStringLiteral("domainCard_Home"), [](const Item&) { return true; }, 60000);
            app->waitFor(QStringLiteral("domainPreviewSummary"), [](const Item& i) { return i.text == QStringLiteral("2 domains, 7 tags"); });
            shoot(QStringLiteral("classify-ai-preview-en"));
            app->click(QStringLiteral("domainPreviewApply"));
            app->waitGone(QStringLiteral("domainPreview"));
            // Leisure names only tags the store does not hold, so it is no domain.
            app->waitUntil([&](const ItemMap& m) { return groups(m, QStringLiteral("domain_")) == 2 && groups(m, QStringLiteral("rule_")) == 0; },
                           QStringLiteral("the model's two sections"));
            app->waitFor(QStringLiteral("facetChip_travel"));
            shoot(QStringLiteral("classify-ai-applied-en"));
            app->click(QStringLiteral("activity_library"));
        });
        j.step("in Chinese the button and the preview speak it; Cancel keeps the sections", [&] {
            switchToChinese(*app);
            app->click(QStringLiteral("activity_tags"));
            app->click(QStringLiteral("tagSubViewTab_facet"));
            app->waitFor(QStringLiteral("tagFacetClassifyLabel"), [](const Item& i) { return i.text == QStringLiteral("重新分类"); });
            shoot(QStringLiteral("classify-applied-zh"));
            app->click(QStringLiteral("tagFacetClassify"));
            app->waitFor(QStringLiteral("domainCard_Home"), [](const Item&) { return true; }, 60000);
            shoot(QStringLiteral("classify-ai-preview-zh"));
            app->click(QStringLiteral("domainPreviewCancel"));
            app->waitGone(QStringLiteral("domainPreview"));
            check(groups(app->map(), QStringLiteral("domain_")) == 2, QStringLiteral("a cancelled preview changes nothing"));
            EXPECT_EQ(quit(*app), 0);
        });
        app = &j.start();
        j.step("after a restart the applied domains are still the sections", [&] {
            unlockAtLaunch(*app, kPassword);
            // The app comes back on the activity and sub-view it was left on.
            app->waitFor(QStringLiteral("tagSubViewTab_facet"));
            app->click(QStringLiteral("tagSubViewTab_facet"));
            app->waitUntil([&](const ItemMap& m) { return groups(m, QStringLiteral("domain_")) == 2; }, QStringLiteral("the stored sections"));
            EXPECT_EQ(quit(*app), 0);
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

TEST(TagTopicViewsJourney, TheModelSortsTheBoardsNotesIntoLanesAndItsRolesOutliveARestart) {
    Journey j;
    const auto shoot = [&j](const QString& name) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
    };
    const auto onlyIdeas = [](const ItemMap& m) {
        return textIs(m, QStringLiteral("topicHeroTitle"), QStringLiteral("work")) && m.shown(QStringLiteral("laneNote_idea_0")) &&
               m.shown(QStringLiteral("laneNote_idea_1")) && !m.shown(QStringLiteral("topicLane_project")) &&
               !m.shown(QStringLiteral("topicLane_other"));
    };
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Lanes"));
        j.step("create the vault and fill it with tagged notes", [&] {
            createVault(*app, QStringLiteral("Lanes"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillFixture(folder);
        });
        {
            ModelServer server(QStringLiteral(R"([{"role":"idea","confidence":0.9,"reason":"ideas"},{"role":"idea","confidence":0.8,"reason":"ideas"}])"));
            app = &j.start();
            j.step("without AI the rules put Plan under Project and Memo under Other", [&] {
                unlockAtLaunch(*app, kPassword);
                app->click(QStringLiteral("activity_topics"));
                app->waitUntil([](const ItemMap& m) {
                    return m.shown(QStringLiteral("laneNote_project_0")) && m.shown(QStringLiteral("laneNote_other_0"));
                }, QStringLiteral("the rules' lanes"));
                app->click(QStringLiteral("activity_library"));
            });
            j.step("the local server set up in the settings center", [&] { setUpLocalAi(*app, j.desktop(), server.openAiBase()); });
            j.step("with AI the board asks the model once and both notes move to Idea", [&] {
                app->click(QStringLiteral("activity_topics"));
                app->waitUntil(onlyIdeas, QStringLiteral("both notes in the Idea lane"), 60000);
                shoot(QStringLiteral("lanes-ai-en"));
                EXPECT_EQ(quit(*app), 0);
            });
        }
        QMap<QString, QString> chinese;
        chinese.insert(QStringLiteral("LANG"), QStringLiteral("zh_CN.UTF-8"));
        app = &j.start(chinese);
        j.step("after a restart, with the model gone, the vault's cached roles keep the lanes", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("activity_topics"));
            if (!app->map().shown(QStringLiteral("topicBoard"))) app->click(QStringLiteral("activity_topics"));
            app->waitUntil(onlyIdeas, QStringLiteral("both notes still in the Idea lane"));
            shoot(QStringLiteral("lanes-cached-zh"));
            EXPECT_EQ(quit(*app), 0);
        });
        check(QFile::exists(QDir(folder).filePath(QStringLiteral("derived/ai_topic_cache.enc.json"))),
              QStringLiteral("the roles are kept in the vault's sealed cache"));
    });
}

}  // namespace journeys::tag_topic_views
