#pragma once
// The whiteboard's layer stack drawn with QPainter from its state: paper,
// grid, edges, nodes with their badges, handles and connection points, the
// smart guides, the marquee and the minimap. The Qt Quick view paints through
// it, and so does a read-only view rendered off screen for pictures.
#include "widgets/canvas/canvas_node_renderers.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtCore/QSizeF>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <optional>

struct InfiniteCanvasPaintOptions {
    CanvasNodeViewCache* views = nullptr;
    double minimapHover = 0;
    std::optional<int> caretPosition;
    // The live view's decoration layer draws the handles of a lone
    // selected decoration, with its toolbar.
    bool layerDrawsHandles = false;
};

// The paper, ink and subtle ink colours of a view.
QColor infiniteCanvasPaper(const InfiniteCanvasSettings& widget);

// Whether the minimap shows in a view of this state.
bool infiniteCanvasShowsMinimap(const InfiniteCanvasWidgetState& state);

// The label size a text or note reference node keeps at any zoom, in view
// pixels; none when it has no label to keep readable.
std::optional<QSizeF> canvasReadableLabelMinimum(const CanvasNode& node, const std::optional<QString>& fontFamily);

// The screen box of a node as the node layer places it.
QRectF canvasNodeScreenBox(const InfiniteCanvasWidgetState& state, const CanvasNode& node);

void paintInfiniteCanvas(QPainter& p, const InfiniteCanvasWidgetState& state, const QSizeF& size,
                         const InfiniteCanvasPaintOptions& options = {});

// A read-only view of the board at its own viewport, drawn without a window
// and without chrome, at the pixel ratio given. Images and thumbnails come
// from the loader; one that answers later than the call is drawn by the next
// render with the same node views.
struct InfiniteCanvasImageOptions {
    std::optional<CanvasViewport> viewport;
    std::optional<QString> paperColorHex;
    std::optional<QString> fontFamily;
    double fontSize = 13;
    CanvasNodeViewCache::Loader loadResource;
    CanvasNodeViewCache* views = nullptr;
};
QImage renderInfiniteCanvasImage(CanvasData& data, const QSizeF& size, double pixelRatio = 1,
                                 const InfiniteCanvasImageOptions& options = {});
