#pragma once
// The prompts of the selection actions. The selection goes inside <target>
// and the model is told it is data; the language follows its script.
#include "core/actions/workspace_context.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace selection_prompts {

struct Prompt {
    QString systemPrompt;
    double temperature = 0.3;
    QString userPrompt;
};

const QStringList& transformKinds();
// More CJK (Han, kana, Hangul) code points than ASCII letters.
bool isCjkDominant(const QString& text);
// The note content as background, cut to the context's budget; empty when none.
QString noteContextBlock(const WorkspaceContext& context);
Prompt buildSelectionTransformPrompt(const QString& noteContext, const QString& instruction, const QString& kind,
                                     const QString& target, const QString& targetLang, const QString& targetLangNative);
Prompt buildRewritePrompt(const QString& noteContext, const QString& instruction, const QString& target);

}  // namespace selection_prompts
