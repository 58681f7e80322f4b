#pragma once
// Attributed text to inline Markdown for the Markdown export: the invisible
// style sentinels are dropped and the text's marks are written as Markdown or
// HTML markers around the visible characters.
#include "core/doc_editor/attributed_text.h"
#include "utils/json.h"

namespace doc_codec {

// Empty, or a lone U+200B, gives "".
QString encodeAttributedTextToInlineMarkdown(const docedit::AttributedText& text);
// Writes the markers of span records ({"kind", "start", "end", "data"},
// inclusive positions in `visibleText`) around its characters. Crossing spans
// give crossing markers; plain text is not escaped.
QString textAndSpansToInlineMarkdown(const QString& visibleText, const Json& spans);
// Older line prefixes (☑/☐, bullets, "1)", full-width "＃", a bar rule, a
// quote mark) to Markdown block syntax, sentinel pairs restored.
QString toMarkdownLine(const QString& line);
QString restoreStyling(const QString& text);
// A table cell on one line with its bars escaped.
QString escCell(const QString& cell);
// Whether an attribution marks a quote paragraph.
bool isBlockquoteAttribution(const docedit::Attribution& a);

}  // namespace doc_codec
