#pragma once
// The virtual note header's builder as the editor's menus use it: which of
// its text fields (title, subtitle, author line, abstract) is under a point,
// and the clipboard operations on the active field.
#include <QtCore/QPointF>

class NoteHeaderComponentBuilder {
public:
    virtual ~NoteHeaderComponentBuilder() = default;
    // Makes the field under the point active and focuses it; false when none.
    virtual bool focusHeaderFieldAt(const QPointF& globalPosition) = 0;
    // The active field has a non-empty selection.
    virtual bool headerFieldHasSelection() const = 0;
    virtual void headerFieldCopy() = 0;
    virtual void headerFieldCut() = 0;
    virtual void headerFieldPaste() = 0;
    virtual void headerFieldSelectAll() = 0;
};
