#include "widgets/rich_doc_editor/framework/item_input_method.h"

#include <QtGui/QInputMethodEvent>

namespace docedit {

void ItemInputMethod::setEditor(Editor* editor) {
    client_.reset();
    editor_ = editor;
    if (editor_) client_ = std::make_unique<ImeInputClient>(editor_);
}

ItemInputMethod::Applied ItemInputMethod::inputMethodEvent(const QInputMethodEvent& event) {
    if (!editor_ || !client_) return Applied::NoEditor;
    int cursor = -1;
    for (const auto& a : event.attributes()) {
        if (a.type == QInputMethodEvent::Cursor) cursor = a.start;
    }
    const bool composing = editor_->composer().composingRegion().has_value();
    if (!composing && event.commitString().isEmpty() && event.preeditString().isEmpty() &&
        event.replacementLength() == 0) {
        return Applied::Nothing;  // attribute-only updates carry nothing to apply here
    }
    const QString preedit = event.preeditString();
    client_->applyInputMethodUpdate(event.commitString(), event.replacementStart(), event.replacementLength(), preedit,
                                    cursor < 0 ? int(preedit.size()) : cursor);
    return Applied::Changed;
}

std::optional<QVariant> ItemInputMethod::inputMethodQuery(Qt::InputMethodQuery query,
                                                          const std::function<QRectF()>& cursorRectangle) const {
    const auto value = client_ ? client_->currentEditingValue() : std::nullopt;
    switch (query) {
    case Qt::ImEnabled:
        return editor_ != nullptr;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return cursorRectangle();
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
        return value ? value->selection.extent : 0;
    case Qt::ImAnchorPosition:
        return value ? value->selection.base : 0;
    case Qt::ImSurroundingText:
        return value ? value->text : QString();
    case Qt::ImCurrentSelection:
        return value ? value->text.mid(value->selection.start(), value->selection.end() - value->selection.start())
                     : QString();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return std::nullopt;
    }
}

void ItemInputMethod::finishComposing() {
    if (client_) client_->finishComposing();
}

}  // namespace docedit
