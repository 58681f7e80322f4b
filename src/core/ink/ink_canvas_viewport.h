#pragma once
// The view of a drawing: one uniform zoom and a translation from canvas
// units to view pixels, with the fits, zooms, pans and the touch pinch of the
// drawing surface, and the minimap's size, navigation and viewport box.
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>

#include <functional>
#include <optional>

struct InkViewMatrix {
    double scale = 1;
    double tx = 0;
    double ty = 0;

    QPointF map(const QPointF& canvas) const { return {canvas.x() * scale + tx, canvas.y() * scale + ty}; }
    // None when the zoom is zero.
    std::optional<QPointF> unmap(const QPointF& view) const;
    // Zoom by `factor` about a view point.
    InkViewMatrix zoomedAbout(const QPointF& anchor, double factor) const;
    InkViewMatrix panned(const QPointF& d) const { return {scale, tx + d.x(), ty + d.y()}; }
    bool operator==(const InkViewMatrix&) const = default;
};

class InkCanvasViewport {
public:
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 8.0;
    static constexpr double kStep = 1.1;

    // The fit wanted: fit width for an inline canvas or an auto page, else
    // fit and centre.
    enum class Mode { inlineView, editing };

    const InkViewMatrix& matrix() const { return m_; }
    // Called whenever the matrix changes (the surface redraws the content).
    std::function<void()> onChanged;
    // The zoom the status bar shows: exact after fits and steps, in 5 %
    // steps during pans and pinches.
    double shownScale() const { return shownScale_; }

    void setCanvasSize(const QSizeF& size) { canvas_ = size; }
    QSizeF canvasSize() const { return canvas_; }
    std::optional<QSizeF> viewSize() const { return view_; }
    void setViewSize(std::optional<QSizeF> size) { view_ = size; }

    InkViewMatrix fitAndCenterMatrix() const;
    InkViewMatrix fitWidthMatrix() const;
    InkViewMatrix preferredFit(Mode mode, bool autoPage) const;
    void setMatrix(const InkViewMatrix& m, bool exactScale = true);

    // No-op at the limits, for a factor that is not positive and finite.
    void zoomByFactor(const QPointF& anchor, double factor);
    QPointF lastViewportCenter() const;
    void panByDelta(const QPointF& d);
    void centerOnCanvasPoint(const QPointF& p, const QSizeF& region);
    // Wheel up zooms in; only the vertical delta counts, and only while
    // editing.
    bool wheel(const QPointF& at, double dy, bool editing);

    void touchStart(const QPointF& focal, double span);
    void touchUpdate(const QPointF& focal, double span);
    void touchEnd();
    // Back to where the gesture began.
    void touchCancelled();

    bool hasViewportTransform() const;
    bool isIdentity() const;

    // The minimap: 72..140 a side, the canvas's aspect where it can.
    static QSizeF minimapSize(const QSizeF& canvas);
    // The canvas point a tap at `local` on a map of `map` size names.
    static QPointF minimapCanvasPoint(const QPointF& local, const QSizeF& map, const QSizeF& canvas);
    // The viewed region in map coordinates, or none when too small to show.
    static std::optional<QRectF> minimapViewRect(const InkViewMatrix& m, const QSizeF& map, const QSizeF& canvas);

private:
    void changed();

    InkViewMatrix m_;
    double shownScale_ = 1;
    QSizeF canvas_;
    std::optional<QSizeF> view_;
    std::optional<QPointF> touchLastFocal_;
    double touchLastSpan_ = 1;
    std::optional<InkViewMatrix> touchStart_;
};
