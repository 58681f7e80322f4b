// A drawing read from a blob (a damaged or foreign one included) goes
// through everything that draws or measures it: the outlines and painters on
// a small canvas with tiles (fills, not text boxes), the SVG and the eyedropper, fill detection at a
// point of the drawing, shape recognition, erasing and splitting. None may
// crash, hang or report a sanitiser finding; fill detection answers with a
// closed outline only on success, and splitting keeps only runs of two points.
#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_entity_painter.h"
#include "core/ink/ink_eraser.h"
#include "core/ink/ink_fill_detection.h"
#include "core/ink/ink_raster_exporter.h"
#include "core/ink/ink_shape_recognizer.h"
#include "core/ink/ink_svg_exporter.h"
#include "models/ink/ink_entity_codec.h"

#include "fuzz_input.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    std::optional<InkEntityList> entities;
    refusalsAllowed([&] { entities = decodeEntityBlob(bytesOf(data, size)); });
    if (!entities) return 0;
    QList<InkStroke> strokes;
    InkEntityList extras;
    for (const InkEntityPtr& e : *entities) {
        if (const auto* s = dynamic_cast<const StrokeEntity*>(e.get())) {
            strokes.append(s->toStroke());
        } else if (e->kind() == InkEntityKind::shapeFill) {
            // Text boxes need the font system, which a fuzz process has not.
            extras.append(e);
        }
    }
    // Long strokes cost time, not coverage: the first few suffice.
    if (strokes.size() > 8) strokes.resize(8);
    for (InkStroke& s : strokes) {
        if (s.points.size() > 64) s.points.resize(64);
    }

    InkTileCache cache;
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        InkCanvasPainter painter;
        painter.strokes = strokes;
        painter.extraEntities = extras;
        painter.canvasSize = QSizeF(2048, 2048);
        painter.tileCache = &cache;
        painter.paint(&p, QSizeF(64, 64));
        painter.layerOrder = {0, 1};
        painter.layerOpacity = {{1, 0.5}};
        painter.paint(&p, QSizeF(64, 64));
    }
    InkCanvasAttrs attrs;
    attrs.width = 64;
    attrs.height = 64;
    (void)InkSvgExporter::exportToSvg(attrs, strokes);
    (void)InkRasterExporter::sampleArgbAt(attrs, extras, QPointF(10, 10), Qt::white, strokes);

    QList<InkPoint> eraser;
    for (const InkStroke& s : strokes) {
        cache.invalidateRect(InkCanvasPainter::strokeBoundsOf(s));
        (void)strokeOutlinePath(s, false);
        (void)InkShapeRecognizer::recognize(s);
        if (!s.points.isEmpty() && eraser.size() < 4) eraser.append(s.points.first());
    }
    if (!strokes.isEmpty() && !strokes.first().points.isEmpty()) {
        const InkPoint& at = strokes.first().points.first();
        const FillDetectionResult fill = detectFillRegion(strokes, QPointF(at.x() + 3, at.y() + 3));
        if ((fill.status == FillDetectionStatus::success) != !fill.outline.isEmpty()) std::abort();
    }
    (void)InkEraserHitTester::hitStrokes(eraser, strokes);
    qint64 next = 1;
    for (const InkStroke& s : strokes) {
        for (const InkStroke& piece : InkStrokeSplitter::split(eraser, [&next] { return next++; }, s)) {
            // Untouched, the stroke comes back as it was: its id and all its
            // points (a new piece has fewer). Not ==, which a width that is
            // not a number never meets.
            const bool untouched = piece.id == s.id && piece.points.size() == s.points.size();
            if (piece.points.size() < 2 && !untouched) std::abort();
        }
    }
    return 0;
}
