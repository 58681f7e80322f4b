#include "export/renderers/page_ink_export.h"

#include "core/ink/ink_raster_exporter.h"
#include "models/ink/ink_entity_codec.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QMap>

#include <cmath>

PageInkExportData PageInkExportData::decode(const std::optional<QByteArray>& bytes, const Json& anchors) {
    if (!bytes || bytes->isEmpty()) return {};
    PageInkExportData out;
    try {
        out.strokes = decodeStrokeBlob(*bytes);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Export] page ink not read:" << e.what();
        return {};
    }
    out.anchors = decodePageInkAnchors(anchors);
    return out;
}

PageInkExportData PageInkExportData::decode(const std::optional<QByteArray>& bytes, const QList<Json>& anchors) {
    Json list = Json::array();
    for (const Json& a : anchors) list.push_back(a);
    return decode(bytes, list);
}

InkStroke translatePageInkStroke(const InkStroke& stroke, double dx, double dy) {
    if (dx == 0 && dy == 0) return stroke;
    InkStroke out = stroke;
    for (InkPoint& p : out.points) p = p.movedTo(p.x() + dx, p.y() + dy);
    return out;
}

InkStroke translatePageInkStrokeY(const InkStroke& stroke, double dy) { return translatePageInkStroke(stroke, 0, dy); }

std::optional<int> pageInkPageIndex(double refY, double editorMarginTopPx, double editorPageHeightPx) {
    if (!(editorPageHeightPx > 0)) return std::nullopt;
    const double k = std::trunc((refY + editorMarginTopPx) / editorPageHeightPx);
    // Ink a hundred thousand pages down is no page of any note.
    if (!std::isfinite(k) || std::abs(k) > 100000) return std::nullopt;
    return int(k);
}

InkStroke movePageInkStrokeOntoPage(const InkStroke& stroke, int page, const PageInkGeometry& g) {
    return translatePageInkStroke(stroke, g.editorMarginLeftPx - g.contentLeftPx,
                                  g.editorMarginTopPx - page * g.editorPageHeightPx - g.contentTopPx);
}

QMap<int, QList<InkStroke>> pageInkStrokesByPage(const QList<InkStroke>& strokes, const PageInkGeometry& g) {
    QMap<int, QList<InkStroke>> out;
    for (const InkStroke& s : strokes) {
        const std::optional<double> r = pageInkStrokeRefY(s);
        if (!r || !std::isfinite(*r)) continue;
        const std::optional<int> page = pageInkPageIndex(*r, g.editorMarginTopPx, g.editorPageHeightPx);
        if (!page || *page < 0) continue;
        out[*page] << movePageInkStrokeOntoPage(s, *page, g);
    }
    return out;
}

std::optional<QByteArray> rasterizePageInkStrokes(const QSizeF& size, const QList<InkStroke>& strokes, double pixelRatio) {
    if (strokes.isEmpty() || !(size.width() > 0) || !(size.height() > 0)) return std::nullopt;
    InkExportResult png = InkRasterExporter::exportPageInkToPng(size, strokes, pixelRatio);
    if (!png.ok()) throw AppError(png.error, {}, QStringLiteral("export_page_ink_failed"));
    return std::move(png.bytes);
}
