#pragma once
// The filter every batch of input-method deltas passes before the editor
// applies it: selections and composing ranges that point past the text a
// delta produces are clamped, and with smart punctuation off the curly
// quotes, dashes and ellipsis an input method inserts become plain ones.
#include "core/doc_editor/ime.h"

class TessikImeDeltaInterceptor {
public:
    bool stripSmartPunctuation = false;

    QList<docedit::TextEditingDelta> updateEditingValueWithDeltas(const QList<docedit::TextEditingDelta>& deltas) const;
    // The framework's hook form of the same filter.
    docedit::DeltaInterceptor asInterceptor() const;

    static std::optional<QString> previewNewText(const docedit::TextEditingDelta& delta);
    static docedit::TextEditingDelta rebuildDeltaWithRanges(const docedit::TextEditingDelta& delta,
                                                            const docedit::TextSelectionValue& selection,
                                                            const docedit::TextRange& composing);
    // Curly quotes to straight ones, dashes to hyphens, the ellipsis to dots.
    static QString plainPunctuation(const QString& text);
};
