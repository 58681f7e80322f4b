// The tag center's AI Tag Recommendations as a new user would use them, in
// English on the light theme and in Chinese on the dark one, with the AI
// pointed at the local model server: two untagged notes typed in, the dialog
// asks for them, Select All and Apply; the vault then holds the tags, and the
// open note's header shows them. Closing the tag center offers the undo
// snack, and its action takes the batch back, from the header too. A second
// batch tags them again; typing in the open note keeps its tags, and the
// flat list's tiles draw them as coloured chips, as the vault read with jq
// after quitting shows.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace journeys::batch_ai_tags {

const QString kPassword = QStringLiteral("fig-batch-8");
const char* const kAnswer = R"([{"name":"garden","confidence":0.9},{"name":"work","confidence":0.7}])";

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString manage;
    QString title;
    QString applied;
    QString undoOffer;
    QString undoAction;
    QString reverted;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Manage Tags..."), QStringLiteral("AI Tag Recommendations"),
         QStringLiteral("Applied 4 tags to notes"), QStringLiteral("3 changes applied"), QStringLiteral("Undo"),
         QStringLiteral("Changes reverted")},
        {"chinese_dark", "zh", "dark", QStringLiteral("管理标签..."), QStringLiteral("AI 标签推荐"),
         QStringLiteral("已为笔记应用 4 个标签"), QStringLiteral("已应用 3 项变更"), QStringLiteral("撤销"),
         QStringLiteral("已撤销本次整理")},
    };
    return all;
}

void shot(Journey& j, const QString& name) {
    j.desktop().screenshot(QDir(j.shotsFolder()).filePath(name + QStringLiteral(".png")));
}

// Each listed note's title, its index tags and its stored document's assignments.
struct NoteTags {
    QString title;
    QStringList index;
    QStringList document;
};
QList<NoteTags> noteTags(const VaultDump& dump) {
    QList<NoteTags> out;
    for (const Json& n : dump.notes()) {
        NoteTags t{QString::fromStdString(n.value("title", "")), jsonTexts(n["tags"]), {}};
        for (const Json& a : n.value("documentTags", Json::object()).value("assignments", Json::array()))
            t.document << QString::fromStdString(a.value("tag_id", ""));
        out << t;
    }
    return out;
}

// The texts of every shown item of that name, in drawing order.
QStringList texts(const ItemMap& m, const QString& name) {
    QStringList out;
    for (const Item& i : m.all(name)) {
        if (i.visible) out << i.text;
    }
    return out;
}

const QString kFirstNote = QStringLiteral("Tomatoes and basil for the summer garden beds");
const QString kSecondNote = QStringLiteral("Seed list for the spring planting with the kids");

// The listed note whose stored blocks hold that text.
std::optional<Json> storedWith(const VaultDump& dump, const QString& text) {
    for (const Json& n : dump.notes()) {
        for (const QString& line : VaultDump::blockLines(n)) {
            if (line.endsWith(text)) return n;
        }
    }
    return std::nullopt;
}

// The tag center's snack showed the text after the mark. It stays 2 s, which
// a loaded machine's maps can miss: the wait reads what the application
// recorded as it showed it.
void waitForSnack(AppRun& app, const QString& text, qint64 mark) {
    app.waitForPassing(QStringLiteral("tagCenterSnackText"), text, mark);
}

// Manage Tags..., AI Tag Recommendations, Select All, Apply.
void applyEveryRecommendation(AppRun& app, const Look& look) {
    const Item home = app.waitFor(QStringLiteral("tagNode_home"));
    app.rightClickAt(home, home.centre() - home.rect.topLeft());
    chooseMenuRow(app, look.manage);
    app.waitFor(QStringLiteral("tagCenterBatchAi"));
    app.click(QStringLiteral("tagCenterBatchAi"));
    app.waitFor(QStringLiteral("batchAiTagDialog"));
    app.waitFor(QStringLiteral("batchAiSelectAll"), {}, 30000);
    app.click(QStringLiteral("batchAiSelectAll"));
    const Item apply = app.waitFor(QStringLiteral("batchAiApply"), [](const Item& i) { return i.enabled; });
    const qint64 mark = app.passingMark();
    app.click(apply);
    app.waitGone(QStringLiteral("batchAiTagDialog"));
    waitForSnack(app, look.applied, mark);
}

class BatchAiTagsJourney : public ::testing::TestWithParam<Look> {};

TEST_P(BatchAiTagsJourney, TheDialogTagsTwoNotesAndTheUndoSnackTakesThemBack) {
    const Look& look = GetParam();
    Journey j;
    ModelServer server(QString::fromUtf8(kAnswer));
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme},
                                       {"locale", look.locale},
                                       {"ai", Json{{"enabled", true},
                                                   {"providerType", "ollama"},
                                                   {"baseUrl", server.base().toStdString()},
                                                   {"model", "test-chat"}}}});
    // Every start runs at noon of this day, so that a run across a midnight
    // still finds its notes under today's header.
    const QDate today = QDate::currentDate();
    const QMap<QString, QString> onToday = clockAtNoonOf(today);
    j.run([&] {
        AppRun* app = &j.start(onToday);
        const QString folder = j.folders().vault(QStringLiteral("Garden"));
        j.step("a vault with tags, and two untagged notes typed in", [&] {
            createVault(*app, QStringLiteral("Garden"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("tag_vault_fixture_helper"), folder, kPassword, {}, onToday);
            // The library last left on its flat list (no tab offers it; the
            // saved view is restored).
            const QString settings = j.folders().support + QStringLiteral("/app_settings.json");
            QFile file(settings);
            check(file.open(QIODevice::ReadOnly), QStringLiteral("the settings file"));
            Json stored = json::parseObject(file.readAll()).value_or(Json::object());
            file.close();
            stored["ui_editor"]["navPrefs"]["viewPrefs"]["all"] = "flat";
            check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(json::dump(stored)) > 0,
                  QStringLiteral("the settings file written"));
            file.close();
            app = &j.start(onToday);
            unlockAtLaunch(*app, kPassword);
            newNoteWithTheCaretInItsBody(*app);
            app->type(kFirstNote);
            newNoteWithTheCaretInItsBody(*app);
            app->type(kSecondNote);
            // The dialog reads the notes from the vault: both texts saved first.
            waitForVault(folder, kPassword, [](const VaultDump& d) {
                return storedWith(d, kFirstNote).has_value() && storedWith(d, kSecondNote).has_value();
            }, QStringLiteral("both typed notes saved"));
        });
        j.step("Tags, Manage Tags..., AI Tag Recommendations: the chips of both notes", [&] {
            app->click(QStringLiteral("activity_tags"));
            const Item home = app->waitFor(QStringLiteral("tagNode_home"));
            app->rightClickAt(home, home.centre() - home.rect.topLeft());
            chooseMenuRow(*app, look.manage);
            app->waitFor(QStringLiteral("tagCenterBatchAi"));
            app->click(QStringLiteral("tagCenterBatchAi"));
            app->waitFor(QStringLiteral("batchAiTagDialog"));
            app->waitFor(QStringLiteral("batchAiSelectAll"), {}, 30000);
            const ItemMap m = app->map();
            check(m.shownWithPrefix(QStringLiteral("batchAiChip_")).size() == 4,
                  QStringLiteral("two chips for each of the two notes with text"));
            check(!m.shown(QStringLiteral("batchAiApply"))->enabled, QStringLiteral("Apply before anything is ticked"));
            shot(j, QStringLiteral("01-recommendations"));
        });
        j.step("Select All, Apply: the tag center reports four tags", [&] {
            app->click(QStringLiteral("batchAiSelectAll"));
            const Item apply = app->waitFor(QStringLiteral("batchAiApply"), [](const Item& i) { return i.enabled; });
            shot(j, QStringLiteral("02-ticked"));
            const qint64 mark = app->passingMark();
            app->click(apply);
            app->waitGone(QStringLiteral("batchAiTagDialog"));
            waitForSnack(*app, look.applied, mark);
            shot(j, QStringLiteral("03-applied"));
            int tagged = 0;
            for (const NoteTags& n : noteTags(readVault(folder, kPassword))) {
                if (n.index != QStringList{"garden", "work"}) continue;
                ++tagged;
                EXPECT_EQ(n.document, (QStringList{"garden", "work"})) << qPrintable(n.title);
            }
            EXPECT_EQ(tagged, 2) << "both typed notes carry the tags in the index and their documents";
        });
        j.step("closing the tag center: the open note's header shows the tags, the undo snack takes them back", [&] {
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenter"));
            app->waitFor(QStringLiteral("snackBar"), [&](const Item& i) { return i.text == look.undoOffer; });
            app->waitFor(QStringLiteral("snackAction"), [&](const Item& i) { return i.text == look.undoAction; });
            check(texts(app->map(), QStringLiteral("tagChipName")) == QStringList{"garden", "work"},
                  QStringLiteral("the open note's header shows garden, work"));
            shot(j, QStringLiteral("04-undo-offer"));
            const Item undo = app->waitFor(QStringLiteral("snackAction"));
            const qint64 mark = app->passingMark();
            app->click(undo);
            // The page's snack stays 1.5 s.
            app->waitForPassing(QStringLiteral("snackBar"), look.reverted, mark);
            app->waitUntil([](const ItemMap& m) { return texts(m, QStringLiteral("tagChipName")).isEmpty(); },
                           QStringLiteral("the header without the batch's chips"));
            shot(j, QStringLiteral("05-reverted"));
        });
        j.step("the vault read back: no note keeps a batch tag", [&] {
            bool plan = false;
            for (const NoteTags& n : noteTags(readVault(folder, kPassword))) {
                SCOPED_TRACE(n.title.toStdString());
                EXPECT_FALSE(n.index.contains("garden"));
                EXPECT_FALSE(n.document.contains("garden"));
                if (n.title == "Plan") {
                    plan = true;
                    EXPECT_EQ(n.index, (QStringList{"work", "2024"})) << "notes outside the batch keep theirs";
                }
                if (n.title != "Plan" && n.title != "Memo") {
                    EXPECT_FALSE(n.index.contains("work")) << "the batch's work is gone too";
                }
            }
            EXPECT_TRUE(plan);
        });
        j.step("a second batch with the note open: its header shows the chips, and typing there keeps them", [&] {
            applyEveryRecommendation(*app, look);
            app->click(QStringLiteral("tagCenterClose"));
            app->waitGone(QStringLiteral("tagCenter"));
            app->waitUntil([](const ItemMap& m) { return texts(m, QStringLiteral("tagChipName")) == QStringList{"garden", "work"}; },
                           QStringLiteral("the open note's header shows garden, work again"));
            shot(j, QStringLiteral("06-second-batch-header"));
            const auto paragraph = [](const ItemMap& m) -> std::optional<Item> {
                for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
                    if (b.text == kSecondNote) return b;
                }
                return std::nullopt;
            };
            // The pane shows the note again from the vault: its blocks move
            // down under the chips, and the click waits for them to rest there.
            std::optional<Item> before;
            const ItemMap placed = app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> now = paragraph(m);
                    int chipsBottom = -1;
                    for (const Item& c : m.all(QStringLiteral("tagChipName"))) {
                        if (c.visible) chipsBottom = std::max(chipsBottom, c.rect.bottom());
                    }
                    const bool rests = now && chipsBottom >= 0 && now->rect.top() > chipsBottom && before &&
                                       before->rect == now->rect;
                    before = now;
                    return rests;
                },
                QStringLiteral("the open note's paragraph below the chips"));
            app->click(*paragraph(placed));
            const ItemMap after = app->waitUntil(
                [&](const ItemMap& m) {
                    const std::optional<Item> title = m.shown(QStringLiteral("titleField"));
                    return (paragraph(m) && paragraph(m)->focus) || (title && title->focus);
                },
                QStringLiteral("the caret in the open note"), 5000);
            if (!(paragraph(after) && paragraph(after)->focus)) {
                ADD_FAILURE() << "the click on the paragraph put the caret in the title";
                app->key(QStringLiteral("Down"));
                app->waitUntil([&](const ItemMap& m) { return paragraph(m) && paragraph(m)->focus; },
                               QStringLiteral("the caret in the open note's paragraph"), 5000);
            }
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" and beans"));
            waitForVault(folder, kPassword, [](const VaultDump& d) {
                return storedWith(d, kSecondNote + QStringLiteral(" and beans")).has_value();
            }, QStringLiteral("the typed words saved"));
            check(texts(app->map(), QStringLiteral("tagChipName")) == QStringList{"garden", "work"},
                  QStringLiteral("the header keeps garden, work while typing"));
            shot(j, QStringLiteral("07-typed"));
        });
        j.step("Library, flat list: the tiles draw their tags as coloured chips", [&] {
            app->click(QStringLiteral("activity_library"));
            const Item day = app->waitFor(QStringLiteral("dayHeader_") + today.toString(QStringLiteral("yyyy-MM-dd")));
            app->click(day);
            app->waitUntil([](const ItemMap& m) {
                int garden = 0;
                for (const Item& i : m.shownWithPrefix(QStringLiteral("tileTagChip_"))) garden += i.name.endsWith(QLatin1String("_garden"));
                return garden == 2;
            }, QStringLiteral("both batch notes' tiles with a garden chip"));
            shot(j, QStringLiteral("08-flat-tiles"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault read with jq: the typed note holds its text and both tags", [&] {
            QTemporaryDir scratch;
            const QString file = QDir(scratch.path()).filePath(QStringLiteral("vault.json"));
            QFile out(file);
            check(out.open(QIODevice::WriteOnly) && out.write(json::dump(readVault(folder, kPassword).json)) > 0,
                  QStringLiteral("the vault dump written"));
            out.close();
            const QString typed = jqCompact(
                file, QStringLiteral("[.notes[] | select(.trashed | not) | select(any(.blocks[]?; (.content.text? // \"\") | "
                                     "contains(\"and beans\"))) | {tags, doc: [.documentTags.assignments[]?.tag_id]}]"));
            EXPECT_EQ(typed, QStringLiteral(R"([{"tags":["garden","work"],"doc":["garden","work"]}])"));
            EXPECT_EQ(jqCompact(file, QStringLiteral("[.notes[] | select(.tags | index(\"garden\"))] | length")), QStringLiteral("2"));
        });
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, BatchAiTagsJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::batch_ai_tags
