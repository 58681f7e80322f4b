#pragma once
// The surface's side of the platform's input method: its client over the
// present editor, what an input-method event applies to the text, and the
// answers to the platform's queries (editing value, selection, caret box).
#include "core/doc_editor/ime.h"

#include <QtCore/QRectF>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>

class QInputMethodEvent;

namespace docedit {

class ItemInputMethod {
public:
    // A new client over a new editor; none drops the client first.
    void setEditor(Editor* editor);
    ImeInputClient* client() const { return client_.get(); }

    enum class Applied {
        NoEditor,  // the event is not the surface's to take
        Nothing,   // attribute-only: nothing to apply, but taken
        Changed,   // the text, composing range or caret changed
    };
    // Commit, replacement and preedit of the event, with its caret.
    Applied inputMethodEvent(const QInputMethodEvent& event);
    // The answer to a query, or none for the item's own default; the caret's
    // box (item coordinates) is asked only for the rectangle queries.
    std::optional<QVariant> inputMethodQuery(Qt::InputMethodQuery query,
                                             const std::function<QRectF()>& cursorRectangle) const;
    // A press elsewhere ends the composition and keeps its text.
    void finishComposing();

private:
    Editor* editor_ = nullptr;
    std::unique_ptr<ImeInputClient> client_;
};

}  // namespace docedit
