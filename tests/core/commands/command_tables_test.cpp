#include "core/commands/ai_commands.h"
#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

#include <map>

namespace command_tables_test {

QStringList idsOf(const QList<CommandDef>& defs) {
    QStringList out;
    for (const CommandDef& d : defs) out << d.id;
    return out;
}

class CommandTablesTest : public ::testing::Test {
protected:
    void SetUp() override { initializeCommands(); }
    void TearDown() override {
        CommandRegistry::instance().clear();
        setInterfaceChinese(false);
    }
    CommandRegistry& registry = CommandRegistry::instance();
};

TEST_F(CommandTablesTest, StartUpRegistersTheHundredAndElevenCommandsInTheirOrder) {
    EXPECT_EQ(globalCommands().size(), 31);
    EXPECT_EQ(editorCommands().size(), 61);
    EXPECT_EQ(aiCommands().size() + aiWritingCommands().size() + aiFeatureCommands().size(), 19);

    const QStringList ids = idsOf(registry.allCommands());
    ASSERT_EQ(ids.size(), 111);
    EXPECT_EQ(ids.at(0), QStringLiteral("file.newNote"));
    EXPECT_EQ(ids.at(30), QStringLiteral("app.settings"));
    EXPECT_EQ(ids.at(31), QStringLiteral("editor.undo"));
    EXPECT_EQ(ids.at(92), QStringLiteral("ai.generateTags"));
    EXPECT_EQ(ids.at(110), QStringLiteral("ai.extractSummaryCard"));
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 111) << "no id twice";

    // A second run: the same entries, and no handler or recent id left.
    registry.bindHandler(QStringLiteral("file.newNote"), [] {});
    registry.execute(QStringLiteral("file.newNote"));
    initializeCommands();
    EXPECT_EQ(idsOf(registry.allCommands()), ids);
    EXPECT_FALSE(registry.hasHandler(QStringLiteral("file.newNote")));
    EXPECT_TRUE(registry.recentCommands().isEmpty());
    EXPECT_TRUE(registry.buildShortcutBindings(false).empty());

    EXPECT_EQ(idsOf(registry.byCategory(CommandCategory::vault)),
              (QStringList{"vault.switch", "vault.create", "vault.sync", "vault.backup", "security.lockAllNotes"}));
}

TEST_F(CommandTablesTest, NoTwoCommandsShareKeysInEitherForm) {
    for (const bool mac : {false, true}) {
        std::map<KeyActivator, QString> seen;
        for (const CommandDef& d : registry.allCommands()) {
            const std::optional<KeyActivator> keys = d.activator(mac);
            if (!keys) continue;
            const auto [it, fresh] = seen.emplace(*keys, d.id);
            EXPECT_TRUE(fresh) << (mac ? "macOS: " : "Linux: ") << d.id.toStdString() << " and "
                               << it->second.toStdString() << " share "
                               << d.formatShortcut(mac).value_or(QString()).toStdString();
        }
        EXPECT_EQ(seen.size(), 55u) << "every command with keys has its own";
    }
}

TEST_F(CommandTablesTest, RowsFollowTheirTablesRules) {
    const QSet<QString> selection{"editor.cut", "editor.copy", "editor.toggleBold", "editor.toggleItalic",
                                  "editor.toggleUnderline", "editor.toggleStrikethrough", "editor.toggleCode",
                                  "editor.toggleSuperscript", "editor.toggleSubscript", "editor.toggleHighlight",
                                  "editor.textColor", "editor.formatPainter", "editor.clearFormatting",
                                  "ai.rewrite", "ai.translate", "ai.summarize", "ai.explain", "ai.custom"};
    for (const CommandDef& d : globalCommands()) EXPECT_EQ(d.scope, CommandScope::global) << d.id.toStdString();
    for (const CommandDef& d : editorCommands()) EXPECT_EQ(d.scope, CommandScope::editor) << d.id.toStdString();
    for (const CommandDef& d : registry.allCommands()) {
        SCOPED_TRACE(d.id.toStdString());
        EXPECT_EQ(d.requiresSelection, selection.contains(d.id));
        EXPECT_FALSE(d.icon.isEmpty());
        EXPECT_FALSE(d.keywords.isEmpty());
        if (d.id.startsWith(QLatin1String("editor.heading"))) {
            EXPECT_EQ(d.descriptionKey, QStringLiteral("cmd_heading_desc"));
        } else if (d.id.startsWith(QLatin1String("note.style."))) {
            EXPECT_EQ(d.descriptionKey, std::nullopt);
        } else {
            EXPECT_EQ(d.descriptionKey, d.labelKey + QStringLiteral("_desc"));
        }
    }
    const std::optional<CommandDef> findNext = registry.find(QStringLiteral("editor.findNext"));
    EXPECT_EQ(findNext->shortcut, shortcutKeys(Qt::Key_F3));
    EXPECT_EQ(findNext->macShortcut, shortcutKeys(Qt::Key_G, kCmd));
    for (const char* id : {"list.rename", "help.shortcuts"}) {
        const std::optional<CommandDef> d = registry.find(QString::fromLatin1(id));
        EXPECT_EQ(d->shortcut, d->macShortcut) << id;
        EXPECT_GE(d->shortcut->key, int(Qt::Key_F1)) << id;
    }
    EXPECT_EQ(registry.find(QStringLiteral("ai.openChatPanel"))->shortcut, shortcutKeys(Qt::Key_A, kCtrl | kShift));
}

// No raw label key reaches a user: every command has both texts.
TEST_F(CommandTablesTest, EveryLabelHasAnEnglishAndAChineseText) {
    for (const CommandDef& d : registry.allCommands()) {
        const std::optional<BilingualPair> texts = commandLabelTexts(d.labelKey);
        ASSERT_TRUE(texts) << d.labelKey.toStdString();
        EXPECT_FALSE(texts->en.isEmpty());
        EXPECT_FALSE(texts->zh.isEmpty());
        EXPECT_NE(texts->en, d.labelKey);
    }
    const std::optional<CommandDef> history = registry.find(QStringLiteral("file.viewHistory"));
    EXPECT_EQ(history->label(), QStringLiteral("Version History"));
    setInterfaceChinese(true);
    EXPECT_EQ(history->label(), QStringLiteral("版本历史"));
    EXPECT_EQ(commandCategoryLabel(CommandCategory::vault), QStringLiteral("笔记库"));
    setInterfaceChinese(false);
    EXPECT_EQ(commandCategoryLabel(CommandCategory::tag), QStringLiteral("Tags"));

    CommandDef unknown;
    unknown.labelKey = QStringLiteral("cmd_not_there");
    EXPECT_EQ(unknown.label(), QStringLiteral("cmd_not_there")) << "a key without texts shows as itself";
}

TEST_F(CommandTablesTest, AiCommandsCarryTheirIconsAndSearchWords) {
    struct Row {
        const char* id;
        const char* icon;
        QStringList words;
    };
    const QList<Row> rows{
        {"ai.generateTags", "auto_awesome", {"suggest", "recommend", "推荐"}},
        {"ai.openSettings", "smart_toy_outlined", {"configure", "ollama", "配置"}},
        {"ai.toggleGhostText", "auto_awesome", {"suggestions", "自动"}},
        {"ai.toggleRagWriting", "menu_book_outlined", {"knowledge", "上下文"}},
        {"ai.toggleTagAssistant", "label_outlined", {"assistant", "助手"}},
        {"ai.rewrite", "auto_fix_high", {"improve", "优化"}},
        {"ai.custom", "edit_note", {"提示"}},
        {"ai.template", "dashboard_customize_outlined", {"structure", "结构"}},
        {"ai.extractOutline", "toc", {"contents", "目录"}},
    };
    for (const Row& r : rows) {
        const auto def = registry.find(QString::fromLatin1(r.id));
        ASSERT_TRUE(def) << r.id;
        EXPECT_EQ(def->icon, QString::fromLatin1(r.icon)) << r.id;
        for (const QString& w : r.words) EXPECT_TRUE(def->keywords.contains(w)) << r.id << " " << w.toStdString();
        EXPECT_TRUE(def->keywords.contains(QStringLiteral("AI"))) << r.id;
    }
}

}  // namespace command_tables_test
