// The floating chat as a user arranges it, on the local model server: the
// panel dragged by its title bar and narrowed by its right edge until it
// stops at 360 (narrow, it offers its history as a button); minimised to the
// capsule, a question typed there opens the panel on the streamed answer,
// whose Create Reminder opens the reminder dialog titled from the answer;
// AI Template... offers the templates in the conversation, and a template's
// answer is applied over the note; after a restart the panel comes back where it was left, at the same size.
// Once in English, once in Chinese.
#include "journeys/journey.h"
#include "journeys/languages.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace journeys::ai_chat_float {

const QString kPassword = QStringLiteral("float-of-felt-7");

const char* kReminderAnswer = "## 1. **Call the bank** about the card\n\nThey close at five, so call before noon.";
const char* kTemplateAnswer = "# Errand plan\n\n- Call the bank before noon\n- Buy tomatoes at the market";

// The note's paragraph holding `words`, until it holds the caret: the
// editor's keys apply there.
void clickTheNote(AppRun& app, const QString& words = QStringLiteral("errands")) {
    std::optional<Item> paragraph;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.kind != QLatin1String("heading") && b.text.contains(words)) paragraph = b;
            }
            return paragraph.has_value();
        },
        QStringLiteral("the note's paragraph"), 60000);
    app.click(*paragraph);
    app.waitUntil(
        [](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.focus) return true;
            }
            return false;
        },
        QStringLiteral("the caret in the note"));
}

// A press at `from`, the pointer taken to `to` in small steps, the release.
void dragBy(Journey& j, const Item& in, QPoint from, QPoint to) {
    pointerTo(j, in, from);
    xdo(j, {QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int k = 1; k <= 10; ++k) {
        pointerTo(j, in, from + (to - from) * k / 10);
        QThread::msleep(20);
    }
    xdo(j, {QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool near(int a, int b) { return std::abs(a - b) <= 3; }

class AiChatFloatJourney : public ::testing::TestWithParam<Language> {};

TEST_P(AiChatFloatJourney, MoveNarrowAskFromTheCapsuleAndFindItAgain) {
    const Language& look = GetParam();
    Journey j;
    QTemporaryDir answers;
    ModelServer server(Json{{"BANK-ERRAND", kReminderAnswer}, {"reorganize the note content above", kTemplateAnswer}},
                       answers.filePath(QStringLiteral("answers.json")));
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    QRect placed;
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a note, and AI pointed at the local server", [&] {
            createVault(*app, QStringLiteral("Errands"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("Saturday errands before the market."));
            setUpLocalAi(*app, j.desktop(), server.openAiBase());
        });
        j.step("Ctrl+Shift+A floats the panel; its title bar drags it", [&] {
            clickTheNote(*app);
            app->key(QStringLiteral("ctrl+shift+a"));
            app->waitFor(QStringLiteral("aiChatEmptyState"));
            const Item box = app->waitFor(QStringLiteral("aiChatPanelBox"), [](const Item& i) { return i.rect.width() >= 360; });
            const Item title = app->waitFor(QStringLiteral("aiChatTitle"));
            // Grabbed right of its title text, clear of the buttons.
            const QPoint grip(title.rect.right() + 30, title.rect.center().y());
            const QPoint shift(-160, 70);
            dragBy(j, title, grip, grip + shift);
            const Item moved = app->waitFor(QStringLiteral("aiChatPanelBox"), [&](const Item& i) {
                return near(i.rect.left(), box.rect.left() + shift.x()) && near(i.rect.top(), box.rect.top() + shift.y());
            });
            check(moved.rect.size() == box.rect.size(),
                  QStringLiteral("the move changed the size: ") + moved.describe() + QStringLiteral(" / ") + box.describe());
        });
        j.step("its right edge narrows it until it stops at 360; narrow, it shows its history as a button", [&] {
            const Item box = app->waitFor(QStringLiteral("aiChatPanelBox"));
            app->waitFor(QStringLiteral("aiChatHistoryRail"));
            const Item edge = app->waitFor(QStringLiteral("aiChatResize_right"));
            const QPoint from = edge.centre();
            dragBy(j, edge, from, from - QPoint(400, 0));
            placed = app->waitFor(QStringLiteral("aiChatPanelBox"), [](const Item& i) { return i.rect.width() == 360; }).rect;
            check(near(placed.left(), box.rect.left()) && near(placed.top(), box.rect.top()) &&
                      placed.height() == box.rect.height(),
                  QStringLiteral("the right edge moved more than itself: %1,%2 %3x%4 / ")
                          .arg(placed.left()).arg(placed.top()).arg(placed.width()).arg(placed.height()) +
                      box.describe());
            app->waitFor(QStringLiteral("aiChatHistoryButton"));
            app->waitGone(QStringLiteral("aiChatHistoryRail"));
            keepScreen(j, QStringLiteral("narrow_panel_%1").arg(QLatin1String(look.name)));
        });
        j.step("minimised to the capsule, a question typed there opens the panel on its answer", [&] {
            app->click(QStringLiteral("aiChatMinimize"));
            app->waitGone(QStringLiteral("aiChatPanelBox"));
            const Item capsule = app->waitFor(QStringLiteral("aiChatCapsule"));
            check(near(capsule.rect.left(), placed.left()) && near(capsule.rect.top(), placed.top()),
                  QStringLiteral("the capsule is not where the panel was: ") + capsule.describe());
            check(capsule.rect.width() == 140, QStringLiteral("an empty capsule is not 140 wide: ") + capsule.describe());
            app->click(QStringLiteral("aiChatCapsuleField"));
            app->waitFor(QStringLiteral("aiChatCapsuleField"), [](const Item& i) { return i.focus; });
            app->type(QStringLiteral("What is the BANK-ERRAND"));
            // The capsule widens with its text, never past 256.
            app->waitFor(QStringLiteral("aiChatCapsule"), [](const Item& i) { return i.rect.width() > 140 && i.rect.width() <= 256; });
            keepScreen(j, QStringLiteral("capsule_question_%1").arg(QLatin1String(look.name)));
            app->key(QStringLiteral("Return"));
            app->waitFor(QStringLiteral("aiChatPanelBox"));
            app->waitFor(QStringLiteral("aiChatUserText"), [](const Item& i) { return i.text == u"What is the BANK-ERRAND"; });
            app->waitFor(QStringLiteral("aiChatRichText"), [](const Item& i) { return i.text.contains(QLatin1String("before noon")); }, 60000);
            app->waitGone(QStringLiteral("aiChatStreamingCaret"), 60000);
        });
        j.step("the answer's Create Reminder opens the reminder dialog titled from the answer", [&] {
            const Item answer = app->waitFor(QStringLiteral("aiChatAnswer"));
            pointerTo(j, answer, answer.centre());
            const Item remind = app->waitFor(QStringLiteral("aiChatReminderAnswer"), [](const Item& i) { return i.enabled; });
            keepScreen(j, QStringLiteral("answer_actions_%1").arg(QLatin1String(look.name)));
            app->click(remind);
            app->waitFor(QStringLiteral("quickReminderTitle"), [](const Item& i) { return i.text == u"Call the bank about the card"; });
            keepScreen(j, QStringLiteral("reminder_from_answer_%1").arg(QLatin1String(look.name)));
            app->click(QStringLiteral("quickReminderCancel"));
            app->waitGone(QStringLiteral("quickReminderDialog"));
        });
        j.step("AI Template... lists the templates; a work template reorganises the note and Apply puts it in place", [&] {
            if (!app->map().shown(QStringLiteral("aiChatAction_more"))) app->click(QStringLiteral("aiChatActionsToggle"));
            app->click(QStringLiteral("aiChatAction_more"));
            app->click(QStringLiteral("aiChatAction_templates"));
            app->waitFor(QStringLiteral("aiChatTemplatePicker"));
            app->waitFor(QStringLiteral("aiChatTemplate_meeting_notes"));
            keepScreen(j, QStringLiteral("template_picker_%1").arg(QLatin1String(look.name)));
            app->waitFor(QStringLiteral("aiChatTemplate_lecture_notes"));
            app->click(QStringLiteral("aiChatTemplateCategory_work"));
            app->waitGone(QStringLiteral("aiChatTemplate_lecture_notes"));
            app->click(app->waitFor(QStringLiteral("aiChatTemplate_weekly_report")));
            app->waitGone(QStringLiteral("aiChatTemplatePicker"));
            app->waitUntil(
                [](const ItemMap& m) {
                    for (const Item& i : m.all(QStringLiteral("aiChatRichText"))) {
                        if (i.visible && i.text.contains(QLatin1String("Buy tomatoes"))) return true;
                    }
                    return false;
                },
                QStringLiteral("the template's answer"), 60000);
            app->waitGone(QStringLiteral("aiChatStreamingCaret"), 60000);
            ItemMap shown = app->map();
            std::optional<Item> last;
            for (const Item& a : shown.all(QStringLiteral("aiChatAnswer"))) {
                if (a.visible && (!last || a.rect.top() > last->rect.top())) last = a;
            }
            check(last.has_value(), QStringLiteral("no answer shown"));
            pointerTo(j, *last, last->centre());
            app->click(app->waitFor(QStringLiteral("aiChatApplyAnswer"), [](const Item& i) { return i.enabled; }));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == u"Errand plan"; }, 30000);
            app->waitUntil([](const ItemMap& m) { return editorShows(m, QStringLiteral("Buy tomatoes at the market")); },
                           QStringLiteral("the reorganised note"));
            keepScreen(j, QStringLiteral("template_applied_%1").arg(QLatin1String(look.name)));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });

        app = &j.start();
        j.step("after a restart the panel comes back where it was left, at the same size", [&] {
            unlockAtLaunch(*app, kPassword);
            app->waitFor(QStringLiteral("titleField"), {}, 60000);
            clickTheNote(*app, QStringLiteral("tomatoes"));
            app->key(QStringLiteral("ctrl+shift+a"));
            app->waitFor(QStringLiteral("aiChatPanelBox"), [&](const Item& i) { return i.rect == placed; });
            app->waitFor(QStringLiteral("aiChatHistoryButton"));
        });
        j.step("quit again", [&] { EXPECT_EQ(quit(*app), 0); });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, AiChatFloatJourney, ::testing::ValuesIn(englishAndChinese()), languageName);

}  // namespace journeys::ai_chat_float
