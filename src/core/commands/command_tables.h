#pragma once
// The application's own command tables and the start-up step that puts them,
// with the AI commands, into the registry.
#include "core/commands/command_registry.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// The commands that act on the application (31), in their fixed order.
const QList<CommandDef>& globalCommands();
// The commands that act on the active editor (61), in their fixed order.
const QList<CommandDef>& editorCommands();

// Clears the registry and registers the global, editor and AI commands:
// 111 in all, in that order.
void initializeCommands();
// The commands whose view or service is not in this build: the app does not
// offer them (palette, shortcut sheet, keys) until that part exists.
const QStringList& commandsWithoutAView();
// What the app registers at start: initializeCommands less those.
void initializeOfferedCommands();

struct BilingualPair {
    QString en;
    QString zh;
};
// The English and Chinese texts of a command label key; none for a key
// without texts.
std::optional<BilingualPair> commandLabelTexts(const QString& labelKey);
