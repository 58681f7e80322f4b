#include "core/ink/ink_raster_exporter.h"

#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_paper.h"
#include "utils/bilingual.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace tessik::detail_ink_raster_exporter {

// The layer a stroke is drawn with: its own when listed, else the default.
int effectiveLayer(const InkCanvasAttrs& a, int layerId) {
    for (const InkLayer& l : a.layers) {
        if (l.id == layerId) return layerId;
    }
    for (const InkLayer& l : a.layers) {
        if (l.id == 0) return 0;
    }
    return a.layers.isEmpty() ? layerId : a.layers.first().id;
}

bool allVisible(const InkCanvasAttrs& a) {
    return std::all_of(a.layers.begin(), a.layers.end(), [](const InkLayer& l) { return l.visible; });
}

bool allOpaque(const InkCanvasAttrs& a) {
    return std::all_of(a.layers.begin(), a.layers.end(), [](const InkLayer& l) { return l.opacity >= 1.0; });
}

QString tooLarge(qint64 w, qint64 h) {
    return bilingual(QStringLiteral("The drawing is too large to export as an image (%1 × %2 pixels; at most %3 million).")
                         .arg(w)
                         .arg(h)
                         .arg(InkRasterExporter::kMaxPixels / 1000000),
                     QStringLiteral("绘图太大，无法导出为图片（%1 × %2 像素；最多 %3 百万像素）。")
                         .arg(w)
                         .arg(h)
                         .arg(InkRasterExporter::kMaxPixels / 1000000));
}

QString outOfMemory() {
    return bilingual(QStringLiteral("Not enough memory to render the drawing."),
                     QStringLiteral("内存不足，无法渲染绘图。"));
}

struct Decorated {
    QImage image;
    QSizeF size;
    double rotation = 0;
    DecorationAnchor anchor;
};

QList<Decorated> rasterizeDecorations(const QList<Decoration>& decorations, const QColor& paper,
                                      const InkDecorationRenderer& renderer) {
    QList<Decorated> out;
    if (decorations.isEmpty() || !renderer) return out;
    const QString hex = QStringLiteral("#%1%2%3")
                            .arg(paper.red(), 2, 16, QLatin1Char('0'))
                            .arg(paper.green(), 2, 16, QLatin1Char('0'))
                            .arg(paper.blue(), 2, 16, QLatin1Char('0'))
                            .toUpper();
    const QHash<QString, InkDecorationImageEntry> cache = renderer(decorations, hex);
    QList<Decoration> sorted = decorations;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Decoration& a, const Decoration& b) { return a.transform.zIndex < b.transform.zIndex; });
    for (const Decoration& d : sorted) {
        const auto it = cache.constFind(d.id);
        if (it == cache.constEnd()) continue;
        QImage img;
        if (!img.loadFromData(it->png, "PNG")) continue;
        out.append(Decorated{img, it->displaySize, it->rotation, d.anchor});
    }
    return out;
}

// Paints the drawing as the canvas shows it into a painter whose origin is
// the drawing's top-left corner.
void paintDrawing(QPainter* p, const InkCanvasAttrs& a, bool includePaper, const InkEntityList& extras,
                  const QColor& paper, const QList<InkStroke>& strokes, const QList<Decorated>& decos) {
    const QSizeF size(a.width, a.height);
    InkCanvasPainter painter;
    painter.strokes = InkRasterExporter::visibleStrokes(a, strokes);
    painter.canvasSize = size;
    painter.extraEntities = extras;
    if (!a.layers.isEmpty() && !allOpaque(a)) {
        for (const InkLayer& l : a.layers) {
            if (!l.visible) continue;
            painter.layerOrder.append(l.id);
            painter.layerOpacity.insert(l.id, l.opacity);
        }
    }
    if (includePaper) paintInkCanvasPaper(p, size, a.lineColorHex, a.lineStyle, paper, a.paperStyle, a.lineHeight);
    painter.paint(p, size);
    for (const Decorated& d : decos) {
        p->save();
        const double w = d.size.width(), h = d.size.height();
        p->translate(d.anchor.dx + w / 2, d.anchor.dy + h / 2);
        if (d.rotation != 0) p->rotate(d.rotation * 180.0 / M_PI);
        p->translate(-w / 2, -h / 2);
        p->setRenderHint(QPainter::SmoothPixmapTransform, true);
        p->drawImage(QRectF(0, 0, w, h), d.image);
        p->restore();
    }
}

// A blank image of the size, or an error: over the budget (a size that is
// not a number included), or when the allocation fails.
QImage allocate(double wide, double high, QString* error) {
    if (!(wide * high <= double(InkRasterExporter::kMaxPixels)) && wide >= 0.5 && high >= 0.5) {
        *error = tooLarge(std::isfinite(wide) ? std::llround(wide) : 0, std::isfinite(high) ? std::llround(high) : 0);
        return {};
    }
    const qint64 w = std::isfinite(wide) ? std::llround(wide) : 0;
    const qint64 h = std::isfinite(high) ? std::llround(high) : 0;
    if (w <= 0 || h <= 0) {
        *error = bilingual(QStringLiteral("The drawing has no area to export."), QStringLiteral("绘图没有可导出的区域。"));
        return {};
    }
    if (w * h > InkRasterExporter::kMaxPixels) {
        *error = tooLarge(w, h);
        return {};
    }
    QImage img(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        *error = outOfMemory();
        return {};
    }
    img.fill(Qt::transparent);
    return img;
}

QByteArray encode(const QImage& img, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, format, quality)) return {};
    return out;
}

InkExportResult renderEncoded(const InkCanvasAttrs& a, bool includePaper, const InkEntityList& extras,
                              const QColor& paper, const QList<InkStroke>& strokes, const QList<Decoration>& decorations,
                              const InkDecorationRenderer& renderer, bool jpeg) {
    InkExportResult r;
    QImage img = allocate(a.width, a.height, &r.error);
    if (img.isNull()) return r;
    {
        QPainter p(&img);
        paintDrawing(&p, a, includePaper, extras, paper, strokes, rasterizeDecorations(decorations, paper, renderer));
    }
    if (jpeg) {
        const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
        if (rgb.isNull()) {
            r.error = QStringLiteral("Raw RGBA encode returned null");
            return r;
        }
        r.bytes = encode(rgb, "JPG", 92);
        if (r.bytes.isEmpty()) r.error = QStringLiteral("JPEG encode returned null");
    } else {
        r.bytes = encode(img, "PNG", -1);
        if (r.bytes.isEmpty()) r.error = QStringLiteral("PNG encode returned null");
    }
    return r;
}

}  // namespace tessik::detail_ink_raster_exporter

QList<InkStroke> InkRasterExporter::visibleStrokes(const InkCanvasAttrs& a, const QList<InkStroke>& strokes) {
    using namespace tessik::detail_ink_raster_exporter;
    if (a.layers.isEmpty() || allVisible(a)) return strokes;
    QList<InkStroke> out;
    for (const InkStroke& s : strokes) {
        const int id = effectiveLayer(a, s.layerId);
        for (const InkLayer& l : a.layers) {
            if (l.id == id && l.visible) {
                out.append(s);
                break;
            }
        }
    }
    return out;
}

InkExportResult InkRasterExporter::exportToPng(const InkCanvasAttrs& attrs, const QList<Decoration>& decorations,
                                               const QColor& paperColor, const QList<InkStroke>& strokes,
                                               const InkEntityList& extraEntities, bool transparent,
                                               const InkDecorationRenderer& renderer) {
    return tessik::detail_ink_raster_exporter::renderEncoded(attrs, !transparent, extraEntities, paperColor, strokes,
                                                             decorations, renderer, false);
}

InkExportResult InkRasterExporter::exportToJpg(const InkCanvasAttrs& attrs, const QList<Decoration>& decorations,
                                               const InkEntityList& extraEntities, const QColor& paperColor,
                                               const QList<InkStroke>& strokes, const InkDecorationRenderer& renderer) {
    return tessik::detail_ink_raster_exporter::renderEncoded(attrs, true, extraEntities, paperColor, strokes,
                                                             decorations, renderer, true);
}

InkExportResult InkRasterExporter::exportPageInkToPng(const QSizeF& pageSize, const QList<InkStroke>& strokes,
                                                      double pixelRatio) {
    using namespace tessik::detail_ink_raster_exporter;
    InkExportResult r;
    QImage img = allocate(pageSize.width() * pixelRatio, pageSize.height() * pixelRatio, &r.error);
    if (img.isNull()) return r;
    {
        QPainter p(&img);
        p.scale(pixelRatio, pixelRatio);
        InkCanvasPainter painter;
        painter.strokes = strokes;
        painter.canvasSize = pageSize;
        painter.paint(&p, pageSize);
    }
    r.bytes = encode(img, "PNG", -1);
    if (r.bytes.isEmpty()) r.error = QStringLiteral("PNG encode returned null");
    return r;
}

std::optional<quint32> InkRasterExporter::sampleArgbAt(const InkCanvasAttrs& attrs, const InkEntityList& extraEntities,
                                                       QPointF point, const QColor& paperColor,
                                                       const QList<InkStroke>& strokes) {
    using namespace tessik::detail_ink_raster_exporter;
    // Sizes and points that are not numbers, or beyond any canvas, answer nothing.
    auto usable = [](double v) { return std::isfinite(v) && std::abs(v) < 1e9; };
    if (!usable(attrs.width) || !usable(attrs.height) || !usable(point.x()) || !usable(point.y())) return std::nullopt;
    const qint64 w = std::llround(attrs.width), h = std::llround(attrs.height);
    if (w <= 0 || h <= 0) return std::nullopt;
    const int cx = int(std::clamp<qint64>(std::llround(point.x()), 0, w - 1));
    const int cy = int(std::clamp<qint64>(std::llround(point.y()), 0, h - 1));
    // Only the 13 × 13 window is rendered: painting is deterministic, so
    // these are the pixels of the whole image there.
    const QRect window = QRect(cx - 6, cy - 6, 13, 13).intersected(QRect(0, 0, int(w), int(h)));
    QImage img(window.size(), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return std::nullopt;
    img.fill(Qt::transparent);
    QList<InkStroke> near;
    for (const InkStroke& s : strokes) {
        if (InkCanvasPainter::strokeBoundsOf(s).intersects(QRectF(window))) near.append(s);
    }
    {
        QPainter p(&img);
        p.translate(-window.topLeft());
        p.setClipRect(window);
        paintDrawing(&p, attrs, true, extraEntities, paperColor, near, {});
    }
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    const int pr = int(std::lround(paperColor.redF() * 255)), pg = int(std::lround(paperColor.greenF() * 255)),
              pb = int(std::lround(paperColor.blueF() * 255));
    qint64 bestColour = -1, bestSpatial = 0;
    quint32 best = 0;
    for (int y = window.top(); y <= window.bottom(); ++y) {
        for (int x = window.left(); x <= window.right(); ++x) {
            const QRgb v = argb.pixel(x - window.left(), y - window.top());
            const qint64 dr = qRed(v) - pr, dg = qGreen(v) - pg, db = qBlue(v) - pb;
            const qint64 colour = dr * dr + dg * dg + db * db;
            const qint64 spatial = qint64(x - cx) * (x - cx) + qint64(y - cy) * (y - cy);
            if (colour > bestColour || (colour == bestColour && spatial < bestSpatial)) {
                bestColour = colour;
                bestSpatial = spatial;
                best = quint32(v);
            }
        }
    }
    if (bestColour < 0) return std::nullopt;
    return best;
}
