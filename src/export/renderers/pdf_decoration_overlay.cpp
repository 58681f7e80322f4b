#include "export/renderers/pdf_decoration_overlay.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <cmath>

namespace pdf_decorations {

QList<Decoration> parseDecorations(const QList<Json>& raw) {
    QList<Decoration> out;
    for (const Json& j : raw) {
        if (!j.is_object()) continue;
        try {
            out.append(Decoration::fromJson(j));
        } catch (const std::exception&) {
            // A decoration that does not read is left out of the export.
        }
    }
    return out;
}

QHash<QString, QPointF> extractDocPositions(const QList<Json>& raw) {
    QHash<QString, QPointF> out;
    for (const Json& j : raw) {
        if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) continue;
        auto pos = j.find("_export_doc_pos");
        if (pos == j.end() || !pos->is_object()) continue;
        const Json& p = *pos;
        if (!p.contains("x") || !p.contains("y") || !p["x"].is_number() || !p["y"].is_number()) continue;
        out.insert(json::toQ(j["id"].get<std::string>()), QPointF(p["x"].get<double>(), p["y"].get<double>()));
    }
    return out;
}

}  // namespace pdf_decorations

QList<DecorationPlacement> computeDecorationPlacementsForPage(const QHash<QString, QRectF>& blockRects,
                                                              const QList<Decoration>& decorations, int pageIndex,
                                                              double contentHeight, const QHash<QString, QPointF>& docPositions,
                                                              double editorMarginTopPx, double editorPageHeightPx) {
    const double P = editorPageHeightPx > 0 ? editorPageHeightPx : contentHeight;
    QList<DecorationPlacement> out;
    for (const Decoration& d : decorations) {
        const DecorationAnchor& a = d.anchor;
        if (a.rel == AnchorRelation::free) {
            const QPointF at = docPositions.value(d.id, QPointF(a.dx, a.dy));
            if (!(P > 0)) continue;
            const double k = std::trunc((at.y() + editorMarginTopPx) / P);
            if (!std::isfinite(k) || k != pageIndex) continue;
            out << DecorationPlacement{d, QPointF(at.x(), at.y() - k * P)};
            continue;
        }
        if (!a.blockId) continue;
        const auto rect = blockRects.constFind(*a.blockId);
        if (rect == blockRects.cend()) continue;
        const double y = a.rel == AnchorRelation::after ? rect->bottom() + a.dy : rect->top() - a.dy;
        out << DecorationPlacement{d, QPointF(rect->left() + a.dx, y)};
    }
    return out;
}

OffscreenDecorationLayer::OffscreenDecorationLayer(QList<DecorationPlacement> placements, QString paperColorHex, double fontScale)
    : placements_(std::move(placements)), paperColorHex_(std::move(paperColorHex)), fontScale_(fontScale) {}

QRectF OffscreenDecorationLayer::boxOf(const DecorationPlacement& placement, QSizeF base) const {
    const double s = placement.decoration.transform.scale * fontScale_;
    return QRectF(placement.offset - QPointF(base.width() * (s - 1) / 2, base.height() * (s - 1) / 2), base * s);
}

void OffscreenDecorationLayer::paintOver(QImage& content, double pixelRatio, const PdfDecorationImageCache& pictures) const {
    if (placements_.isEmpty()) return;
    QPainter p(&content);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(pixelRatio, pixelRatio);
    for (const DecorationPlacement& placed : placements_) {
        const export_decorations::DecorationImageEntry* it = pictures.find(placed.decoration.id);
        QImage image;
        if (!it || !image.loadFromData(it->png, "PNG")) continue;
        const QRectF box = boxOf(placed, QSizeF(it->baseWidth, it->baseHeight));
        // The picture is drawn upright with its opacity; turned here.
        p.save();
        p.translate(box.center());
        p.rotate(it->rotation * 180 / M_PI);
        p.drawImage(QRectF(-box.width() / 2, -box.height() / 2, box.width(), box.height()), image);
        p.restore();
    }
}
