// A new user writes an untagged note; a few seconds later the tag bubble
// offers tags found in its words; one is accepted with its check mark, the
// rest all at once, and the note keeps them after quitting; dismissed, it
// stays away from the note. Once in English, once in Chinese in the dark look.
#include "journeys/journey.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

namespace journeys::tag_assistant {

const QString kPassword = QStringLiteral("bubbles-of-brass-8");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString title;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "light", QStringLiteral("Tags found for you")},
        {"chinese_dark", "zh", "dark", QStringLiteral("为你找到了几个标签")},
    };
    return all;
}

class TagAssistantJourney : public ::testing::TestWithParam<Look> {};

TEST_P(TagAssistantJourney, TheBubbleOffersTagsAndTheNoteKeepsThem) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"themeMode", look.theme}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/tag_bubble_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    QStringList offered;
    // The first check mark in each map read from the moment the bubble shows.
    QList<Item> marks;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("an untagged note about a project meeting and its budget", [&] {
            createVault(*app, QStringLiteral("Bubble"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Project meeting with the client about the budget."));
        });
        j.step("the bubble offers the tags a few seconds later", [&] {
            app->waitFor(QStringLiteral("tagAssistantTitle"), [&](const Item& i) { return i.visible && i.text == look.title; }, 30000);
            const ItemMap m = app->waitUntil(
                [&](const ItemMap& map) {
                    if (const std::optional<Item> mark = map.shown(QStringLiteral("tagAssistantChip_accept"))) marks << *mark;
                    return !map.shownWithPrefix(QStringLiteral("tagAssistantChipName")).isEmpty();
                },
                QStringLiteral("the suggested tags"));
            for (const Item& i : m.shownWithPrefix(QStringLiteral("tagAssistantChipName"))) offered << i.text;
            check(offered.contains(QStringLiteral("Work")) && offered.contains(QStringLiteral("Finance")),
                  QStringLiteral("offered: ") + offered.join(u','));
            check(m.shown(QStringLiteral("tagAssistantPill_rule")).has_value(), QStringLiteral("the Rule pill"));
            shot("offered");
        });
        j.step("the bubble takes clicks once it has come in: its check mark accepts the first tag", [&] {
            const int before = int(offered.size());
            // The bubble slides and fades in, taking no click until it rests.
            std::optional<Item> mark;
            QRect last;
            app->waitUntil([&](const ItemMap& m) {
                mark = m.shown(QStringLiteral("tagAssistantChip_accept"));
                if (!mark) return false;
                marks << *mark;
                const bool still = mark->rect == last;
                last = mark->rect;
                QThread::msleep(150);
                return still && mark->enabled;
            }, QStringLiteral("the first check mark at rest, taking clicks"));
            for (const Item& i : marks) {
                check(!i.enabled || i.rect == mark->rect,
                      QStringLiteral("the check mark took clicks on its way in: ") + i.describe());
            }
            app->click(*mark);
            app->waitUntil([before](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("tagAssistantChipName")).size() == before - 1; },
                           QStringLiteral("one chip fewer"));
            shot("one_accepted");
        });
        j.step("Accept all takes the rest and the bubble goes", [&] {
            app->click(QStringLiteral("tagAssistant_acceptAll"));
            app->waitGone(QStringLiteral("tagAssistantBubble"));
            shot("all_accepted");
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Bubble")), kPassword);
        ASSERT_EQ(vault.notes().size(), 1);
        QStringList stored = jsonTexts(vault.notes().first()["tags"]);
        stored.sort();
        offered.sort();
        EXPECT_EQ(stored, offered);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

// The bubble stays under a modal dialog's dimming; its close mark keeps it
// away from the note, through typing, past the 8 seconds after which it
// would look again.
TEST_P(TagAssistantJourney, TheBubbleStaysUnderModalsAndItsCloseMarkKeepsItAway) {
    const Look& look = GetParam();
    Journey j;
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"themeMode", look.theme}});
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/tag_bubble_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        Item accept;
        j.step("an untagged note gets the bubble", [&] {
            createVault(*app, QStringLiteral("Bubble"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Project meeting with the client about the budget."));
            app->waitFor(QStringLiteral("tagAssistantTitle"), [&](const Item& i) { return i.visible && i.text == look.title; }, 30000);
            // Where it rests: the bubble slides in.
            std::optional<Item> last;
            app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> now = m.shown(QStringLiteral("tagAssistant_acceptAll"));
                    const bool still = now && last && now->rect == last->rect;
                    last = now;
                    return still && now->enabled;
                },
                QStringLiteral("Accept all at rest, taking clicks"));
            accept = *last;
        });
        j.step("the settings center dims it with the rest of the window", [&] {
            const QPoint at = accept.windowGeometry.topLeft() + accept.centre();
            // Read once the screen there has settled, two frames alike.
            QRgb before = j.desktop().frame().pixel(at);
            for (Deadline steady(5000); !steady.passed();) {
                QThread::msleep(100);
                const QRgb again = j.desktop().frame().pixel(at);
                if (again == before) break;
                before = again;
            }
            app->key(QStringLiteral("ctrl+comma"));
            app->waitFor(QStringLiteral("settingsClose"));
            // The dimming fades in with the dialog.
            QRgb under = j.desktop().frame().pixel(at);
            for (Deadline faded(10000); qGray(under) + 20 >= qGray(before) && !faded.passed();) {
                QThread::msleep(100);
                under = j.desktop().frame().pixel(at);
            }
            shot("under_settings");
            check(qGray(under) + 20 < qGray(before),
                  QStringLiteral("Accept all is not dimmed: %1 before, %2 under the dialog").arg(qGray(before)).arg(qGray(under)));
            app->click(QStringLiteral("settingsClose"));
            app->waitGone(QStringLiteral("settingsDialog"));
        });
        j.step("the close mark dismisses it and it stays away", [&] {
            app->click(QStringLiteral("tagAssistantClose"));
            app->waitGone(QStringLiteral("tagAssistantBubble"));
            app->type(QStringLiteral(" More words about the plan for spring."));
            // The first look comes 8 s after a note shows, the next 3 s after typing.
            for (int i = 0; i < 24; ++i) {
                QThread::msleep(500);
                check(!app->map().shown(QStringLiteral("tagAssistantBubble")).has_value(),
                      QStringLiteral("the bubble came back after %1 ms").arg((i + 1) * 500));
            }
            shot("closed");
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, TagAssistantJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::tag_assistant
