#pragma once
// The text and inline styles of an export block from the stored content:
// stored spans become export spans, plain text without spans may be read
// for inline Markdown, and raw link syntax around a label that already
// carries a link span is taken out so the label shows alone.
#include "export/models/export_document.h"
#include "utils/json.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

namespace export_text_runs {

using TextAndSpans = std::pair<QString, QList<ExportSpan>>;

// The run of a content object ("text", "spans"); with `inlineMarkdown`,
// text without spans is scanned for inline Markdown.
ExportTextRun parseTextRun(const Json& content, bool inlineMarkdown);
// Stored spans ("kind" or "type", "start", "end", "data" or the value
// beside them); unknown kinds and spans ending before they start are
// dropped. TypeError for positions that are no integers or "data" that is
// no object.
QList<ExportSpan> convertSpans(const Json& spans);
std::optional<ExportSpan> convertSpan(const Json& span);
// Spans held to the text: an end past the text is cut to its last
// character, a start before it to 0, and what is left empty is dropped.
QList<ExportSpan> clampSpans(QList<ExportSpan> spans, qsizetype textLength);
// Bold, strikethrough, code, links, wiki links and italics, not nested;
// none when no markup was found.
std::optional<TextAndSpans> parseInlineMarkdown(const QString& text);
// "[label](target)" to "label" where a link span covers the label; none
// when nothing changed.
std::optional<TextAndSpans> stripRawLinkSyntax(const QString& text, const QList<ExportSpan>& spans);

}  // namespace export_text_runs
