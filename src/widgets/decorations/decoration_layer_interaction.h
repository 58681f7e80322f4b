#pragma once
// What the pointer and the keys do on the decoration layer, without a
// window: selection, Alt-click cycling through a stack, double taps on sticky
// notes, moving, the handles, copy, paste, delete, and the sticky note's
// editing in place. The view feeds it its events in its own coordinates
// (the placed boxes are in the same ones) and draws what it says.
#include "utils/clock.h"
#include "utils/tap_time.h"
#include "widgets/decorations/decoration_edit_sink.h"
#include "widgets/decorations/decoration_handles.h"
#include "widgets/decorations/decoration_layer.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <Qt>

#include <functional>
#include <memory>
#include <optional>

// The box a press keeps the selection in: the visual box and 24 at the
// sides and the bottom, 48 on top (room for the rotate handle).
bool insideDecorationInteractiveZone(const QRectF& box, QPointF point);

// Among every decoration whose unrotated box holds the point (locked ones
// too), the one under the selected, wrapping to the top; none with fewer than
// two there. `placed` is in paint order.
std::optional<QString> cycleDecorationPickAt(const QList<PlacedDecoration>& placed, QPointF point,
                                            const std::optional<QString>& selectedId);

class DecorationLayerInteraction {
public:
    static constexpr qint64 kDoubleTapMs = 300;
    // Pointer travel before a press becomes a move.
    static constexpr double kDragSlop = 4;

    DecorationLayerInteraction(DecorationEditSink* sink, std::shared_ptr<const Clock> clock);
    void setSink(DecorationEditSink* sink) { sink_ = sink; }
    void setClock(std::shared_ptr<const Clock> clock) { clock_ = std::move(clock); }

    // The layout of the latest list, in paint order; ids no longer there
    // leave the selection, the drag and the editing.
    void setPlaced(QList<PlacedDecoration> placed);
    const QList<PlacedDecoration>& placed() const { return placed_; }

    // True when the press is the layer's (a decoration or a handle); false
    // lets it through to the editor. A press outside the selection's zone
    // clears it first.
    bool press(QPointF at, Qt::KeyboardModifiers mods);
    void move(QPointF at, Qt::KeyboardModifiers mods);
    // `releasedAtMs` is the release's own time from the input system (an
    // event's timestamp): two taps close together there are a double tap
    // however late a busy view gets to them. Without it the clock times them.
    void release(QPointF at, Qt::KeyboardModifiers mods, std::optional<qint64> releasedAtMs = std::nullopt);
    // A press outside the layer's items (on the editor): clears the
    // selection unless it falls in the zone.
    void pressOutside(QPointF at);
    // Whether the point lies on an unlocked decoration or a handle of the
    // selection: what the layer claims for the pointer.
    bool claims(QPointF at) const;
    // True when the key was used. `focused`: the layer holds the focus.
    bool key(int key, Qt::KeyboardModifiers mods, bool focused);
    // The wheel over a decoration scrolls the editor.
    bool wheel(QPointF at, double dy);
    // The cursor over a point, or none for the editor's own.
    std::optional<Qt::CursorShape> cursorAt(QPointF at) const;

    std::optional<QString> selectedId() const { return selectedId_; }
    std::optional<QString> draggingId() const { return draggingId_; }
    std::optional<QString> editingId() const { return editingId_; }
    // The selected decoration's placement while the overlay shows (not
    // during a move).
    std::optional<PlacedDecoration> selection() const;
    std::optional<PlacedDecoration> placedById(const QString& id) const;
    SelectionHandle hoverHandle() const { return hover_; }
    bool handleDragging() const { return handleDrag_.has_value(); }
    void hover(QPointF at);

    void select(const std::optional<QString>& id);
    void clearSelection() { select(std::nullopt); }
    // The toolbar's Edit on a sticky note, or a double tap.
    void startEditing(const QString& id);
    // The sticky note's editor: the text goes into its extras; cancel keeps
    // the stored text. Both end the editing.
    void commitEditing(const QString& text);
    void cancelEditing();

    // The toolbar's actions on the selection.
    void deleteSelected();
    void reorderSelected(bool forward, bool shift);
    void toggleAnchorOfSelected();
    void setOpacityOfSelected(double opacity, bool final);
    void setExtrasOfSelected(const Json& extras, std::optional<DecorationTransform> t = std::nullopt);

    // Told after every change of the selection, the drag or the editing.
    std::function<void()> onStateChanged;

private:
    std::optional<Decoration> current(const QString& id) const;
    std::optional<PlacedDecoration> topmostAt(QPointF at, bool unlockedOnly) const;
    void tap(const PlacedDecoration& hit, Qt::KeyboardModifiers mods, std::optional<qint64> atMs);
    void changed();

    DecorationEditSink* sink_;
    std::shared_ptr<const Clock> clock_;
    QList<PlacedDecoration> placed_;
    std::optional<QString> selectedId_;
    std::optional<QString> draggingId_;
    std::optional<QString> editingId_;
    QHash<QString, TapTime> lastTapAt_;
    std::optional<QPointF> lastTapPoint_;
    bool lastReportedSelected_ = false;

    // The press under way.
    std::optional<QString> pressedId_;
    QPointF pressAt_;
    QPointF lastAt_;
    bool panning_ = false;
    std::optional<DecorationHandleDrag> handleDrag_;
    std::optional<QString> handleDragId_;
    SelectionHandle hover_ = SelectionHandle::none;
};
