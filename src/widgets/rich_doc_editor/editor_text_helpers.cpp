#include "widgets/rich_doc_editor/editor_text_helpers.h"

#include "core/doc_codec/codec_chars.h"
#include "core/doc_codec/ecma_regex.h"

#include <algorithm>

std::pair<docedit::AttributedText, docedit::AttributedText> splitAttributedTextKeepingSpans(
    const docedit::AttributedText& text, int offset) {
    const int length = text.length();
    offset = std::clamp(offset, 0, length);
    docedit::AttributedText before(text.text().left(offset));
    docedit::AttributedText after(text.text().mid(offset));
    if (length == 0) return {before, after};
    for (const auto& s : text.spans()) {
        if (offset > 0 && !before.isEmpty() && s.end >= 0 && s.start <= offset - 1) {
            const int a = std::max(s.start, 0);
            const int b = std::min(s.end, offset - 1);
            if (b >= a) before.tryAddAttribution(s.attribution, a, b);
        }
        if (offset < length && !after.isEmpty() && s.end >= offset && s.start <= length - 1) {
            const int a = std::max(s.start, offset) - offset;
            const int b = std::min(s.end, length - 1) - offset;
            if (b >= a) after.tryAddAttribution(s.attribution, a, b);
        }
    }
    return {before, after};
}

bool isEffectivelyEmptyText(const QString& text) {
    QString t = text;
    t.remove(QChar(doc_codec::kZeroWidthSpace));
    return doc_codec::codecTrimmed(t).isEmpty();
}
