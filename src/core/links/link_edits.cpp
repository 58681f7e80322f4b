#include "core/links/link_edits.h"

#include "core/doc_editor/attribution.h"

#include <algorithm>

namespace links {

bool isLinkAttribution(const docedit::Attribution& a) {
    return dynamic_cast<const docedit::LinkAttribution*>(&a) != nullptr ||
           dynamic_cast<const docedit::WikiLinkAttribution*>(&a) != nullptr;
}

docedit::AttributedText spliceKeepingSpans(const docedit::AttributedText& text, int start, int endExclusive,
                                           const docedit::AttributedText& inserted) {
    const int n = text.length();
    start = std::clamp(start, 0, n);
    endExclusive = std::clamp(endExclusive, start, n);
    docedit::AttributedText out = text.copy(0, start);
    out.append(inserted);
    out.append(text.copy(endExclusive, n));
    return out;
}

docedit::AttributedText rewriteLinkRange(const docedit::AttributedText& text, int s, int e, const QString& visible,
                                         const docedit::AttributionPtr& link) {
    if (text.isEmpty()) return text;
    s = std::clamp(s, 0, text.length());
    e = std::clamp(e, 0, text.length() - 1);
    if (e < s) return text;
    // Links touching the range go whole, not split.
    docedit::AttributedText base = text;
    for (const auto& span : text.spans()) {
        if (isLinkAttribution(*span.attribution) && span.end >= s && span.start <= e)
            base.removeAttribution(span.attribution, span.start, span.end);
    }
    docedit::AttributedText inserted(visible);
    if (link && !visible.isEmpty()) inserted.addAttribution(link, 0, int(visible.size()) - 1);
    docedit::AttributedText out = spliceKeepingSpans(base, s, e + 1, inserted);
    return out;
}

docedit::AttributedText removeLinksInRange(const docedit::AttributedText& text, int s, int e) {
    if (text.isEmpty()) return text;
    s = std::clamp(s, 0, text.length());
    e = std::clamp(e, 0, text.length() - 1);
    if (e < s) return text;
    docedit::AttributedText out = text;
    out.removeAttributionsWhere([](const docedit::Attribution& a) { return isLinkAttribution(a); }, s, e);
    return out;
}

}  // namespace links
