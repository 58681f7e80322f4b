#pragma once
// The small types around a table's state: its alignments and width modes,
// a cell, the intents of its shortcut map, the runs of a cell's marked-up
// text, and what the state needs of the scroll view and the item it lives in.
#include <QtCore/QMetaObject>
#include <QtCore/QHashFunctions>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>

#include <functional>
#include <optional>

class QQuickItem;

enum class QVColumnAlign { left, center, right };
enum class QVTableFrameAlign { left, center, right };
enum class QVTableWidthMode { fitWindow, fitContent };

// The vertical scroll view around the table (the editor's own surface).
class QVTableScrollable {
public:
    virtual ~QVTableScrollable() = default;
    virtual bool laidOut() const = 0;
    virtual double pixels() const = 0;
    virtual double minExtent() const { return 0; }
    virtual double maxExtent() const = 0;
    virtual double viewportHeight() const = 0;
    virtual double viewportWidth() const = 0;
    virtual void jumpTo(double pixels) = 0;
    // Global position to the scroll view's own box.
    virtual QPointF fromGlobal(const QPointF& global) const = 0;
    // Calls `fn` on every scroll while `context` lives.
    virtual QMetaObject::Connection onScrolled(QObject* context, std::function<void()> fn) = 0;
};

// What the state needs of the item and the view it lives in.
class QVTableStateEnvironment {
public:
    virtual ~QVTableStateEnvironment() = default;
    virtual void rebuild() = 0;  // lay out and repaint
    virtual void postFrame(std::function<void()> fn) = 0;
    virtual bool tableHasFocus() const = 0;
    virtual void requestTableFocus() = 0;
    virtual void releaseTableFocus() = 0;
    virtual QVTableScrollable* verticalScrollable() = 0;
    // The grid's top-left corner in the scroll view's box, when laid out.
    virtual std::optional<QPointF> gridOriginInScrollable() const = 0;
    // Global position to grid coordinates, when the grid is laid out.
    virtual std::optional<QPointF> globalToGrid(const QPointF& global) const = 0;
    // Global position to the horizontal viewport's box and its width.
    virtual std::optional<QPointF> globalToHViewport(const QPointF& global) const = 0;
    virtual double screenWidth() const { return 1280; }
    // What dialogs and menus open over; none in a bare test.
    virtual QQuickItem* overlayContext() { return nullptr; }
};

struct QVTableCell {
    int row = 0;
    int col = 0;
    bool operator==(const QVTableCell&) const = default;
};
inline size_t qHash(const QVTableCell& c, size_t seed = 0) { return ::qHash(qint64(c.row) << 32 | uint(c.col), seed); }

// Intents of the table's shortcut map.
struct QVTableIntent {
    enum class Kind { MoveCell, EditActiveCell, Copy, Paste, ClearCells, ClearSelection, DuplicateRow };
    Kind kind = Kind::MoveCell;
    int dRow = 0;
    int dCol = 0;
    bool extend = false;
    bool wrap = false;
    bool operator==(const QVTableIntent&) const = default;
};

// A piece of a cell's marked-up text.
struct QVCellTextRun {
    enum class Kind { Plain, Code, Bold, Math, Link };
    Kind kind = Kind::Plain;
    QString text;
    bool operator==(const QVCellTextRun&) const = default;
};

// Every size one layout worked out for the width the editor gives; hit tests
// and the grid item read it until the next.
struct QVTableLayout {
    double width = 0;  // W
    double frameLeft = 0;
    double frameWidth = 0;
    double height = 0;  // whole component
    double inset = 8;
    bool rightAligned = false;
    double margin = 6;
    double rowHeaderW = 24;
    double colHeaderH = 22;
    QPointF gridOrigin;  // cells' top-left in component coordinates (before horizontal scroll)
    double gridViewportWidth = 0;
    QList<double> columnWidths;
    QList<double> rowHeights;
    QList<double> rowTops;  // rows + 1
    double totalColumnWidth = 0;
    double contentWidth = 0;  // scroll content
    bool overflow = false;
    int firstRow = 0;
    int lastRow = -1;
    bool headersShown = false;
    bool frameHandleShown = false;
    QRectF frameHandleRect;
};
