#pragma once
// A drawing as pixels: PNG and JPEG files of an ink canvas (paper, layers,
// extra entities, decorations), a PNG of the ink over a note page, and the
// colour under a point for the eyedropper. Painted by the screen's painters,
// so an export looks like the canvas.
#include "models/decoration.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/ink/ink_entity.h"
#include "models/ink/ink_stroke.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>
#include <optional>

// One decoration rendered for export: PNG bytes, display size in canvas
// units and rotation in radians.
struct InkDecorationImageEntry {
    QByteArray png;
    QSizeF displaySize;
    double rotation = 0;
};

// Renders decorations (without rotation) against the paper colour "#RRGGBB";
// a decoration it cannot render is left out. The decoration image cache of
// the PDF export serves here; with none, decorations are not drawn.
using InkDecorationRenderer =
    std::function<QHash<QString, InkDecorationImageEntry>(const QList<Decoration>&, const QString& paperHex)>;

struct InkExportResult {
    QByteArray bytes;
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

class InkRasterExporter {
public:
    InkRasterExporter() = delete;

    // Images above this many pixels are refused before anything is
    // allocated: 64 million pixels are 256 MB of colour.
    static constexpr qint64 kMaxPixels = 64LL * 1000 * 1000;

    static InkExportResult exportToPng(const InkCanvasAttrs& attrs, const QList<Decoration>& decorations,
                                       const QColor& paperColor, const QList<InkStroke>& strokes,
                                       const InkEntityList& extraEntities = {}, bool transparent = true,
                                       const InkDecorationRenderer& renderer = {});
    // Quality 92, always on the paper.
    static InkExportResult exportToJpg(const InkCanvasAttrs& attrs, const QList<Decoration>& decorations,
                                       const InkEntityList& extraEntities, const QColor& paperColor,
                                       const QList<InkStroke>& strokes, const InkDecorationRenderer& renderer = {});
    static InkExportResult exportPageInkToPng(const QSizeF& pageSize, const QList<InkStroke>& strokes,
                                              double pixelRatio);
    // The ARGB of the pixel least like the paper within 6 pixels of the
    // point; none when nothing can be rendered.
    static std::optional<quint32> sampleArgbAt(const InkCanvasAttrs& attrs, const InkEntityList& extraEntities,
                                               QPointF point, const QColor& paperColor,
                                               const QList<InkStroke>& strokes);

    // The strokes an export shows: all unless some layer is hidden, then
    // those of visible layers; a stroke of no listed layer counts as layer 0.
    static QList<InkStroke> visibleStrokes(const InkCanvasAttrs& attrs, const QList<InkStroke>& strokes);
};
