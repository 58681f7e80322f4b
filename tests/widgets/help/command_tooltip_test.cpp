// Tooltips name the keys the registry binds, in this platform's form.
#include "widgets/help/command_tooltip/command_tooltip.h"

#include "core/commands/command_registry.h"
#include "core/commands/command_tables.h"

#include <gtest/gtest.h>

namespace command_tooltip_test {

TEST(CommandTooltip, AddsTheRegisteredKeysOrLeavesTheLabel) {
    initializeCommands();
    const QString bold = kMacKeyForm ? QStringLiteral("⌘B") : QStringLiteral("Ctrl+B");
    struct Case {
        QString label;
        QString id;
        QString want;
    };
    const Case cases[] = {
        {QStringLiteral("Bold"), QStringLiteral("editor.toggleBold"), QStringLiteral("Bold (") + bold + ")"},
        {QStringLiteral("加粗"), QStringLiteral("editor.toggleBold"), QStringLiteral("加粗 (") + bold + ")"},
        {QStringLiteral("Undo"), QStringLiteral("editor.undo"), QStringLiteral("Undo")},
        {QStringLiteral("Nothing"), QStringLiteral("no.such.command"), QStringLiteral("Nothing")},
    };
    for (const Case& c : cases) EXPECT_EQ(buildTooltipWithShortcut(c.label, c.id), c.want) << c.id.toStdString();
    EXPECT_FALSE(getCommandShortcut(QStringLiteral("editor.undo")));
    CommandRegistry::instance().clear();
}

}  // namespace command_tooltip_test
