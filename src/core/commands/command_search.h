#pragma once
// How the command palette ranks commands against what the user typed, and
// the label tables of the palette and the shortcut sheet.
#include "core/commands/command_registry.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

// The score of `query` as a subsequence of `text`, both already lower case,
// compared one UTF-16 unit at a time; 0 when it is no subsequence.
int commandFuzzyScore(const QString& text, const QString& query);

struct ScoredCommand {
    CommandDef command;
    int score = 0;
};

// Every command that matches the query, best first; the trimmed, lower-cased
// empty query gives every command in the given order with score 0.
QList<ScoredCommand> searchCommands(const QList<CommandDef>& commands, const QString& query,
                                    const std::function<QString(const CommandDef&)>& labelOf);

// The label of a key in the interface's language, the same in the palette
// and the shortcut sheet: every command with texts is shown by them, since a
// raw key tells a user nothing; the key itself only for a key without texts.
QString paletteCommandLabel(const QString& labelKey);
QString cheatsheetCommandLabel(const QString& labelKey);
