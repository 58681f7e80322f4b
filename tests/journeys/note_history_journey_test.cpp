// A new user's note through its history: opened from the library, typed and
// saved twice; the editor's menu opens Note History with both versions, the
// newest first; the older one compared shows the line added since; restoring
// it brings its text back, and the history then starts with the version kept
// before the restore, which holds the newer text; opened from the tab bar's
// menu and closed with Escape, it leaves the keyboard in the note; in the note
// Ctrl+Shift+H opens it too, while Ctrl+H opens find and replace; the library
// row's menu opens the same history and the note's properties. Once in
// English on the light theme, once in Chinese on the dark one.
#include "journeys/journey.h"
#include "support/qt_printers.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>

namespace journeys::note_history {

const QString kPassword = QStringLiteral("quill-harbour-58");

struct Look {
    const char* name;
    const char* locale;
    const char* theme;
    QString title, count2, count3, beforeRestore, manual, restore, historyRow, propertiesRow, more, tabBarHistory;
};

const QList<Look>& looks() {
    static const QList<Look> all{
        {"english_light", "en", "light", "Note History · Plan", "2 snapshots", "3 snapshots", "Before restore", "Manual save",
         "Restore this version", "Note History", "Properties", "More...", "Note History..."},
        {"chinese_dark", "zh", "dark", QStringLiteral("笔记历史 · Plan"), QStringLiteral("2 个快照"), QStringLiteral("3 个快照"),
         QStringLiteral("恢复前"), QStringLiteral("手动保存"), QStringLiteral("恢复此版本"), QStringLiteral("笔记历史"),
         QStringLiteral("查看属性"), QStringLiteral("更多..."), QStringLiteral("笔记历史...")},
    };
    return all;
}

void writeSettings(const UserFolders& folders, const Look& look) {
    writeAppSettings(folders, Json{{"themeMode", look.theme}, {"locale", look.locale}});
}

// The history's entries from top to bottom.
QList<Item> entries(const ItemMap& m) {
    QList<Item> out;
    for (const Item& i : m.shownWithPrefix(QStringLiteral("historyEntry_"))) out << i;
    std::sort(out.begin(), out.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    return out;
}

QStringList subtitles(const ItemMap& m) {
    QList<Item> shown;
    for (const Item& i : m.all(QStringLiteral("historyEntrySubtitle"))) {
        if (i.visible) shown << i;
    }
    std::sort(shown.begin(), shown.end(), [](const Item& a, const Item& b) { return a.rect.top() < b.rect.top(); });
    QStringList out;
    for (const Item& i : shown) out << i.text.section(QStringLiteral(" · "), 0, 0);
    return out;
}

// The editor's paragraphs with text, top to bottom.
QStringList paragraphs(const ItemMap& m) {
    QStringList out;
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
        if (b.kind == QLatin1String("paragraph") && !b.text.isEmpty()) out << b.text;
    }
    return out;
}

Item lastParagraph(AppRun& app) {
    std::optional<Item> last;
    app.waitUntil([&](const ItemMap& m) {
        for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock"))) {
            if (b.kind == QLatin1String("paragraph") && !b.text.isEmpty()) last = b;
        }
        return last.has_value();
    }, QStringLiteral("a paragraph with text"));
    return *last;
}

void openHistoryFromTheEditorMenu(AppRun& app) {
    // Right after a restore the editor is built again and its page is still
    // being laid out: a paragraph read from the map then may have moved by
    // the time the click lands (it opened the title's menu once). So the
    // menu must show, or the click is tried again where the paragraph is now.
    for (int attempt = 0;; ++attempt) {
        const Item block = lastParagraph(app);
        app.rightClickAt(block, QPoint(20, block.rect.height() / 2));
        try {
            app.waitFor(QStringLiteral("contextRow_history"), {}, 4000);
            break;
        } catch (const JourneyFailure&) {
            if (attempt == 2) throw;
            app.key(QStringLiteral("Escape"));
        }
    }
    app.click(QStringLiteral("contextRow_history"));
    app.waitFor(QStringLiteral("historyPanel"));
}

class NoteHistoryJourney : public ::testing::TestWithParam<Look> {};

TEST_P(NoteHistoryJourney, TwoSavesCompareAndRestoreKeepingTheNewerText) {
    const Look& look = GetParam();
    Journey j;
    writeSettings(j.folders(), look);
    const QString dir = qEnvironmentVariable("TESSIK_SAVE_GRABS");
    const auto shot = [&](const char* what) {
        if (!dir.isEmpty()) j.desktop().screenshot(dir + QStringLiteral("/history_%1_%2.png").arg(QLatin1String(what), QLatin1String(look.name)));
    };
    j.run([&] {
        AppRun* app = &j.start();
        j.step("a vault with the note Plan", [&] {
            createVault(*app, QStringLiteral("History"), kPassword);
            app->click(QStringLiteral("welcomeCollapse"));
            app->waitGone(QStringLiteral("welcomePanel"));
            newNoteWithTheCaretInItsBody(*app);
            app->type(QStringLiteral("first line"));
            app->click(app->waitFor(QStringLiteral("titleField")));
            app->waitFor(QStringLiteral("titleField"), [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+a"));
            app->type(QStringLiteral("Plan"));
            app->click(lastParagraph(*app));
        });
        j.step("opened from the library, typed and saved twice", [&] {
            std::optional<Item> row;
            app->waitUntil([&](const ItemMap& m) { return (row = shownWithText(m, QStringLiteral("tileTitle"), QStringLiteral("Plan"))).has_value(); },
                           QStringLiteral("Plan in the library"));
            app->click(*row);
            const Item block = lastParagraph(*app);
            app->clickAt(block, QPoint(block.rect.width() - 4, block.rect.height() / 2));
            app->key(QStringLiteral("End"));
            app->type(QStringLiteral(" grows"));
            app->key(QStringLiteral("ctrl+s"));
            app->waitUntil([](const ItemMap& m) { return paragraphs(m) == QStringList{QStringLiteral("first line grows")}; },
                           QStringLiteral("the first text"));
            app->key(QStringLiteral("Return"));
            app->type(QStringLiteral("second line"));
            app->key(QStringLiteral("ctrl+s"));
            app->waitUntil([](const ItemMap& m) {
                return paragraphs(m) == QStringList{QStringLiteral("first line grows"), QStringLiteral("second line")};
            }, QStringLiteral("the second text"));
        });
        j.step("Note History lists two versions, the newest first and selected", [&] {
            openHistoryFromTheEditorMenu(*app);
            app->waitFor(QStringLiteral("historyTitle"), [&](const Item& i) { return i.text == look.title; });
            app->waitFor(QStringLiteral("historyCount"), [&](const Item& i) { return i.text == look.count2; });
            app->waitUntil([&](const ItemMap& m) { return entries(m).size() == 2 && entries(m)[0].checked; },
                           QStringLiteral("two entries, the first selected"));
            app->waitFor(QStringLiteral("historyAdded"), [](const Item& i) { return i.text == QLatin1String("+0"); });
            EXPECT_EQ(subtitles(app->map()), (QStringList{look.manual, look.manual}));
        });
        j.step("the older version compared shows the line added since", [&] {
            app->click(entries(app->map())[1]);
            app->waitFor(QStringLiteral("historyAdded"), [](const Item& i) { return i.text == QLatin1String("+1"); });
            app->waitFor(QStringLiteral("historyRemoved"), [](const Item& i) { return i.text == QLatin1String("-0"); });
            app->waitFor(QStringLiteral("historyDiffLine_1"), [](const Item& i) { return i.text == QLatin1String("+ second line"); });
        });
        j.step("restored, the older text is back", [&] {
            app->click(QStringLiteral("historyRestore"));
            app->click(QStringLiteral("choice_restore"));
            app->waitGone(QStringLiteral("historyPanel"));
            app->waitUntil([](const ItemMap& m) { return paragraphs(m) == QStringList{QStringLiteral("first line grows")}; },
                           QStringLiteral("the restored text"));
        });
        j.step("the history starts with the version kept before the restore", [&] {
            openHistoryFromTheEditorMenu(*app);
            app->waitFor(QStringLiteral("historyCount"), [&](const Item& i) { return i.text == look.count3; });
            app->waitUntil([&](const ItemMap& m) { return subtitles(m).value(0) == look.beforeRestore; },
                           QStringLiteral("the newest entry kept before the restore"));
            // It holds the newer text: compared with the restored content, its second line is gone.
            app->waitFor(QStringLiteral("historyRemoved"), [](const Item& i) { return i.text == QLatin1String("-1"); });
            app->waitUntil([](const ItemMap& m) {
                for (const Item& i : m.shownWithPrefix(QStringLiteral("historyDiffLine_"))) {
                    if (i.text == QLatin1String("- second line")) return true;
                }
                return false;
            }, QStringLiteral("the newer text in the kept version"));
        });
        j.step("closed", [&] {
            app->click(QStringLiteral("historyClose"));
            app->waitGone(QStringLiteral("historyPanel"));
        });
        j.step("in the note Ctrl+Shift+H opens its history and Ctrl+H the replace bar", [&] {
            const Item block = lastParagraph(*app);
            app->click(block);
            app->waitFor(block.name, [](const Item& i) { return i.focus; });
            app->key(QStringLiteral("ctrl+shift+h"));
            app->waitFor(QStringLiteral("historyCount"), [&](const Item& i) { return i.text == look.count3; });
            check(!app->map().shown(QStringLiteral("findReplacePanel")).has_value(), QStringLiteral("Ctrl+Shift+H opened find and replace"));
            shot("history_keys");
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("historyPanel"));
            app->key(QStringLiteral("ctrl+h"));
            app->waitFor(QStringLiteral("replaceField"), [](const Item& i) { return i.visible; });
            check(!app->map().shown(QStringLiteral("historyPanel")).has_value(), QStringLiteral("Ctrl+H opened the history"));
            shot("replace_keys");
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("findReplacePanel"));
        });
        // Opened from the tab bar's menu, which is gone once it closes: the
        // keyboard goes back to the note.
        QStringList typed;
        j.step("opened from the tab bar's menu and closed with Escape, typing goes on in the note", [&] {
            app->click(QStringLiteral("tabBarMore"));
            std::optional<Item> entry;
            app->waitUntil([&](const ItemMap& m) { return (entry = shownWithText(m, QStringLiteral("rowLabel"), look.tabBarHistory)).has_value(); },
                           QStringLiteral("the tab bar menu's Note History"));
            app->click(*entry);
            app->waitFor(QStringLiteral("historyCount"), [&](const Item& i) { return i.text == look.count3; });
            app->key(QStringLiteral("Escape"));
            app->waitGone(QStringLiteral("historyPanel"));
            app->type(QStringLiteral(" again"));
            app->waitUntil([&](const ItemMap& m) {
                typed = paragraphs(m);
                return typed.join(u'\n').contains(QLatin1String(" again"));
            }, QStringLiteral("the typed text in the note"));
        });
        // The library's row menu reaches the same history and the note's properties.
        auto fromTheRowMenu = [&](const QString& label) {
            std::optional<Item> row;
            app->waitUntil([&](const ItemMap& m) { return (row = shownWithText(m, QStringLiteral("tileTitle"), QStringLiteral("Plan"))).has_value(); },
                           QStringLiteral("Plan in the library"));
            app->rightClickAt(*row, row->centre() - row->rect.topLeft());
            std::optional<Item> more;
            app->waitUntil([&](const ItemMap& m) { return (more = shownWithText(m, QStringLiteral("rowLabel"), look.more)).has_value(); },
                           QStringLiteral("the row's menu"));
            app->click(*more);
            std::optional<Item> entry;
            app->waitUntil([&](const ItemMap& m) { return (entry = shownWithText(m, QStringLiteral("rowLabel"), label)).has_value(); },
                           QStringLiteral("the menu row ") + label);
            app->click(*entry);
        };
        j.step("the row menu's Note History lists the same versions", [&] {
            fromTheRowMenu(look.historyRow);
            app->waitFor(QStringLiteral("historyTitle"), [&](const Item& i) { return i.text == look.title; });
            app->waitFor(QStringLiteral("historyCount"), [&](const Item& i) { return i.text == look.count3; });
            app->click(QStringLiteral("historyClose"));
            app->waitGone(QStringLiteral("historyPanel"));
        });
        j.step("the row menu's Properties opens the toolbox on the note's properties", [&] {
            fromTheRowMenu(look.propertiesRow);
            app->waitFor(QStringLiteral("propertiesTab"));
        });
        j.step("quit", [&] { EXPECT_EQ(quit(*app), 0); });
        const VaultDump vault = readVault(j.folders().vault(QStringLiteral("History")), kPassword);
        const QList<Json> notes = vault.notes();
        ASSERT_EQ(notes.size(), 1);
        QStringList blocks = VaultDump::blockLines(notes[0]);
        blocks.removeAll(QStringLiteral("paragraph: "));
        QStringList expected;
        for (const QString& p : typed) expected << QStringLiteral("paragraph: ") + p;
        EXPECT_EQ(blocks, expected);
        EXPECT_TRUE(expected.join(u'\n').contains(QLatin1String("first line grows"))) << "the restored text kept";
        int historyFiles = 0;
        for (const Json& f : vault.json.value("files", Json::array())) {
            const QString path = json::str(f, "path");
            if (!path.startsWith(QLatin1String("history/"))) continue;
            EXPECT_EQ(json::str(f, "mode"), f.value("folder", false) ? QStringLiteral("0700") : QStringLiteral("0600")) << path.toStdString();
            if (path.endsWith(QLatin1String(".hist.enc"))) ++historyFiles;
        }
        EXPECT_EQ(historyFiles, 3);
        EXPECT_EQ(app->ownWarnings({QStringLiteral("[Keychain] no Secret Service answers")}), QStringList());
    });
}

INSTANTIATE_TEST_SUITE_P(Looks, NoteHistoryJourney, ::testing::ValuesIn(looks()),
                         [](const ::testing::TestParamInfo<Look>& info) { return std::string(info.param.name); });

}  // namespace journeys::note_history
