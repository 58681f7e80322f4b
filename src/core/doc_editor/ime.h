#pragma once
// The input-method channel. Text reaches the document as batches of editing
// deltas against the editing value of the text node under the caret (its
// text, selection and composing range), the way an input method sees a text
// field. A decorator may rewrite each batch before it is applied; typed keys
// go through the same path so the decorator sees all text.
#include "core/doc_editor/editor.h"

namespace docedit {

struct TextRange {
    int start = -1;
    int end = -1;
    bool isValid() const { return start >= 0 && end >= 0; }
    bool isCollapsed() const { return start == end; }
    bool operator==(const TextRange& o) const { return start == o.start && end == o.end; }
};

struct TextSelectionValue {
    int base = -1;
    int extent = -1;
    TextAffinity affinity = TextAffinity::Downstream;
    bool directional = false;
    int start() const { return std::min(base, extent); }
    int end() const { return std::max(base, extent); }
    bool isValid() const { return base >= 0 && extent >= 0; }
    static TextSelectionValue collapsed(int offset) { return {offset, offset}; }
    bool operator==(const TextSelectionValue& o) const {
        return base == o.base && extent == o.extent && affinity == o.affinity;
    }
};

struct EditingValue {
    QString text;
    TextSelectionValue selection;
    TextRange composing;
};

struct TextEditingDelta {
    enum class Kind { Insertion, Deletion, Replacement, NonText };
    Kind kind = Kind::NonText;
    QString oldText;
    QString text;           // inserted or replacement text
    int offset = -1;        // insertion point
    TextRange range;        // deleted or replaced range
    TextSelectionValue selection;  // after the delta
    TextRange composing;           // after the delta

    static TextEditingDelta insertion(QString oldText, int offset, QString text, TextSelectionValue sel,
                                      TextRange composing = {});
    static TextEditingDelta deletion(QString oldText, TextRange range, TextSelectionValue sel,
                                     TextRange composing = {});
    static TextEditingDelta replacement(QString oldText, TextRange range, QString text, TextSelectionValue sel,
                                        TextRange composing = {});
    static TextEditingDelta nonText(QString oldText, TextSelectionValue sel, TextRange composing = {});
    // The text after the delta; nullopt when its offsets do not fit oldText.
    std::optional<QString> preview() const;
};

using DeltaInterceptor = std::function<QList<TextEditingDelta>(const QList<TextEditingDelta>&)>;

class ImeInputClient : public QObject {
    Q_OBJECT
public:
    explicit ImeInputClient(Editor* editor, QObject* parent = nullptr);

    Editor& editor() const { return *editor_; }
    // Value of the text node holding the caret; nullopt when the selection is
    // not within one text node.
    std::optional<EditingValue> currentEditingValue() const;
    // True while the composing range of the current value is non-empty.
    bool isComposing() const;

    void setDeltaInterceptor(DeltaInterceptor interceptor) { interceptor_ = std::move(interceptor); }

    // Applies a batch (after the interceptor) as one editor batch per delta.
    void updateEditingValueWithDeltas(const QList<TextEditingDelta>& deltas);

    // Helpers that build deltas from what a platform input event carries.
    // Replaces the selection (or composing range) with `text` and puts the
    // caret after it.
    void insertText(const QString& text);
    // An input-method update: `commit` replaces the composing range (or the
    // selection, widened by replaceStart/replaceLength around the caret), then
    // `preedit` is inserted as the new composing range with the caret
    // `preeditCursor` units into it.
    void applyInputMethodUpdate(const QString& commit, int replaceStart, int replaceLength, const QString& preedit,
                                int preeditCursor);
    // Drops the composing range and keeps the text typed so far.
    void finishComposing();

Q_SIGNALS:
    void editingValueChanged();

private:
    void applyDelta(const TextEditingDelta& delta, const QString& nodeId);
    QString caretNodeId() const;

    Editor* editor_;
    DeltaInterceptor interceptor_;
};

}  // namespace docedit
