#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace command_registry_test {

class CommandRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { registry.clear(); }
    void TearDown() override { registry.clear(); }

    static CommandDef def(const QString& id, CommandCategory category = CommandCategory::file,
                          std::optional<KeyActivator> keys = std::nullopt,
                          std::optional<KeyActivator> mac = std::nullopt) {
        CommandDef d;
        d.id = id;
        d.labelKey = QStringLiteral("cmd_test");
        d.category = category;
        d.shortcut = keys;
        d.macShortcut = mac;
        return d;
    }
    QStringList ids(const QList<CommandDef>& defs) const {
        QStringList out;
        for (const CommandDef& d : defs) out << d.id;
        return out;
    }
    QStringList recentIds() const { return ids(registry.recentCommands()); }
    void registerAndBind(const QStringList& list) {
        for (const QString& id : list) {
            registry.registerAll({def(id)});
            registry.bindHandler(id, [] {});
        }
    }

    CommandRegistry& registry = CommandRegistry::instance();
};

TEST_F(CommandRegistryTest, RecentCommandsKeepTheTenLatestWithoutRepeats) {
    QStringList all;
    for (int i = 1; i <= 11; ++i) all << QStringLiteral("c.%1").arg(i);
    registerAndBind(all);

    EXPECT_TRUE(registry.execute(QStringLiteral("c.1")));
    EXPECT_TRUE(registry.execute(QStringLiteral("c.2")));
    EXPECT_TRUE(registry.execute(QStringLiteral("c.1")));
    EXPECT_EQ(recentIds(), (QStringList{"c.1", "c.2"})) << "run twice, one entry at the front";

    for (const QString& id : all) registry.execute(id);
    QStringList newestFirst = all.mid(1);
    std::reverse(newestFirst.begin(), newestFirst.end());
    EXPECT_EQ(recentIds(), newestFirst) << "eleven runs keep ten; the first is gone";

    // Without a handler (or unknown): false, nothing recorded.
    registry.registerAll({def(QStringLiteral("c.unbound"))});
    EXPECT_FALSE(registry.execute(QStringLiteral("c.unbound")));
    EXPECT_FALSE(registry.execute(QStringLiteral("c.missing")));
    EXPECT_EQ(recentIds(), newestFirst);

    // What the keys run is not recorded.
    int runs = 0;
    registry.bindHandler(QStringLiteral("c.1"), [&runs] { ++runs; });
    EXPECT_TRUE(registry.runUnrecorded(QStringLiteral("c.1")));
    EXPECT_FALSE(registry.runUnrecorded(QStringLiteral("c.unbound")));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(recentIds(), newestFirst);
}

TEST_F(CommandRegistryTest, RecentIdsWithoutADefinitionAreSkippedAndARaisingHandlerIsNotRecorded) {
    registry.registerAll({def("a"), def("b"), def("c")});
    for (const char* id : {"a", "b", "c"}) registry.bindHandler(QString::fromLatin1(id), [] {});
    registry.execute(QStringLiteral("a"));
    registry.execute(QStringLiteral("b"));
    registry.execute(QStringLiteral("c"));
    EXPECT_EQ(recentIds(), (QStringList{"c", "b", "a"}));
    registry.clear();
    EXPECT_TRUE(registry.recentCommands().isEmpty());
    EXPECT_FALSE(registry.execute(QStringLiteral("a"))) << "clear drops the handlers";

    registry.registerAll({def("a"), def("c")});
    registry.bindHandler(QStringLiteral("a"), [] {});
    registry.bindHandler(QStringLiteral("b"), [] {});
    registry.bindHandler(QStringLiteral("c"), [] {});
    registry.execute(QStringLiteral("a"));
    registry.execute(QStringLiteral("b"));
    registry.execute(QStringLiteral("c"));
    // A handler binds to an id that is not registered; its runs count.
    EXPECT_EQ(recentIds(), (QStringList{"c", "a"})) << "b has no definition";

    registry.bindHandler(QStringLiteral("a"), [] { throw std::runtime_error("refused"); });
    EXPECT_THROW(registry.execute(QStringLiteral("a")), std::runtime_error);
    EXPECT_EQ(recentIds(), (QStringList{"c", "a"})) << "a failed run records nothing";
}

TEST_F(CommandRegistryTest, ARegisteredIdIsReplacedInItsPlaceAndCategoriesKeepTheOrder) {
    registry.registerAll({def("x", CommandCategory::help), def("y", CommandCategory::edit), def("z", CommandCategory::help)});
    CommandDef replacement = def("x", CommandCategory::help);
    replacement.icon = QStringLiteral("new_icon");
    registry.registerAll({replacement});
    ASSERT_EQ(ids(registry.allCommands()), (QStringList{"x", "y", "z"}));
    EXPECT_EQ(registry.allCommands().first().icon, QStringLiteral("new_icon"));

    initializeCommands();
    const QList<CommandDef> help = registry.byCategory(CommandCategory::help);
    EXPECT_EQ(ids(help), (QStringList{"help.commandPalette", "help.shortcuts", "help.userGuide", "help.about",
                                      "ai.openSettings", "ai.openPopover", "ai.openChatPanel"}));
}

// Both forms of every key text, by the keys of the app's own commands.
TEST_F(CommandRegistryTest, ShortcutTextsInTheMacAndTheOtherForm) {
    initializeCommands();
    struct Case {
        const char* id;
        std::optional<QString> mac;
        std::optional<QString> other;
    };
    const Case cases[] = {
        {"file.export", "⇧⌘E", "Ctrl+Shift+E"},
        {"tab.next", "⌃⇥", "Ctrl+Tab"},
        {"tab.previous", "⌃⇧⇥", "Ctrl+Shift+Tab"},
        {"editor.moveBlockUp", "⌥↑", "Alt+↑"},
        {"editor.moveBlockDown", "⌥↓", "Alt+↓"},
        {"editor.clearFormatting", "⇧⌘Space", "Ctrl+Shift+Space"},
        {"editor.findNext", "⌘G", "F3"},
        {"editor.findPrevious", "⇧⌘G", "Shift+F3"},
        {"editor.indent", "⇥", "Tab"},
        {"editor.outdent", "⇧⇥", "Shift+Tab"},
        {"view.toggleToolbox", "⌘;", "Ctrl+;"},
        {"view.toggleFocusMode", "⇧⌘F", "F11"},
        {"editor.toggleCode", "⌘`", "Ctrl+`"},
        {"editor.insertCodeBlock", "⇧⌘`", "Ctrl+Shift+`"},
        {"editor.heading2", "⌥⌘2", "Ctrl+Alt+2"},
        {"editor.bulletList", "⇧⌘8", "Ctrl+Shift+8"},
        {"editor.increaseFontSize", "⌘=", "Ctrl+="},
        {"editor.decreaseFontSize", "⌘-", "Ctrl+-"},
        {"app.settings", "⌘,", "Ctrl+,"},
        {"ai.openPopover", "⌘/", "Ctrl+/"},
        {"list.rename", "F2", "F2"},
        {"help.shortcuts", "F1", "F1"},
        {"file.print", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<CommandDef> d = registry.find(QString::fromLatin1(c.id));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->formatShortcut(true), c.mac);
        EXPECT_EQ(d->formatShortcut(false), c.other);
    }
    // This platform writes the other form.
    EXPECT_EQ(registry.getShortcutText(QStringLiteral("view.toggleToolbox")), QStringLiteral("Ctrl+;"));
    EXPECT_EQ(registry.getShortcutText(QStringLiteral("file.print")), std::nullopt);
    EXPECT_EQ(registry.getShortcutText(QStringLiteral("no.such")), std::nullopt);
}

TEST_F(CommandRegistryTest, KeyNamesAndModifierOrderOfBothForms) {
    struct Case {
        KeyActivator keys;
        const char* mac;
        const char* other;
    };
    const Case cases[] = {
        {shortcutKeys(Qt::Key_Return, kCtrl), "⌃↩", "Ctrl+Enter"},
        {shortcutKeys(Qt::Key_Escape), "⎋", "Esc"},
        {shortcutKeys(Qt::Key_Backspace, kAlt), "⌥⌫", "Alt+Backspace"},
        {shortcutKeys(Qt::Key_Delete, kShift), "⇧⌦", "Shift+Delete"},
        {shortcutKeys(Qt::Key_PageUp), "PgUp", "PgUp"},
        {shortcutKeys(Qt::Key_PageDown), "PgDn", "PgDn"},
        {shortcutKeys(Qt::Key_Home, kCtrl), "⌃Home", "Ctrl+Home"},
        {shortcutKeys(Qt::Key_Left), "←", "←"},
        {shortcutKeys(Qt::Key_F12), "F12", "F12"},
        {shortcutKeys(Qt::Key_BracketLeft, kCmd), "⌘[", "Win+["},
        {shortcutKeys(Qt::Key_Backslash, kCtrl), "⌃\\", "Ctrl+\\"},
        {shortcutKeys(Qt::Key_Apostrophe, kCtrl), "⌃'", "Ctrl+'"},
        {shortcutKeys(Qt::Key_Period, kCtrl), "⌃.", "Ctrl+."},
        // All four in their fixed order, whatever order the flags were set in.
        {shortcutKeys(Qt::Key_K, kCmd | kShift | kAlt | kCtrl), "⌃⌥⇧⌘K", "Ctrl+Alt+Shift+Win+K"},
    };
    for (const Case& c : cases) {
        CommandDef d = def(QStringLiteral("k"), CommandCategory::file, c.keys);
        SCOPED_TRACE(c.other);
        EXPECT_EQ(d.formatShortcut(true), QString::fromUtf8(c.mac));
        EXPECT_EQ(d.formatShortcut(false), QString::fromUtf8(c.other));
    }
}

TEST_F(CommandRegistryTest, ShortcutBindingsNeedAHandlerAndTakeEachFormsKeys) {
    initializeCommands();
    for (const char* id : {"file.newNote", "editor.indent", "editor.findNext", "tab.next"}) {
        registry.bindHandler(QString::fromLatin1(id), [] {});
    }
    const auto other = registry.buildShortcutBindings(false);
    const auto mac = registry.buildShortcutBindings(true);
    auto idAt = [](const std::map<KeyActivator, ShortcutBinding>& m, KeyActivator k) {
        const auto it = m.find(k);
        return it == m.end() ? QString() : it->second.id;
    };
    EXPECT_EQ(other.size(), 4u);
    EXPECT_EQ(idAt(other, shortcutKeys(Qt::Key_N, kCtrl)), QStringLiteral("file.newNote"));
    EXPECT_EQ(idAt(mac, shortcutKeys(Qt::Key_N, kCmd)), QStringLiteral("file.newNote"));
    EXPECT_EQ(idAt(mac, shortcutKeys(Qt::Key_N, kCtrl)), QString());
    // No macOS keys of its own: the default one in both forms.
    EXPECT_EQ(idAt(other, shortcutKeys(Qt::Key_Tab)), QStringLiteral("editor.indent"));
    EXPECT_EQ(idAt(mac, shortcutKeys(Qt::Key_Tab)), QStringLiteral("editor.indent"));
    EXPECT_EQ(idAt(other, shortcutKeys(Qt::Key_F3)), QStringLiteral("editor.findNext"));
    EXPECT_EQ(idAt(mac, shortcutKeys(Qt::Key_G, kCmd)), QStringLiteral("editor.findNext"));
    EXPECT_EQ(other.at(shortcutKeys(Qt::Key_Tab)).scope, CommandScope::editor);
    EXPECT_EQ(other.at(shortcutKeys(Qt::Key_Tab, kCtrl)).scope, CommandScope::global);
    // A registered command with keys and no handler has no binding.
    EXPECT_EQ(idAt(other, shortcutKeys(Qt::Key_C, kCtrl)), QString()) << "editor.copy";

    // A later command with equal keys takes the binding.
    registry.registerAll({def(QStringLiteral("z.late"), CommandCategory::file, shortcutKeys(Qt::Key_N, kCtrl))});
    registry.bindHandler(QStringLiteral("z.late"), [] {});
    EXPECT_EQ(idAt(registry.buildShortcutBindings(false), shortcutKeys(Qt::Key_N, kCtrl)), QStringLiteral("z.late"));
}

TEST_F(CommandRegistryTest, ActivatorsBecomeQtKeySequences) {
    EXPECT_EQ(shortcutKeys(Qt::Key_8, kCtrl | kShift).keySequence().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+Shift+8"));
    EXPECT_EQ(shortcutKeys(Qt::Key_Tab, kShift).keySequence().toString(QKeySequence::PortableText),
              QStringLiteral("Shift+Tab"));
    EXPECT_EQ(shortcutKeys(Qt::Key_2, kCtrl | kAlt).keySequence().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+Alt+2"));
    EXPECT_EQ(shortcutKeys(Qt::Key_Semicolon, kCtrl).keySequence().toString(QKeySequence::PortableText),
              QStringLiteral("Ctrl+;"));
    EXPECT_EQ(shortcutKeys(Qt::Key_K, kCmd).keySequence().toString(QKeySequence::PortableText), QStringLiteral("Meta+K"));
}

TEST_F(CommandRegistryTest, RemovedCommandsLeaveEveryListAndTheRestKeepTheirPlaces) {
    registerAndBind({"a", "b", "c", "d"});
    registry.registerAll({def("k", CommandCategory::file, KeyActivator{Qt::Key_E, true, false, true})});
    registry.bindHandler(QStringLiteral("k"), [] {});
    registry.execute(QStringLiteral("b"));
    registry.execute(QStringLiteral("c"));
    registry.remove({"b", "k", "not.there"});
    EXPECT_EQ(ids(registry.allCommands()), (QStringList{"a", "c", "d"}));
    EXPECT_EQ(registry.find(QStringLiteral("d"))->id, QStringLiteral("d")) << "the index follows the shorter list";
    EXPECT_FALSE(registry.find(QStringLiteral("b")));
    EXPECT_FALSE(registry.hasHandler(QStringLiteral("b")));
    EXPECT_EQ(recentIds(), QStringList{"c"});
    EXPECT_TRUE(registry.buildShortcutBindings(false).empty()) << "a removed command's keys are free";
    registry.registerAll({def("e")});
    EXPECT_EQ(registry.find(QStringLiteral("e"))->id, QStringLiteral("e"));
}

// What the app registers: the table less the commands whose view is not
// built, so the palette, the sheet and the keys never offer one that does
// nothing.
TEST_F(CommandRegistryTest, TheAppOffersNoCommandWithoutAView) {
    initializeOfferedCommands();
    for (const QString& id : commandsWithoutAView()) EXPECT_FALSE(registry.find(id)) << id.toStdString();
    EXPECT_EQ(registry.allCommands().size(), 111 - commandsWithoutAView().size());
    for (const char* id : {"file.newNote", "file.export", "editor.insertTable", "editor.insertMathBlock", "help.commandPalette",
                           "security.lockAllNotes", "ai.toggleGhostText"})
        EXPECT_TRUE(registry.find(QString::fromLatin1(id))) << id;
    for (const QString& id : commandsWithoutAView()) registry.bindHandler(id, [] {});
    registry.bindHandler(QStringLiteral("editor.insertLink"), [] {});
    const auto keys = registry.buildShortcutBindings(false);
    for (const auto& [key, binding] : keys) EXPECT_FALSE(commandsWithoutAView().contains(binding.id));
    EXPECT_EQ(keys.size(), 1u) << "Ctrl+K alone: Ctrl+Shift+E and Ctrl+/ are not bound";
}

}  // namespace command_registry_test
