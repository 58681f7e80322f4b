#pragma once
// What the layer over the page reports of the user's edits. The layer owns
// no decoration: its host applies each report to the note's list, records
// undo and saves, and hands the layer the new list.
#include "models/decoration.h"
#include "utils/json.h"

#include <QtCore/QPointF>

#include <optional>

class DecorationEditSink {
public:
    virtual ~DecorationEditSink() = default;
    virtual void onDragStart(const Decoration& d) = 0;
    virtual void onDragUpdate(const Decoration& d, QPointF delta) = 0;
    virtual void onDragEnd(const Decoration& d) = 0;
    // Live while a handle or the opacity slider moves; the end commits.
    virtual void onTransformUpdate(const Decoration& d, const DecorationTransform& t) = 0;
    virtual void onTransformEnd(const Decoration& d) = 0;
    // The whole new extras (an empty object removes them) and, when given,
    // a new transform, as one undoable change.
    virtual void onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) = 0;
    virtual void onDelete(const Decoration& d) = 0;
    virtual void onPaste(const Decoration& d) = 0;
    virtual void onAnchorModeToggle(const Decoration& d, bool toFloating) = 0;
    virtual void onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) = 0;
    virtual void onSelectionChange(bool selected) { (void)selected; }
    // The sticky note's editing ended without storing its text (Escape).
    virtual void onStickyNoteEditCancelled() {}
    // A panel's or the sticky note's text field took (or gave back) the keyboard.
    virtual void onTextOverlayActiveChanged(bool active) { (void)active; }
    virtual void onWheel(double dy) { (void)dy; }
    // The undo or redo key pressed on the layer; true when it was used.
    virtual bool onUndoKey(bool redo) { (void)redo; return false; }
};
