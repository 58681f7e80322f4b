// A new user meets the formatting strip above a note: in the rich editor,
// Bold from the strip, the More menu, and the strip's touch-sized form in a
// window under 600 wide; in Markdown source, the More menu's Insert template
// fills the note from the picker. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "support/json_text.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QThread>

namespace journeys::pane_toolbar {

const QString kPassword = QStringLiteral("strip-of-brass-52");

struct Look {
    const char* name;
    const char* locale;
    bool source;
    const char* openInNewWindow;
    const char* fullTemplate;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_rich", "en", false, "Open in New Window", ""},
        {"chinese_rich", "zh", false, "在新窗口打开", ""},
        {"english_source", "en", true, "", "Meeting Notes"},
        {"chinese_source", "zh", true, "", "会议纪要"},
    };
    return all;
}

class PaneToolbarJourney : public ::testing::TestWithParam<Look> {};

TEST_P(PaneToolbarJourney, TheStripFormatsAndItsMenusAct) {
    const Look& look = GetParam();
    Journey j;
    Json settings{{"locale", look.locale}, {"enableMultiTab", false}};
    if (look.source) settings["previewMode"] = "markdown";
    writeAppSettings(j.folders(), settings);
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/toolbar_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault and a new note", [&] {
            createVault(*app, QStringLiteral("Strip"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            if (look.source) {
                // A note to link to later, named by its heading.
                app->click(QStringLiteral("newNoteButton"));
                app->click(app->waitFor(QStringLiteral("sourceField")));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("# Project Plan"));
                app->waitFor(QStringLiteral("tileTitle"), [](const Item& i) { return i.text == QLatin1String("Project Plan"); });
                app->click(QStringLiteral("newNoteButton"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.isEmpty(); });
                app->click(app->waitFor(QStringLiteral("sourceField")));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
            } else {
                newNoteWithTheCaretInItsBody(*app);
            }
            app->waitFor(QStringLiteral("paneToolbar"));
        });
        if (!look.source) {
            j.step("Bold from the strip, then typing is bold", [&] {
                app->click(QStringLiteral("toolbar_bold"));
                app->type(QStringLiteral("Strong words"));
                app->waitFor(QStringLiteral("toolbar_bold"), [](const Item& i) { return i.rect.height() == 36; });
                shot("rich_wide");
            });
            j.step("the More menu lists find, history and hide", [&] {
                app->click(QStringLiteral("toolbarMenu_more"));
                app->waitFor(QStringLiteral("frostedMenuPanel"));
                check(!app->map().shown(QStringLiteral("frostedMenuRow7")).has_value(), QStringLiteral("no source-only entries"));
                shot("rich_more_menu");
                app->key(QStringLiteral("Escape"));
                app->waitGone(QStringLiteral("frostedMenuPanel"));
            });
            j.step("in its own window under 600 wide the buttons grow to touch size", [&] {
                std::optional<Item> row;
                app->waitUntil([&](const ItemMap& m) { return (row = m.shown(QStringLiteral("tileTitle"))).has_value(); },
                               QStringLiteral("the note's row"));
                app->rightClickAt(*row, row->centre() - row->rect.topLeft());
                chooseMenuRow(*app, QString::fromUtf8(look.openInNewWindow));
                std::unique_ptr<SubWindowRun> editor = app->subWindow(QStringLiteral("editor1"));
                const Item bold = editor->waitFor(QStringLiteral("toolbar_bold"));
                const ToolResult r = j.desktop().xdo({QStringLiteral("windowsize"), QString::number(bold.window),
                                                      QStringLiteral("560"), QStringLiteral("760")});
                check(r.code == 0, QStringLiteral("xdotool could not resize the window: ") + QString::fromUtf8(r.err));
                editor->waitFor(QStringLiteral("toolbar_bold"), [](const Item& i) { return i.rect.height() == 44; });
                shot("rich_narrow");
                editor->key(QStringLiteral("alt+F4"));
                for (Deadline closed(10000); editor->running() && !closed.passed();) QThread::msleep(50);
                check(!editor->running(), QStringLiteral("the editor window did not end"));
            });
        } else {
            j.step("the More menu's Insert template opens the picker", [&] {
                app->type(QStringLiteral("Plan"));
                shot("source_wide");
                app->click(QStringLiteral("toolbarMenu_more"));
                app->waitFor(QStringLiteral("frostedMenuPanel"));
                shot("source_more_menu");
                app->click(QStringLiteral("frostedMenuRow5"));
                app->waitFor(QStringLiteral("templatePicker"));
                app->waitFor(QStringLiteral("templatePickerCard_0"));
                shot("source_template_picker");
            });
            j.step("a full template replaces the nearly empty note", [&] {
                // The grid settles before the card is clicked where it rests.
                std::optional<Item> card;
                QRect last;
                app->waitUntil([&](const ItemMap& m) {
                    card.reset();
                    for (const Item& c : m.shownWithPrefix(QStringLiteral("templatePickerCard_"))) {
                        if (c.text.contains(QString::fromUtf8(look.fullTemplate))) card = c;
                    }
                    if (!card) return false;
                    const bool still = card->rect == last;
                    last = card->rect;
                    QThread::msleep(150);
                    return still;
                }, QStringLiteral("the meeting notes card at rest"));
                app->click(*card);
                app->waitGone(QStringLiteral("templatePicker"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) {
                    return i.text.size() > 20 && !i.text.startsWith(QLatin1String("Plan"));
                });
                shot("source_template_inserted");
            });
        }
        if (look.source) {
            j.step("Insert → Link finds the other note by part of its title", [&] {
                app->click(QStringLiteral("newNoteButton"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.isEmpty(); });
                app->click(app->waitFor(QStringLiteral("sourceField")));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("See "));
                app->click(QStringLiteral("toolbarMenu_insert"));
                app->waitFor(QStringLiteral("frostedMenuPanel"));
                app->click(QStringLiteral("frostedMenuRow0"));
                app->waitFor(QStringLiteral("linkTargetField"), [](const Item& i) { return i.focus; });
                app->type(QStringLiteral("plan"));
                app->waitFor(QStringLiteral("linkSuggestion0"), [](const Item& i) { return i.text.isEmpty() || i.text.contains(QLatin1String("Project Plan")); });
                shot("link_dialog");
                app->click(QStringLiteral("linkSuggestion0"));
                app->waitFor(QStringLiteral("linkDisplayField"), [](const Item& i) { return i.text == QLatin1String("Project Plan"); });
                app->click(QStringLiteral("insertButton"));
                app->waitGone(QStringLiteral("sourceLinkDialog"));
                app->waitFor(QStringLiteral("sourceField"), [](const Item& i) { return i.text.startsWith(QLatin1String("See [[Project Plan]]")); });
                shot("link_inserted");
            });
        }
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("Strip")), kPassword);
        const QList<Json> notes = vault.notes();
        ASSERT_EQ(notes.size(), look.source ? 3 : 1);
        const QStringList blocks = VaultDump::blockLines(notes[0]);
        if (look.source) {
            QStringList all;
            for (const Json& n : notes) all << VaultDump::blockLines(n);
            const QString text = all.join(QLatin1Char('\n'));
            // The link is kept as a wiki link over its text.
            std::string linking;
            for (const Json& n : notes) {
                if (VaultDump::blockLines(n).contains(QStringLiteral("paragraph: See Project Plan"))) linking = jsonText(n);
            }
            EXPECT_NE(linking.find(R"("kind":"wiki","data":{"target":"Project Plan"})"), std::string::npos) << linking;
            EXPECT_TRUE(text.contains(QString::fromUtf8(look.fullTemplate))) << text.toStdString();
        } else {
            const std::string doc = jsonText(notes[0]);
            EXPECT_NE(doc.find("Strong words"), std::string::npos);
            EXPECT_NE(doc.find("bold"), std::string::npos) << doc;
        }
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, PaneToolbarJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::pane_toolbar
