#include "widgets/rich_doc_editor/text_replace.h"

#include <algorithm>

docedit::AttributedText replaceKeepingAttributions(const docedit::AttributedText& old, int c, int d,
                                                   const QString& inserted) {
    const int len = old.length();
    c = std::clamp(c, 0, len);
    d = std::clamp(d, c, len);
    const int L = int(inserted.size());
    const int shift = L - (d - c);
    // Characters and inline placeholders outside [c, d) keep their place.
    docedit::AttributedText out = old.copy(0, c);
    out.append(docedit::AttributedText(inserted));
    out.append(old.copy(d, len));
    const int n = out.length();
    if (n > 0) out.removeAttributionsWhere([](const docedit::Attribution&) { return true; }, 0, n - 1);
    for (const auto& span : old.spans()) {
        int s = span.start;
        int e = span.end;
        if (e < c) {
            // Text right after a styled word is not styled.
        } else if (s >= d) {
            s += shift;
            e += shift;
        } else {
            if (s >= c) s = c;
            if (e < d) {
                e = c + L - 1;
            } else {
                e += shift;
            }
        }
        s = std::max(s, 0);
        e = std::min(e, n - 1);
        if (e < s) continue;
        out.tryAddAttribution(span.attribution, s, e);
    }
    return out;
}

docedit::NodePtr cloneTextNodeWithNewText(const docedit::NodePtr& node, const docedit::AttributedText& text) {
    if (auto* l = docedit::nodeAs<docedit::ListItemNode>(node)) {
        return std::make_shared<docedit::ListItemNode>(l->id(), l->type(), text, l->indent());
    }
    if (auto* t = docedit::nodeAs<docedit::TaskNode>(node)) {
        return std::make_shared<docedit::TaskNode>(t->id(), text, t->isComplete(), t->indent());
    }
    return std::make_shared<docedit::ParagraphNode>(node->id(), text, node->metadata());
}
