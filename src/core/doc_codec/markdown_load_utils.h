#pragma once
// Tests the editor makes on a note's Markdown and stored draft before it
// loads one of them, and the form in which it compares Markdown it handed out
// with Markdown that comes back.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

namespace doc_codec {

// Line ends unified, a lone U+200B (or "<ZWSP>") line emptied and table lines
// right-trimmed outside fenced code, trailing line ends replaced by one.
QString normalizeMarkdownForLoopGuard(const QString& markdown);

// Whether a line after the front matter is a rule, or starts a collapsible
// block. An unclosed front matter (no closing "---" within 200 lines) counts
// from its opening line.
bool mdHasHrOutsideFrontYaml(const QString& markdown);
bool mdHasCollapsibleOutsideFrontYaml(const QString& markdown);

// An object whose "payload_kind" is "blocks_v1_sub"; false for anything else.
bool isBlocksV1SubDraft(const std::optional<QString>& json);
// A blocks draft with at least one block of a type other than "raw".
bool hasStructuredBlocksInDraft(const std::optional<QString>& json);
bool hasStructuredBlocksInDraftMap(const Json& draft);
// The Markdown a draft carries: a "markdown_cache" payload's text or the
// first raw Markdown block of a blocks draft.
std::optional<QString> extractMarkdownFromDraftMap(const Json& draft);
std::optional<QString> extractMarkdownFromDraftJson(const QString& json);

}  // namespace doc_codec
