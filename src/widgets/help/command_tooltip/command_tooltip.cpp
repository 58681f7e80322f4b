#include "widgets/help/command_tooltip/command_tooltip.h"

#include "core/commands/command_registry.h"

std::optional<QString> getCommandShortcut(const QString& commandId) {
    return CommandRegistry::instance().getShortcutText(commandId);
}

QString buildTooltipWithShortcut(const QString& label, const QString& commandId) {
    const std::optional<QString> keys = getCommandShortcut(commandId);
    if (!keys) return label;
    return label + QStringLiteral(" (") + *keys + QStringLiteral(")");
}
