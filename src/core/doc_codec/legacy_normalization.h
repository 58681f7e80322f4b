#pragma once
// Older notes keep inline formulas as "$…$" text and links as literal
// Markdown ("[[Title|label]]", "[label](url)"); paragraphs read from Markdown
// may still hold hidden marker characters. These conversions turn such
// content into the editor's native form when a note loads, keeping the caret
// at the same visible place.
#include "core/doc_editor/editor.h"
#include "core/doc_editor/nodes.h"
#include "utils/json.h"

#include <utility>

namespace doc_codec {

// Adds the attributions of draft spans ({"kind", "start", "end", "data"},
// inclusive ends) to the text; malformed entries, unknown kinds and spans
// that would conflict with marks already there are skipped one by one.
void applyBlocksV1InlineSpansToAttributedText(docedit::AttributedText& text, const Json& spans);

// "$x$" formulas to U+FFFC with a formula mark; the text itself when there is
// nothing to convert (no "$", any "$$", or no pair whose signs hug the
// formula with no digit after it: "$5 and $10" stays).
docedit::AttributedText normalizeLegacyInlineMathDollarInAttributedText(const docedit::AttributedText& text);
// The same over loaded nodes: paragraphs (but code and math blocks), list
// items and tasks whose text changed are rebuilt with the same id.
QList<docedit::NodePtr> normalizeLegacyInlineMathDollarInNodes(const QList<docedit::NodePtr>& nodes);

// Inline formulas in their older forms, which the text draws as nothing (a
// run marked "math_inline", its U+2066 marks included; U+FFFC or a range
// carrying a formula mark), become formula placeholders, which it draws.
docedit::AttributedText upgradeInlineFormulasToPlaceholders(const docedit::AttributedText& text);
// The same over loaded nodes: paragraphs (but code and math blocks), list
// items and tasks; the other nodes stay as they are.
QList<docedit::NodePtr> upgradeInlineFormulasInNodes(const QList<docedit::NodePtr>& nodes);

bool shouldReparseLegacyLinks(const QString& text);
// (spans, visible text): the links written out in the text become "wiki" and
// "link" spans over their visible text. Other marks are not carried, but for
// links of `marked` (the same text with its marks) over link text naming
// another target: that text stays as written, under its link.
std::pair<Json, QString> legacyLinksToNativeTextAndSpans(const QString& text, const docedit::AttributedText* marked = nullptr);

// Caret offsets in the old text to offsets in the visible text.
int mapLegacyCaretOffsetToVisibleOffset(const docedit::AttributedText& text, int caret, int visibleLength);
int mapLegacyLinkCaretOffsetToVisibleOffset(const QString& legacyText, int caret, int visibleLength,
                                            const docedit::AttributedText* marked = nullptr);

// Rewrites one paragraph of the editor's document into clean native text
// (legacy links, hidden markers) through one editor call, moving a caret in
// it along. True when the paragraph was replaced.
bool normalizeLegacyLinksToNativeInParagraphOnLoad(docedit::Editor& editor, const QString& paragraphId);

// The same plain text with every attribution span; placeholders are dropped.
docedit::AttributedText cloneAttributedTextWithAllAttributions(const docedit::AttributedText& text);

}  // namespace doc_codec
