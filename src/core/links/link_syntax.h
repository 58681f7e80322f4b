#pragma once
// Wiki links ("[[Title]]", "[[Title|label]]"), Markdown web links
// ("[label](url)") and bare web addresses marked in attributed text. The
// syntax characters stay in the text under hidden marks; the label carries
// the link.
#include "core/doc_editor/attributed_text.h"

namespace links {

// The one wiki-syntax mark the editor shares, so adjacent runs merge.
const docedit::AttributionPtr& sharedWikiSyntax();

// Marks every "[[…]]" and "[label](url)" not directly after "!" (images stay
// text). Marks that cannot be added are skipped.
void applyWikiLinkSyntax(docedit::AttributedText& text);
// Links bare addresses ("https://…", "www.…") that carry no link yet and lie
// outside code and link syntax; trailing punctuation stays out.
void applyPlainUrlAttribution(docedit::AttributedText& text);

}  // namespace links
