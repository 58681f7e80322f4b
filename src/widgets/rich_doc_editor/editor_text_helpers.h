#pragma once
// Attributed-text helpers that typing, paste and Markdown put in at the
// caret share.
#include "core/doc_editor/attributed_text.h"

#include <QtCore/QString>

#include <utility>

// The text before and after `offset` (clamped to the text), each keeping the
// part of every span that falls in it.
std::pair<docedit::AttributedText, docedit::AttributedText> splitAttributedTextKeepingSpans(
    const docedit::AttributedText& text, int offset);
// Nothing but white space and zero-width spaces (what an empty caret line holds).
bool isEffectivelyEmptyText(const QString& text);
