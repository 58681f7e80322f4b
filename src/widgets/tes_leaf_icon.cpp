#include "widgets/tes_leaf_icon.h"

#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace {

// The leaf on a 1 x 1 grid: its tip points to the upper right, its stem to
// the lower left. Veins are cut out so the tinted mark keeps its drawing.
struct LeafPaths {
    QPainterPath blade;
    QPainterPath stem;
    QPainterPath veins;
};

LeafPaths leafPaths() {
    LeafPaths p;
    const QPointF base(0.27, 0.75);
    const QPointF tip(0.88, 0.12);
    p.blade.moveTo(base);
    p.blade.cubicTo(0.08, 0.50, 0.30, 0.12, tip.x(), tip.y());
    p.blade.cubicTo(0.90, 0.56, 0.58, 0.86, base.x(), base.y());
    p.blade.closeSubpath();

    p.stem.moveTo(0.33, 0.69);
    p.stem.quadTo(0.20, 0.80, 0.11, 0.91);

    p.veins.moveTo(0.36, 0.64);
    p.veins.cubicTo(0.48, 0.50, 0.62, 0.34, 0.80, 0.19);
    // Side veins leave the midrib towards both edges, leaning to the tip.
    const QPointF side[][2] = {{{0.474, 0.509}, {0.624, 0.514}}, {{0.474, 0.509}, {0.453, 0.361}},
                               {{0.611, 0.364}, {0.721, 0.373}}, {{0.611, 0.364}, {0.601, 0.254}}};
    for (const auto& v : side) {
        p.veins.moveTo(v[0]);
        p.veins.lineTo(v[1]);
    }
    return p;
}

}  // namespace

TesLeafIcon::TesLeafIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(size_, size_);
}

void TesLeafIcon::setSize(qreal s) {
    if (size_ == s) return;
    size_ = s;
    setImplicitSize(s, s);
    update();
    Q_EMIT sizeChanged();
}

void TesLeafIcon::setColor(const QColor& c) {
    if (color_ == c || (!color_.isValid() && !c.isValid())) return;
    color_ = c;
    update();
    Q_EMIT colorChanged();
}

namespace tessik::detail_tes_leaf_icon {

// The leaf into `box` of a painter whose target holds nothing else there:
// the veins are cleared and the tint fills through what was drawn.
void drawLeaf(QPainter& p, const QRectF& box, const QColor& tint) {
    const LeafPaths leaf = leafPaths();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    p.scale(box.width(), box.height());

    // Lighter towards the tip, the brand green at the stem.
    QLinearGradient blade(QPointF(0.85, 0.15), QPointF(0.25, 0.75));
    blade.setColorAt(0, QColor(0x9C, 0xBE, 0x86));
    blade.setColorAt(1, QColor(0x5B, 0x75, 0x53));
    p.fillPath(leaf.blade, blade);
    p.strokePath(leaf.stem, QPen(QColor(0x4A, 0x61, 0x43), 0.06, Qt::SolidLine, Qt::RoundCap));

    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.strokePath(leaf.veins, QPen(Qt::black, 0.03, Qt::SolidLine, Qt::RoundCap));

    if (tint.isValid()) {
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, 1, 1), tint);
    }
    p.restore();
}

}  // namespace tessik::detail_tes_leaf_icon

QImage TesLeafIcon::render(int pixels, const QColor& tint) {
    QImage img(std::max(1, pixels), std::max(1, pixels), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    tessik::detail_tes_leaf_icon::drawLeaf(p, QRectF(img.rect()), tint);
    return img;
}

void TesLeafIcon::paint(QPainter* painter) {
    const qreal edge = std::min(width(), height());
    if (edge <= 0) return;
    // Straight onto the item's own image, which holds only the leaf: a
    // picture drawn first and then scaled onto it cost twice the painting.
    tessik::detail_tes_leaf_icon::drawLeaf(*painter, QRectF((width() - edge) / 2, (height() - edge) / 2, edge, edge),
                                           color_);
}
