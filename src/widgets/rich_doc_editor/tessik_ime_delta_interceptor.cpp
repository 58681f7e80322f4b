#include "widgets/rich_doc_editor/tessik_ime_delta_interceptor.h"

#include <algorithm>

namespace detail_tessik_ime_delta_interceptor {

using docedit::TextEditingDelta;

// One delta with its selection and composing range clamped to the text it
// produces; unchanged when both fit or its offsets do not fit its old text.
TextEditingDelta repaired(const TextEditingDelta& d) {
    const auto text = TessikImeDeltaInterceptor::previewNewText(d);
    if (!text) return d;
    const int n = int(text->size());
    const bool composingOut = d.composing.start >= 0 && d.composing.end >= 0 && d.composing.end > n;
    const auto& sel = d.selection;
    // The selection's start and end are its ordered ends.
    const bool selectionOut = sel.start() >= 0 && sel.end() >= 0 && (sel.end() > n || sel.end() < sel.start());
    if (!composingOut && !selectionOut) return d;
    docedit::TextSelectionValue s = sel;
    if (s.base >= 0) s.base = std::min(s.base, n);
    if (s.extent >= 0) s.extent = std::min(s.extent, n);
    docedit::TextRange c = d.composing;
    if (c.start >= 0 && c.end >= 0) {
        c.start = std::min(c.start, n);
        c.end = std::min(c.end, n);
    }
    return TessikImeDeltaInterceptor::rebuildDeltaWithRanges(d, s, c);
}

}  // namespace detail_tessik_ime_delta_interceptor

std::optional<QString> TessikImeDeltaInterceptor::previewNewText(const docedit::TextEditingDelta& delta) {
    return delta.preview();
}

docedit::TextEditingDelta TessikImeDeltaInterceptor::rebuildDeltaWithRanges(const docedit::TextEditingDelta& delta,
                                                                            const docedit::TextSelectionValue& selection,
                                                                            const docedit::TextRange& composing) {
    docedit::TextEditingDelta d = delta;
    d.selection = selection;
    d.composing = composing;
    return d;
}

QString TessikImeDeltaInterceptor::plainPunctuation(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x2018:
        case 0x2019:
            out += u'\'';
            break;
        case 0x201C:
        case 0x201D:
            out += u'"';
            break;
        case 0x2014:
            out += QStringLiteral("--");
            break;
        case 0x2013:
            out += u'-';
            break;
        case 0x2026:
            out += QStringLiteral("...");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QList<docedit::TextEditingDelta> TessikImeDeltaInterceptor::updateEditingValueWithDeltas(
    const QList<docedit::TextEditingDelta>& deltas) const {
    using docedit::TextEditingDelta;
    QList<TextEditingDelta> batch;
    batch.reserve(deltas.size());
    for (const auto& d : deltas) batch.append(detail_tessik_ime_delta_interceptor::repaired(d));
    if (!stripSmartPunctuation) return batch;
    for (auto& d : batch) {
        if (d.kind != TextEditingDelta::Kind::Insertion && d.kind != TextEditingDelta::Kind::Replacement) continue;
        const QString plain = plainPunctuation(d.text);
        if (plain == d.text) continue;
        const int grown = int(plain.size()) - int(d.text.size());
        d.text = plain;
        // A longer text moves the caret behind it.
        if (grown != 0) {
            d.selection = docedit::TextSelectionValue::collapsed(d.selection.base + grown);
        }
    }
    return batch;
}

docedit::DeltaInterceptor TessikImeDeltaInterceptor::asInterceptor() const {
    return [this](const QList<docedit::TextEditingDelta>& deltas) { return updateEditingValueWithDeltas(deltas); };
}
