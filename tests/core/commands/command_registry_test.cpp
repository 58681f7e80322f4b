#include "core/commands/command_registry.h"

#include <gtest/gtest.h>

namespace command_registry_test {

class CommandRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { CommandRegistry::instance().clear(); }
    void TearDown() override { CommandRegistry::instance().clear(); }
    CommandRegistry& registry = CommandRegistry::instance();
};

TEST_F(CommandRegistryTest, OnlyCommandsWithKeysAndAHandlerBecomeShortcuts) {
    registry.registerCommand({QStringLiteral("a.keys"), {}, {}, {}, QStringLiteral("Ctrl+K"), {}});
    registry.registerCommand({QStringLiteral("b.mac"), {}, {}, {}, QStringLiteral("F2"), QStringLiteral("Ctrl+Shift+R")});
    registry.registerCommand({QStringLiteral("c.nokeys"), {}, {}, {}, {}, {}});
    registry.registerCommand({QStringLiteral("d.unbound"), {}, {}, {}, QStringLiteral("Ctrl+J"), {}});
    int runs = 0;
    for (const char* id : {"a.keys", "b.mac", "c.nokeys"}) registry.bindHandler(QString::fromLatin1(id), [&runs] { ++runs; });

    // The macOS form wins where a command has one.
    const QList<std::pair<QString, QString>> want{{QStringLiteral("Ctrl+K"), QStringLiteral("a.keys")},
                                                  {QStringLiteral("Ctrl+Shift+R"), QStringLiteral("b.mac")}};
    EXPECT_EQ(registry.buildShortcutBindings(), want);

    EXPECT_TRUE(registry.run(QStringLiteral("c.nokeys")));
    EXPECT_FALSE(registry.run(QStringLiteral("d.unbound")));
    EXPECT_FALSE(registry.run(QStringLiteral("missing")));
    EXPECT_EQ(runs, 1);

    // A later bind replaces the handler.
    registry.bindHandler(QStringLiteral("c.nokeys"), [&runs] { runs += 10; });
    registry.run(QStringLiteral("c.nokeys"));
    EXPECT_EQ(runs, 11);
}

TEST_F(CommandRegistryTest, TheAppCommandsStartUnboundAndZoomHasNoKeys) {
    registry.bindHandler(QStringLiteral("editor.pageZoomIn"), [] {});
    initializeCommands();
    EXPECT_FALSE(registry.hasHandler(QStringLiteral("editor.pageZoomIn"))) << "initializing clears earlier bindings";
    for (const char* id : {"editor.pageZoomIn", "editor.pageZoomOut", "editor.pageZoomReset"}) {
        SCOPED_TRACE(id);
        const std::optional<CommandDef> def = registry.find(QString::fromLatin1(id));
        ASSERT_TRUE(def);
        EXPECT_TRUE(def->activator().isEmpty());
        EXPECT_FALSE(def->titleEn.isEmpty());
        EXPECT_FALSE(def->titleZh.isEmpty());
    }
    ASSERT_TRUE(registry.find(QStringLiteral("editor.togglePenMode")));
    EXPECT_EQ(registry.find(QStringLiteral("editor.togglePenMode"))->activator(), QStringLiteral("Ctrl+Shift+I"));
}

}  // namespace command_registry_test
