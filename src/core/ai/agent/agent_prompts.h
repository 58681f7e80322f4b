#pragma once
// What the chat agent's model sees each turn: the fixed system prompt in the
// user's AI language, and which actions are offered as tools.
#include "core/actions/action_model.h"
#include "core/actions/workspace_context.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// "zh" gives the Chinese prompt, every other code the English one.
QString getAgentSystemPrompt(const QString& languageCode);

// The safe actions, then those the message's keywords (and a selection) call
// for, in the offered order; never an action that was not offered.
ActionSet defaultToolSelectionPolicy(const ActionSet& offered, const WorkspaceContext& context, const QString& message);

// Whether any keyword occurs in the text (exact, case-sensitive).
bool matchesAnyKeyword(const QString& text, const QStringList& keywords);
