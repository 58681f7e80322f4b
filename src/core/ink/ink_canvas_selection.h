#pragma once
// The select tool of a drawing, apart from any view: what a rectangle or a
// lasso picks (never items of hidden or locked layers), the press, move and
// release of the selection's gestures (a new selection, a move, a drag of a
// scale or rotate handle), the commit of a move or transform as one undo
// step with ids kept, copy, cut, paste and delete through the in-process
// clipboard, and where the overlay's box, handles and action bar sit. All
// points are in canvas units.
//
// Threading: the UI thread.
#include "core/ink/ink_selection_transform.h"
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QLineF>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>

#include <optional>

class InkCanvasSurface;

enum class InkSelectMode { rect, lasso };

class InkCanvasSelection {
public:
    static constexpr double kHandleRadius = 12;
    static constexpr double kMoveMargin = 8;
    static constexpr double kBarWidth = 144;
    static constexpr double kBarHeight = 36;

    explicit InkCanvasSelection(InkCanvasSurface& surface) : s_(surface) {}

    InkSelectMode mode() const { return mode_; }
    // Flips the mode; a marquee or lasso in progress goes, the selection stays.
    void toggleMode();
    const QSet<qint64>& strokeIds() const { return strokeIds_; }
    const QSet<qint64>& entityIds() const { return entityIds_; }
    bool hasSelection() const { return !strokeIds_.isEmpty() || !entityIds_.isEmpty(); }
    // A selection or a gesture in progress.
    bool hasState() const;
    // Empties the selection.
    void clear();
    // The selection and every gesture in progress.
    void clearAll();

    // The smallest rectangle around the selected items as they are now.
    std::optional<QRectF> unionBounds() const;
    // Within 8 of the selection's box.
    bool pointInSelectedBounds(const QPointF& p) const;

    // ---- Gestures ----
    void press(const QPointF& p);
    void move(const QPointF& p, bool shift);
    void release();
    void cancel();

    // ---- What the overlay draws ----
    std::optional<QRectF> marqueeRect() const;
    const QList<QPointF>& lassoPoints() const { return lasso_; }
    bool moving() const { return moveStart_.has_value(); }
    QPointF moveDelta() const { return moveDelta_; }
    // While a move runs, what is shown split in two as the move started:
    // what stays (one list for the whole move, so the tiles of the rest of
    // the drawing are drawn once) and what moves by moveDelta().
    const QList<InkStroke>& stillStrokes() const { return stillStrokes_; }
    const InkEntityList& stillExtras() const { return stillExtras_; }
    const QList<InkStroke>& movingStrokes() const { return movingStrokes_; }
    const InkEntityList& movingExtras() const { return movingExtras_; }
    SelectionHandle activeHandle() const { return handle_; }
    // The box the handles sit on: the start box during a handle drag, else
    // the selection moved by the move so far.
    std::optional<QRectF> box() const;
    // A handle drag that has changed something.
    bool transformChanged() const;
    // The start box's corners as the drag transforms them.
    QList<QPointF> transformedOutline() const;
    // Where the action bar sits in a canvas of this size; none while no
    // selection shows or a handle is dragged.
    std::optional<QRectF> actionBarRect(const QSizeF& canvas) const;

    // ---- Clipboard and deletion: counts of items ----
    int copy();
    // Pasted on the active layer 16 down and right, with fresh ids, and selected.
    int paste();
    int deleteSelected();
    // Copies and deletes what it copied; the count deleted.
    int cut();

    // Even-odd rule; fewer than 3 points contain nothing.
    static bool pointInPolygon(const QPointF& p, const QList<QPointF>& polygon);
    static QRectF polygonBounds(const QList<QPointF>& points);
    // Dashes of 6 with gaps of 4 from a towards b.
    static QList<QLineF> dashes(const QPointF& a, const QPointF& b);
    // The bounds an entity is picked by; none for kinds never selected.
    static std::optional<QRectF> entityBounds(const InkEntity& e);

private:
    void updateMarquee();
    void updateLasso();
    void commitMove();
    void commitTransform();
    void resetTransform();
    bool entityEditable(const InkEntity& e) const;
    void changed();

    InkCanvasSurface& s_;
    InkSelectMode mode_ = InkSelectMode::rect;
    std::optional<QPointF> marqueeStart_;
    std::optional<QPointF> marqueeEnd_;
    QList<QPointF> lasso_;
    QSet<qint64> strokeIds_;
    QSet<qint64> entityIds_;
    std::optional<QPointF> moveStart_;
    QPointF moveDelta_;
    QList<InkStroke> stillStrokes_;
    InkEntityList stillExtras_;
    QList<InkStroke> movingStrokes_;
    InkEntityList movingExtras_;
    SelectionHandle handle_ = SelectionHandle::none;
    std::optional<QRectF> startBounds_;
    QList<InkStroke> transformStrokes_;
    InkEntityList transformEntities_;
    QPointF pivot_;
    double sx_ = 1;
    double sy_ = 1;
    double rotation_ = 0;
    double rotateStartAngle_ = 0;
};
