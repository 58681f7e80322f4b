#pragma once
// A pointer shape for a hovered document position, asked before the
// component under the pointer. Delegates are asked in order; the first one
// that answers wins. `changed` makes the surface ask again at the last hover
// position (a mode that changes the shape was switched on or off).
#include "core/doc_editor/document.h"
#include "core/doc_editor/document_position.h"

#include <QtCore/QObject>

#include <optional>

namespace docedit {

class ContentCursorDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // None leaves the choice to the next delegate or the component.
    virtual std::optional<Qt::CursorShape> cursorForContentHover(const Document& document,
                                                                 const std::optional<DocumentPosition>& position) const = 0;
    void notifyChanged() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

}  // namespace docedit
