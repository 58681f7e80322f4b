// How the palette ranks commands: the fuzzy score, the search over ids,
// labels and keywords, and the label tables of the palette and the sheet.
#include "core/commands/ai_commands.h"
#include "core/commands/command_search.h"
#include "core/commands/command_tables.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

namespace command_search_test {

TEST(CommandFuzzyScore, GivesTheWorkedValues) {
    struct Case {
        const char* text;
        const char* query;
        int score;
    };
    const Case cases[] = {
        {"bold", "bold", 85},
        {"abc", "abc", 60},
        {"abc", "ac", 35},
        {"a_b", "ab", 50},
        {"新建笔记", "笔记", 55},
        {"editor.togglebold", "bold", 66},
        // Out of order, missing, or nothing to compare.
        {"abc", "ca", 0},
        {"abc", "abcd", 0},
        {"", "a", 0},
        {"abc", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.query);
        EXPECT_EQ(commandFuzzyScore(QString::fromUtf8(c.text), QString::fromUtf8(c.query)), c.score);
    }
    // A long text pulls a weak match down to the floor of 1, never to 0:
    // 25 - 89 / 3 would be -4.
    EXPECT_EQ(commandFuzzyScore(QStringLiteral("a") + QString(90, u'-'), QStringLiteral("a")), 1);
    EXPECT_EQ(commandFuzzyScore(QStringLiteral("a") + QString(60, u'-'), QStringLiteral("a")), 5);
}

class CommandSearchTest : public ::testing::Test {
protected:
    void SetUp() override { initializeCommands(); }
    void TearDown() override {
        CommandRegistry::instance().clear();
        setInterfaceChinese(false);
    }
    static QList<ScoredCommand> search(const QString& query) {
        return searchCommands(CommandRegistry::instance().allCommands(), query,
                              [](const CommandDef& d) { return paletteCommandLabel(d.labelKey); });
    }
    static int scoreOf(const QList<ScoredCommand>& found, const QString& id) {
        for (const ScoredCommand& s : found) {
            if (s.command.id == id) return s.score;
        }
        return 0;
    }
};

TEST_F(CommandSearchTest, RanksByIdLabelAndKeywordScores) {
    const QList<ScoredCommand> bold = search(QStringLiteral("bold"));
    ASSERT_FALSE(bold.isEmpty());
    EXPECT_EQ(bold.first().command.id, QStringLiteral("editor.toggleBold"));
    EXPECT_EQ(bold.first().score, 166) << "the id's 66 plus 100 beats the label's 85";
    for (qsizetype i = 1; i < bold.size(); ++i) EXPECT_GE(bold.at(i - 1).score, bold.at(i).score);

    // An exact id, in any case and with spaces around it.
    const QList<ScoredCommand> save = search(QStringLiteral("  FILE.SAVE "));
    ASSERT_FALSE(save.isEmpty());
    EXPECT_EQ(save.first().command.id, QStringLiteral("file.save"));
    EXPECT_EQ(save.first().score, 1000);

    // Found through a keyword alone: its fuzzy score plus 50.
    const std::optional<CommandDef> exportDef = CommandRegistry::instance().find(QStringLiteral("file.export"));
    ASSERT_TRUE(exportDef && exportDef->keywords.contains(QStringLiteral("pdf")));
    EXPECT_EQ(scoreOf(search(QStringLiteral("pdf")), QStringLiteral("file.export")),
              commandFuzzyScore(QStringLiteral("pdf"), QStringLiteral("pdf")) + 50);

    EXPECT_TRUE(search(QStringLiteral("zzzz")).isEmpty());
    // Empty or blank: every command in registry order.
    const QList<ScoredCommand> all = search(QStringLiteral("   "));
    ASSERT_EQ(all.size(), CommandRegistry::instance().allCommands().size());
    EXPECT_EQ(all.first().command.id, CommandRegistry::instance().allCommands().first().id);
}

TEST_F(CommandSearchTest, TheChineseLabelIsScoredAndEnglishIdsStillMatch) {
    setInterfaceChinese(true);
    const QList<ScoredCommand> found = search(QStringLiteral("笔记"));
    EXPECT_GT(scoreOf(found, QStringLiteral("file.newNote")), 0);
    EXPECT_GT(scoreOf(search(QStringLiteral("bold")), QStringLiteral("editor.toggleBold")), 0);
}

// The Page Settings card's two commands are found by their names and by the
// card's title, in either language, and rank first for their own name.
TEST_F(CommandSearchTest, ThePageSettingsCommandsAreFoundByTheirNamesAndTheCardsTitle) {
    const auto first = [](const QList<ScoredCommand>& found) { return found.isEmpty() ? QString() : found.first().command.id; };
    EXPECT_EQ(first(search(QStringLiteral("Note Style"))), QStringLiteral("note.style.thisNote"));
    EXPECT_EQ(first(search(QStringLiteral("kind style"))), QStringLiteral("note.style.kindTheme"));
    const QList<ScoredCommand> page = search(QStringLiteral("Page Settings"));
    ASSERT_GE(page.size(), 2);
    EXPECT_EQ((QSet<QString>{page.at(0).command.id, page.at(1).command.id}),
              (QSet<QString>{"note.style.thisNote", "note.style.kindTheme"}));
    setInterfaceChinese(true);
    EXPECT_EQ(first(search(QStringLiteral("本篇样式"))), QStringLiteral("note.style.thisNote"));
    EXPECT_EQ(first(search(QStringLiteral("类型样式"))), QStringLiteral("note.style.kindTheme"));
    EXPECT_GT(scoreOf(search(QStringLiteral("页面设置")), QStringLiteral("note.style.thisNote")), 0);
    EXPECT_EQ(paletteCommandLabel(QStringLiteral("menu_kind_style")), QStringLiteral("类型样式"));
}

TEST(CommandLabels, EveryCommandIsShownByItsTextsInBothLists) {
    // A raw key ("cmd_heading4") tells a user nothing: every registered
    // command has texts, and both lists show them.
    initializeCommands();
    for (const CommandDef& d : CommandRegistry::instance().allCommands()) {
        ASSERT_TRUE(commandLabelTexts(d.labelKey)) << d.id.toStdString();
        EXPECT_NE(paletteCommandLabel(d.labelKey), d.labelKey) << d.id.toStdString();
        EXPECT_EQ(cheatsheetCommandLabel(d.labelKey), paletteCommandLabel(d.labelKey)) << d.id.toStdString();
    }
    struct Case {
        const char* key;
        const char* en;
        const char* zh;
    };
    const Case cases[] = {
        {"cmd_toggle_bold", "Bold", "粗体"},
        {"cmd_heading4", "Heading 4", "标题 4"},
        {"cmd_paste_plain", "Paste as Plain Text", "粘贴为纯文本"},
        {"cmd_lock_all_notes", "Lock All Notes", "锁定所有笔记"},
        {"menu_kind_style", "Kind Style", "类型样式"},
        {"cmd_new_note", "New Note", "新建笔记"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paletteCommandLabel(QString::fromLatin1(c.key)), QString::fromUtf8(c.en));
        EXPECT_EQ(cheatsheetCommandLabel(QString::fromLatin1(c.key)), QString::fromUtf8(c.en));
    }
    setInterfaceChinese(true);
    for (const Case& c : cases) {
        if (c.zh) {
            EXPECT_EQ(paletteCommandLabel(QString::fromLatin1(c.key)), QString::fromUtf8(c.zh)) << c.key;
        }
    }
    setInterfaceChinese(false);
    EXPECT_EQ(paletteCommandLabel(QStringLiteral("cmd_no_such_key")), QStringLiteral("cmd_no_such_key"));
}

}  // namespace command_search_test
