// The chat's one-click suggestions as a new user meets them, on the local
// model server: Suggest Tags answers with chips, each with its badges and
// percentage; the check adds its tag to the note and the cross turns one
// down, and with the last chip gone the answer is its text again. Improve
// Title answers with rows of titles and their reasons; pressing one renames
// the note. Once in English, once in Chinese.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace journeys::ai_chat_suggestions {

const QString kPassword = QStringLiteral("chips-of-clay-4");

struct Look {
    const char* name;
    const char* locale;
    const char* body;
    const char* kept;      // the tag confirmed
    const char* declined;  // the tag turned down
    const char* title;     // the title applied
    const char* reason;
    const char* added;     // the notice of the confirmed tag
    const char* renamed;   // the notice of the applied title
    const char* heading;   // the tag list's
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english", "en", "Trays of tomato seedlings by the window, watered every morning before work.", "seedlings",
         "windowsill", "Tomato seedling trays", "names the crop and the trays", "Added tag \"seedlings\"",
         "Title updated to \"Tomato seedling trays\"", "Suggested tags for this note:"},
        {"chinese", "zh", "窗边的番茄育苗盘，每天上班前浇一次水，记录出芽的天数。", "育苗", "窗台", "番茄育苗记录",
         "点明作物与用途", "已添加标签「育苗」", "标题已更新为「番茄育苗记录」", "为这篇笔记推荐以下标签："},
    };
    return all;
}

// What the model answers: tags first (their prompt also holds the note), then titles.
Json answers(const Look& look) {
    const std::string tags = json::dump(Json::array({Json{{"name", look.kept}, {"confidence", 0.876}, {"reason", look.reason}},
                                                     Json{{"name", look.declined}, {"confidence", 0.61}}}))
                                 .toStdString();
    const std::string titles =
        json::dump(Json::array({Json{{"title", look.title}, {"reason", look.reason}}, Json{{"title", "Seed log"}, {"reason", ""}}}))
            .toStdString();
    return Json{{"Analyze this note and suggest tags", tags}, {"分析以下笔记并建议标签", tags}, {"<note_content>\n", titles}};
}

void clickTheNote(AppRun& app, const QString& words) {
    std::optional<Item> paragraph;
    app.waitUntil(
        [&](const ItemMap& m) {
            for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                if (b.kind == QLatin1String("paragraph") && b.text.contains(words)) paragraph = b;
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

QStringList texts(const ItemMap& m, const QString& name) {
    QStringList out;
    for (const Item& i : m.all(name)) {
        if (i.visible) out << i.text;
    }
    return out;
}

// The second row of the quick actions, opened once.
void openMoreActions(AppRun& app) {
    if (!app.map().shown(QStringLiteral("aiChatAction_more"))) app.click(QStringLiteral("aiChatActionsToggle"));
    if (!app.map().shown(QStringLiteral("aiChatAction_suggestTags"))) app.click(QStringLiteral("aiChatAction_more"));
    app.waitFor(QStringLiteral("aiChatAction_suggestTags"));
}

class AiChatSuggestionsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(AiChatSuggestionsJourney, TagChipsAddOrDeclineAndATitleRowRenamesTheNote) {
    const Look& look = GetParam();
    const QString kept = QString::fromUtf8(look.kept);
    const QString declined = QString::fromUtf8(look.declined);
    const QString title = QString::fromUtf8(look.title);
    const QString body = QString::fromUtf8(look.body);
    Journey j;
    QTemporaryDir answersDir;
    ModelServer server(answers(look), answersDir.filePath(QStringLiteral("answers.json")));
    writeAppSettings(j.folders(), Json{{"locale", look.locale}, {"enableMultiTab", false}});
    j.run([&] {
        AppRun& app = j.start();
        j.step("a note, and AI pointed at the local server", [&] {
            createVault(app, QStringLiteral("Greenhouse"), kPassword);
            app.click(QStringLiteral("welcomeCollapse"));
            app.waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(app);
            app.type(body);
            setUpLocalAi(app, j.desktop(), server.openAiBase());
        });
        j.step("Suggest Tags answers with chips: name, badges and percentage", [&] {
            clickTheNote(app, body.left(6));
            app.key(QStringLiteral("ctrl+shift+a"));
            app.waitFor(QStringLiteral("aiChatPanel"));
            openMoreActions(app);
            app.click(QStringLiteral("aiChatAction_suggestTags"));
            app.waitFor(QStringLiteral("aiChatSuggestions_tags"), {}, 60000);
            const Item chip = app.waitFor(QStringLiteral("aiChatTagChip_") + kept);
            check(chip.text == kept, QStringLiteral("the chip names its tag"));
            app.waitFor(QStringLiteral("aiChatTagChip_") + declined);
            check(texts(app.map(), QStringLiteral("aiChatTagPercent")) == QStringList({"87%", "61%"}),
                  QStringLiteral("the percentages are the confidences cut to whole numbers"));
            check(texts(app.map(), QStringLiteral("aiChatTagBadge_new")).size() == 2 &&
                      texts(app.map(), QStringLiteral("aiChatTagBadge_ai")) == QStringList({"AI", "AI"}),
                  QStringLiteral("new tags from the model carry the NEW and AI badges"));
            check(texts(app.map(), QStringLiteral("aiChatSuggestionHeading")) == QStringList{QString::fromUtf8(look.heading)},
                  QStringLiteral("the list's heading"));
            keepScreen(j, QStringLiteral("tag_chips_%1").arg(QLatin1String(look.name)));
        });
        j.step("the check adds the tag to the note; its chip leaves the list", [&] {
            const qint64 mark = app.passingMark();
            app.click(QStringLiteral("aiChatTagConfirm_") + kept);
            app.waitForPassing(QStringLiteral("snackBar"), QString::fromUtf8(look.added), mark);
            app.waitGone(QStringLiteral("aiChatTagChip_") + kept);
            app.waitUntil([&](const ItemMap& m) { return texts(m, QStringLiteral("tagChipName")).contains(kept); },
                          QStringLiteral("the note's header showing the tag"), 30000);
            keepScreen(j, QStringLiteral("tag_added_%1").arg(QLatin1String(look.name)));
        });
        j.step("the cross turns the last one down; the answer is its text again", [&] {
            app.click(QStringLiteral("aiChatTagReject_") + declined);
            app.waitGone(QStringLiteral("aiChatSuggestions_tags"));
            app.waitUntil(
                [&](const ItemMap& m) {
                    for (const Item& i : m.all(QStringLiteral("aiChatRichText"))) {
                        if (i.visible && i.text.contains(declined)) return true;
                    }
                    return false;
                },
                QStringLiteral("the answer's text"));
            check(!texts(app.map(), QStringLiteral("tagChipName")).contains(declined), QStringLiteral("a declined tag was added"));
        });
        j.step("Improve Title answers with rows; pressing one renames the note", [&] {
            openMoreActions(app);
            app.click(QStringLiteral("aiChatAction_suggestTitle"));
            const Item row = app.waitFor(QStringLiteral("aiChatTitleSuggestion_0"), {}, 60000);
            check(row.text == title, QStringLiteral("the first row holds the first title"));
            app.waitFor(QStringLiteral("aiChatTitleSuggestion_1"));
            check(texts(app.map(), QStringLiteral("aiChatTitleReason")) == QStringList{QString::fromUtf8(look.reason)},
                  QStringLiteral("only the title with a reason shows one"));
            keepScreen(j, QStringLiteral("title_rows_%1").arg(QLatin1String(look.name)));
            const qint64 mark = app.passingMark();
            app.click(row);
            app.waitForPassing(QStringLiteral("snackBar"), QString::fromUtf8(look.renamed), mark);
            app.waitFor(QStringLiteral("titleField"), [&](const Item& i) { return i.text == title; }, 30000);
            keepScreen(j, QStringLiteral("title_applied_%1").arg(QLatin1String(look.name)));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        waitForVault(j.folders().vault(QStringLiteral("Greenhouse")), kPassword, [&](const VaultDump& d) {
            for (const Json& n : d.notes()) {
                const QStringList tags = jsonTexts(n["tags"]);
                if (QString::fromStdString(n.value("title", "")) == title && tags.contains(kept) && !tags.contains(declined)) return true;
            }
            return false;
        }, QStringLiteral("the note stored with its new title and only the kept tag"));
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, AiChatSuggestionsJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::ai_chat_suggestions
