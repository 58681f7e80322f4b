#pragma once
// The AI core's commands: the assistant's panels and switches, the writing
// actions on a selection and the feature actions on the whole note.
#include "core/commands/command_registry.h"

#include <QtCore/QList>

// 8 commands: tags, summary, settings, popover, chat panel and three switches.
const QList<CommandDef>& aiCommands();
// 6 writing actions, all on the editor.
const QList<CommandDef>& aiWritingCommands();
// 5 feature actions (template and extractions), all on the editor.
const QList<CommandDef>& aiFeatureCommands();
