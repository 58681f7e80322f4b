// The knowledge organizer as a new user would use it, in English on the
// light theme and in Chinese on the dark one, with the AI pointed at the
// local model server: a note with a weak title is opened and typed in, its
// AI button's "Knowledge Organizer" scans the vault, one of two proposed
// titles is declined, Apply, the result page; the open note shows its new
// title and tags, and the undo snack's action takes them back while the typed
// words stay. Then "Clean Duplicate Tags" folds the duplicate into the kept
// tag, as the vault read with jq after quitting shows.
#include "journeys/journey.h"
#include "journeys/model_server.h"
#include "support/helpers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace journeys::knowledge_organizer {

const QString kPassword = QStringLiteral("atlas-of-notes-5");
const QString kTyped = QStringLiteral(" Packing list first.");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString menuRow;
    QString result;
    QString undoOffer;
    QString undoAction;
    QString reverted;
    QString cleaned;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("Knowledge Organizer"), QStringLiteral("4 changes applied"),
         QStringLiteral("4 changes applied"), QStringLiteral("Undo"), QStringLiteral("Changes reverted"),
         QStringLiteral("Cleaned 1 duplicate tags")},
        {"chinese_dark", "zh", "dark", QStringLiteral("知识库整理"), QStringLiteral("已应用 4 项变更"), QStringLiteral("已应用 4 项变更"),
         QStringLiteral("撤销"), QStringLiteral("已撤销本次整理"), QStringLiteral("已清理 1 个重复标签")},
    };
    return all;
}

QStringList shownTexts(const ItemMap& m, const QString& name) {
    QStringList out;
    for (const Item& i : m.all(name)) {
        if (i.visible) out << i.text;
    }
    return out;
}

std::optional<Item> paragraphWith(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.startsWith(text)) return b;
    }
    return std::nullopt;
}

class KnowledgeOrganizerJourney : public ::testing::TestWithParam<Look> {};

TEST_P(KnowledgeOrganizerJourney, ScanReviewApplyUndoAndCleanDuplicates) {
    const Look& look = GetParam();
    Journey j;
    QTemporaryDir scratch;
    const Json answers{
        {"Existing tags", R"([{"note": 1, "tags": ["Travel"], "new_tags": ["Moving"]}])"},
        {"current_title", "```json\n[{\"index\": 1, \"title\": \"Berlin office move\", \"reason\": \"names the move\"},"
                          " {\"index\": 1, \"title\": \"Office move notes\", \"reason\": \"shorter\"}]\n```"},
    };
    ModelServer server(answers, QDir(scratch.path()).filePath(QStringLiteral("answers.json")));
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme},
                                       {"locale", look.locale},
                                       {"enableMultiTab", false}});
    const auto shot = [&](const char* what) {
        j.desktop().screenshot(QDir(j.shotsFolder()).filePath(QStringLiteral("organizer_%1_%2.png").arg(QLatin1String(look.name), QLatin1String(what))));
    };
    j.run([&] {
        AppRun* app = &j.start();
        const QString folder = j.folders().vault(QStringLiteral("Atlas"));
        j.step("a vault with a weakly titled note, two complete ones and a duplicate tag; the weak one opened and typed in", [&] {
            createVault(*app, QStringLiteral("Atlas"), kPassword);
            EXPECT_EQ(quit(*app), 0);
            fillVaultWith(QStringLiteral("knowledge_vault_fixture_helper"), folder, kPassword);
            app = &j.start();
            unlockAtLaunch(*app, kPassword);
            setUpLocalAi(*app, j.desktop(), server.openAiBase(), {});
            app->click(waitForTitleRow(*app, QStringLiteral("Untitled")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Untitled"); });
            const QString body = QStringLiteral("Notes about the Berlin office move");
            const ItemMap shown = app->waitUntil([&](const ItemMap& m) { return paragraphWith(m, body).has_value(); },
                                                 QStringLiteral("the note's paragraph"));
            app->click(*paragraphWith(shown, body));
            app->waitUntil([&](const ItemMap& m) { return paragraphWith(m, body) && paragraphWith(m, body)->focus; },
                           QStringLiteral("the caret in the paragraph"));
            app->key(QStringLiteral("End"));
            app->type(kTyped);
            app->waitUntil([&](const ItemMap& m) {
                const std::optional<Item> p = paragraphWith(m, body);
                return p && p->text.endsWith(kTyped);
            }, QStringLiteral("the typed words shown"));
        });
        j.step("the AI button's Knowledge Organizer, Start: the proposals of a scan", [&] {
            app->click(app->waitFor(QStringLiteral("toolbarMenu_ai")));
            app->waitFor(QStringLiteral("frostedMenuPanel"));
            chooseMenuRow(*app, look.menuRow);
            app->waitFor(QStringLiteral("organizerIntro"));
            shot("01-intro");
            app->click(QStringLiteral("organizerStart"));
            app->waitFor(QStringLiteral("organizerCard_titles"), {}, 60000);
            app->waitFor(QStringLiteral("organizerCard_tags"));
            check(app->map().shown(QStringLiteral("organizerApply"))->enabled, QStringLiteral("Apply offered for everything proposed"));
            shot("02-overview");
        });
        j.step("the second title declined, back, Apply: the result page counts four changes", [&] {
            app->click(QStringLiteral("organizerCard_titles"));
            app->waitFor(QStringLiteral("organizerTile_1"));
            app->click(QStringLiteral("organizerReject_1"));
            app->waitFor(QStringLiteral("organizerDrillHeader"), [](const Item& i) { return i.text == QLatin1String("Titles (1/2)"); });
            shot("03-title-declined");
            app->click(QStringLiteral("organizerBackToOverview"));
            const Item apply = app->waitFor(QStringLiteral("organizerApply"), [](const Item& i) { return i.enabled; });
            app->click(apply);
            app->waitFor(QStringLiteral("organizerResultHeadline"), [&](const Item& i) { return i.text == look.result; }, 60000);
            shot("04-result");
        });
        j.step("Done: the open note shows its new title and tags, and the snack offers the undo", [&] {
            app->click(QStringLiteral("organizerDone"));
            app->waitGone(QStringLiteral("knowledgeOrganizer"));
            app->waitFor(QStringLiteral("snackBar"), [&](const Item& i) { return i.text == look.undoOffer; });
            app->waitFor(QStringLiteral("snackAction"), [&](const Item& i) { return i.text == look.undoAction; });
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Berlin office move"); });
            app->waitUntil([](const ItemMap& m) { return shownTexts(m, QStringLiteral("tagChipName")) == QStringList{"Travel", "Moving"}; },
                           QStringLiteral("the open note's header shows Travel, Moving"));
            const std::optional<Item> typed = paragraphWith(app->map(), QStringLiteral("Notes about"));
            check(typed && typed->text.endsWith(kTyped),
                  QStringLiteral("the typed words kept through the apply"));
            shot("05-applied");
        });
        j.step("the snack's Undo: title and tags back, the typed words still there", [&] {
            const Item undo = app->waitFor(QStringLiteral("snackAction"));
            const qint64 mark = app->passingMark();
            app->click(undo);
            app->waitForPassing(QStringLiteral("snackBar"), look.reverted, mark);
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.text == QLatin1String("Untitled"); });
            app->waitUntil([](const ItemMap& m) { return shownTexts(m, QStringLiteral("tagChipName")).isEmpty(); },
                           QStringLiteral("the header without the organizer's tags"));
            const std::optional<Item> typed = paragraphWith(app->map(), QStringLiteral("Notes about"));
            check(typed && typed->text.endsWith(kTyped), QStringLiteral("the typed words kept through the undo"));
            shot("06-reverted");
        });
        j.step("Clean Duplicate Tags: travel_ is folded into Travel", [&] {
            app->click(app->waitFor(QStringLiteral("toolbarMenu_ai")));
            app->waitFor(QStringLiteral("frostedMenuPanel"));
            chooseMenuRow(*app, look.menuRow);
            app->click(app->waitFor(QStringLiteral("organizerCleanDuplicates")));
            app->waitFor(QStringLiteral("organizerCleanRow_travel_"));
            shot("07-clean-dialog");
            app->click(app->waitFor(QStringLiteral("organizerCleanDelete"), [](const Item& i) { return i.enabled; }));
            app->waitFor(QStringLiteral("organizerStatus"), [&](const Item& i) { return i.text == look.cleaned; }, 60000);
            shot("08-cleaned");
            app->click(QStringLiteral("organizerClose"));
            app->waitGone(QStringLiteral("knowledgeOrganizer"));
            EXPECT_EQ(quit(*app), 0);
        });
        j.step("the vault read with jq: the undo left the note as it was plus the typed words, the duplicate is gone", [&] {
            const QString file = QDir(scratch.path()).filePath(QStringLiteral("vault.json"));
            QFile out(file);
            check(out.open(QIODevice::WriteOnly) && out.write(json::dump(readVault(folder, kPassword).json)) > 0,
                  QStringLiteral("the vault dump written"));
            out.close();
            EXPECT_EQ(jqCompact(file, QStringLiteral("[.notes[] | select(.title == \"Untitled\") | {tags, doc: [.documentTags.assignments[]?.tag_id],"
                                                     " text: [.blocks[]?.content.text?]}]")),
                      QStringLiteral(R"([{"tags":[],"doc":[],"text":["Notes about the Berlin office move and the new desks for the team.)") +
                          kTyped + QStringLiteral(R"("]}])"));
            EXPECT_EQ(jqCompact(file, QStringLiteral("[.notes[] | select(.title == \"Trip ideas\") | .tags]")),
                      QStringLiteral(R"([["Work","Travel"]])"));
            EXPECT_EQ(jqCompact(file, QStringLiteral("[.notes[] | .tags[]] | map(select(. == \"travel_\" or . == \"Moving\")) | length")),
                      QStringLiteral("0"));
        });
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, KnowledgeOrganizerJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::knowledge_organizer
