#pragma once
// Rewrites of linked text that keep every other style: a span that runs over
// the edited range is split around it rather than dropped, so a bold
// paragraph stays bold where a link is written, changed or removed.
#include "core/doc_editor/attributed_text.h"

namespace links {

// Web links and wiki links.
bool isLinkAttribution(const docedit::Attribution& a);

// [start, endExclusive) replaced by `inserted`, which keeps exactly its own
// spans; spans around the range keep their parts before and after it.
docedit::AttributedText spliceKeepingSpans(const docedit::AttributedText& text, int start, int endExclusive,
                                           const docedit::AttributedText& inserted);

// The inclusive range [s, e] rewritten as `visible` carrying `link` (none:
// no link). Link spans touching the range go whole; other spans are split.
// Returns the text unchanged when the range is empty after clamping.
docedit::AttributedText rewriteLinkRange(const docedit::AttributedText& text, int s, int e, const QString& visible,
                                         const docedit::AttributionPtr& link);

// Link attributions removed over their overlap with [s, e]; text and other
// styles stay.
docedit::AttributedText removeLinksInRange(const docedit::AttributedText& text, int s, int e);

}  // namespace links
