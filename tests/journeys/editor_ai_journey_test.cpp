// AI inside the editor as a user reaches it, against the local model server:
// a sentence selected, the selection toolbar's AI row, Rewrite streaming
// into its overlay, Apply and one Ctrl+Z; the context menu's Translate with
// the language switched in the overlay; Ctrl+/ and "AI Template...",
// Generate and Insert; a pause at a paragraph's end and Tab taking the ghost
// text; the template's "New Note with Content" making a second note. Once in English on the light theme, once in Chinese on the dark one;
// with TESSIK_SAVE_GRABS naming a folder, each overlay is kept as an image.
#include "journeys/journey.h"
#include "journeys/model_server.h"

#include <gtest/gtest.h>

namespace journeys::editor_ai {

const QString kPassword = QStringLiteral("quill-fern-4");
const char kAnswer[] = "A brighter morning waits.";

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString templateEntry;
    QString french;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", QStringLiteral("AI Template..."), QStringLiteral("Français")},
        {"chinese_dark", "zh", "dark", QStringLiteral("AI 模板..."), QStringLiteral("Français")},
    };
    return all;
}

// The editor block whose text holds `text`.
Item blockWith(AppRun& app, const QString& text) {
    const ItemMap m = app.waitUntil([&](const ItemMap& map) { return editorShows(map, text); },
                                    QStringLiteral("a block holding \"%1\"").arg(text), 60000);
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.text.contains(text)) return b;
    }
    return {};
}

// The caret at the end of the block's text, its line then selected.
void selectLineOf(AppRun& app, const QString& text) {
    const Item block = blockWith(app, text);
    app.clickAt(block, QPoint(block.rect.width() - 4, block.rect.height() / 2));
    app.key(QStringLiteral("End"));
    app.key(QStringLiteral("shift+Home"));
}

// The overlay's answer, whole, with Apply on.
void waitForAnswer(AppRun& app) {
    const QString answer = QString::fromUtf8(kAnswer);
    app.waitFor(QStringLiteral("aiSuggestionText"), [&](const Item& i) { return i.text == answer; }, 60000);
    app.waitFor(QStringLiteral("aiApply"), [](const Item& i) { return i.enabled; });
}

// Ctrl+/ at the end of the block holding `at`, "AI Template...", the
// template of that index, a description and Generate, until the result shows.
void generateFromTemplate(Journey& j, AppRun& app, const Look& look, const QString& at, int cell, const QString& shot) {
    const QString answer = QString::fromUtf8(kAnswer);
    const Item block = blockWith(app, at);
    app.clickAt(block, QPoint(block.rect.width() - 4, block.rect.height() / 2));
    app.key(QStringLiteral("End"));
    app.key(QStringLiteral("ctrl+slash"));
    const ItemMap menu = app.waitUntil([&](const ItemMap& m) {
        for (const Item& i : m.shownWithPrefix(QStringLiteral("rowLabel"))) {
            if (i.text == look.templateEntry) return true;
        }
        return false;
    }, QStringLiteral("the AI menu centred in the window"));
    if (!shot.isEmpty()) keepScreen(j, shot + QStringLiteral("_ai_menu"));
    for (const Item& i : menu.shownWithPrefix(QStringLiteral("rowLabel"))) {
        if (i.text == look.templateEntry) {
            app.click(i);
            break;
        }
    }
    app.waitFor(QStringLiteral("aiTemplateDialog"));
    const QList<Item> cells = app.waitUntil([](const ItemMap& m) { return m.shownWithPrefix(QStringLiteral("aiTemplate_")).size() > 1; },
                                            QStringLiteral("the template grid")).shownWithPrefix(QStringLiteral("aiTemplate_"));
    app.click(cells[cell]);
    app.click(app.waitFor(QStringLiteral("aiTemplateDescription"), [](const Item& i) { return i.enabled; }));
    app.type(QStringLiteral("weekly sync"));
    if (!shot.isEmpty()) keepScreen(j, shot + QStringLiteral("_template_chosen"));
    app.click(QStringLiteral("aiTemplateGenerate"));
    app.waitFor(QStringLiteral("aiTemplateResult"), [&](const Item& i) { return i.text.contains(answer); }, 60000);
    app.waitFor(QStringLiteral("aiTemplateInsert"));
    if (!shot.isEmpty()) keepScreen(j, shot + QStringLiteral("_template_result"));
}

class EditorAiJourney : public ::testing::TestWithParam<Look> {};

TEST_P(EditorAiJourney, RewriteTranslateTemplateAndGhostTextFromTheEditor) {
    const Look& look = GetParam();
    const QString answer = QString::fromUtf8(kAnswer);
    const QString sentence = QStringLiteral("The quick fox jumps over the fence.");
    const QString shot = QString::fromLatin1(look.name);
    Journey j;
    ModelServer server(answer);
    writeAppSettings(j.folders(), Json{{"themeMode", look.theme},
                                       {"locale", look.locale},
                                       {"ai", Json{{"enabled", true},
                                                   {"providerType", "ollama"},
                                                   {"baseUrl", server.base().toStdString()},
                                                   {"model", "test-chat"},
                                                   {"ghostTextEnabled", true}}}});
    j.run([&] {
        AppRun& app = j.start();
        j.step("a note with a sentence", [&] {
            createVault(app, QStringLiteral("Quill"), kPassword);
            newNoteWithTheCaretInItsBody(app);
            app.type(sentence);
            blockWith(app, sentence);
        });
        j.step("the selection toolbar's Rewrite streams, Apply writes it, one Ctrl+Z takes it back", [&] {
            selectLineOf(app, sentence);
            app.click(app.waitFor(QStringLiteral("toolbarButton_ai")));
            app.click(app.waitFor(QStringLiteral("toolbarButton_ai:rewrite")));
            app.waitFor(QStringLiteral("aiSuggestionPanel"));
            keepScreen(j, shot + QStringLiteral("_rewrite_streaming"));
            waitForAnswer(app);
            keepScreen(j, shot + QStringLiteral("_rewrite_done"));
            app.click(QStringLiteral("aiApply"));
            app.waitGone(QStringLiteral("aiSuggestionPanel"));
            app.waitUntil([&](const ItemMap& m) { return editorShows(m, answer) && !editorShows(m, sentence); },
                          QStringLiteral("the answer in place of the sentence"));
            app.key(QStringLiteral("ctrl+z"));
            app.waitUntil([&](const ItemMap& m) { return editorShows(m, sentence) && !editorShows(m, answer); },
                          QStringLiteral("one undo brings the sentence back"));
        });
        j.step("the context menu's Translate, the language switched in the overlay", [&] {
            selectLineOf(app, sentence);
            const Item block = blockWith(app, sentence);
            app.rightClickAt(block, QPoint(block.rect.width() / 4, block.rect.height() / 2));
            app.click(app.waitFor(QStringLiteral("contextRow_ai")));
            app.click(app.waitFor(QStringLiteral("submenuRow_aiTranslate"), [](const Item& i) { return i.enabled; }));
            app.waitFor(QStringLiteral("aiLanguageChip"));
            waitForAnswer(app);
            app.click(QStringLiteral("aiLanguageChip"));
            app.click(app.waitFor(QStringLiteral("aiLanguage_4")));
            app.waitUntil([&](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("aiLanguageChip"))) {
                    if (i.name == u"aiLanguageChip") return !m.shown(QStringLiteral("aiLanguage_4"));
                }
                return false;
            }, QStringLiteral("the language row closed on the new language"));
            waitForAnswer(app);
            keepScreen(j, shot + QStringLiteral("_translate_switched"));
            app.click(QStringLiteral("aiReject"));
            app.waitGone(QStringLiteral("aiSuggestionPanel"));
            check(editorShows(app.map(), sentence) && !editorShows(app.map(), answer), QStringLiteral("Reject changed the note"));
        });
        j.step("Ctrl+/ and the AI template: Generate, then Insert", [&] {
            generateFromTemplate(j, app, look, sentence, 0, shot);
            app.click(QStringLiteral("aiTemplateInsert"));
            app.waitGone(QStringLiteral("aiTemplateDialog"));
            app.waitUntil([&](const ItemMap& m) { return editorShows(m, answer); }, QStringLiteral("the template's text in the note"));
        });
        j.step("a pause at a paragraph's end shows ghost text, Tab takes it", [&] {
            const Item block = blockWith(app, sentence);
            app.clickAt(block, QPoint(block.rect.width() - 4, block.rect.height() / 2));
            app.key(QStringLiteral("End"));
            app.type(QStringLiteral(" Then"));
            app.waitFor(QStringLiteral("aiGhostText"), [&](const Item& i) { return i.text.contains(answer); }, 60000);
            keepScreen(j, shot + QStringLiteral("_ghost_text"));
            app.key(QStringLiteral("Tab"));
            app.waitGone(QStringLiteral("aiGhostText"));
            app.waitUntil([&](const ItemMap& m) { return editorShows(m, sentence + QStringLiteral(" Then") + answer); },
                          QStringLiteral("the ghost text taken into the paragraph"));
        });
        j.step("the AI template's New Note with Content opens a new note of the text and leaves this one", [&] {
            generateFromTemplate(j, app, look, sentence + QStringLiteral(" Then") + answer, 1, QString());
            app.click(QStringLiteral("aiTemplateNewNote"));
            app.waitGone(QStringLiteral("aiTemplateDialog"));
            app.waitUntil([&](const ItemMap& m) { return editorShows(m, answer) && !editorShows(m, sentence); },
                          QStringLiteral("a new note holding the template's text"), 60000);
            keepScreen(j, shot + QStringLiteral("_template_new_note"));
            waitForVault(j.folders().vault(QStringLiteral("Quill")), kPassword, [&](const VaultDump& d) {
                bool made = false, kept = false;
                for (const Json& n : d.notes()) {
                    const QString lines = VaultDump::blockLines(n).join(u'\n');
                    if (lines.contains(sentence)) kept = lines.contains(answer);
                    else if (lines.contains(answer)) made = true;
                }
                return made && kept && d.notes().size() == 2;
            }, QStringLiteral("the new note stored with the text beside the first one"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(app), 0); });
        EXPECT_EQ(app.ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, EditorAiJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::editor_ai
