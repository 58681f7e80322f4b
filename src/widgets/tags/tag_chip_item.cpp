#include "widgets/tags/tag_chip_item.h"

#include "widgets/common/qml_part.h"

#include <QtCore/QMap>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtQml/QQmlEngine>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The four corners of a chip's body as one circle; a list of chips shares
// a few styles, so each is drawn once.
QImage cornerImage(int radius, const QColor& fill, const QColor& pen, double penWidth) {
    using Key = std::tuple<int, QRgb, QRgb, double>;
    static QMap<Key, QImage> made;
    const Key key{radius, fill.rgba(), pen.rgba(), penWidth};
    if (const auto it = made.constFind(key); it != made.constEnd()) return *it;
    QImage corners(2 * radius, 2 * radius, QImage::Format_ARGB32_Premultiplied);
    corners.fill(Qt::transparent);
    QPainter cp(&corners);
    cp.setRenderHint(QPainter::Antialiasing);
    cp.setCompositionMode(QPainter::CompositionMode_Source);
    cp.setPen(Qt::NoPen);
    const QRectF circle(0, 0, 2 * radius, 2 * radius);
    if (penWidth > 0) {
        cp.setBrush(pen);
        cp.drawRoundedRect(circle, radius, radius);
    }
    if (radius > penWidth) {
        cp.setBrush(fill);
        cp.drawRoundedRect(circle.marginsRemoved(QMarginsF(penWidth, penWidth, penWidth, penWidth)), radius, radius);
    }
    cp.end();
    if (made.size() >= 256) made.clear();
    made.insert(key, corners);
    return corners;
}

// A rounded rectangle as the full chip's Rectangle draws it: on whole
// pixels, its corners cut from one antialiased circle, its straight edges
// and fill as plain rectangles.
void paintBody(QPainter* painter, const QSizeF& size, double wantedRadius, const QColor& fill, const QColor& pen,
               double penWidth) {
    const QRect rect = QRectF(QPointF(0, 0), size).toAlignedRect();
    // The radius from the exact size, the rest on the whole pixels.
    const int radius = int(std::floor(std::min(std::min(size.width(), size.height()) * 0.5, wantedRadius)));
    painter->setRenderHint(QPainter::Antialiasing, false);
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (radius > 0) {
        const QImage corners = cornerImage(radius, fill, pen, penWidth);
        const double r = radius;
        painter->drawImage(QRectF(x, y, r, r), corners, QRectF(0, 0, r, r));
        painter->drawImage(QRectF(x + w - r, y, r, r), corners, QRectF(r, 0, r, r));
        painter->drawImage(QRectF(x, y + h - r, r, r), corners, QRectF(0, r, r, r));
        painter->drawImage(QRectF(x + w - r, y + h - r, r, r), corners, QRectF(r, r, r, r));
    }
    if (penWidth > 0) {
        const double bw = std::min(penWidth, w * 0.5), bh = std::min(penWidth, h * 0.5);
        if (bw > radius) {
            painter->fillRect(QRectF(QPointF(x, y), QPointF(x + w, y + bh)), pen);
            painter->fillRect(QRectF(QPointF(x, y + h - bh), QPointF(x + w, y + h)), pen);
            painter->fillRect(QRectF(QPointF(x, y + bh), QPointF(x + bw, y + h - bh)), pen);
            painter->fillRect(QRectF(QPointF(x + w - bw, y + bh), QPointF(x + w, y + h - bh)), pen);
        } else {
            painter->fillRect(QRectF(QPointF(x + radius, y), QPointF(x + w - radius, y + bh)), pen);
            painter->fillRect(QRectF(QPointF(x + radius, y + h - bh), QPointF(x + w - radius, y + h)), pen);
            painter->fillRect(QRectF(QPointF(x, y + radius), QPointF(x + bw, y + h - radius)), pen);
            painter->fillRect(QRectF(QPointF(x + w - bw, y + radius), QPointF(x + w, y + h - radius)), pen);
        }
    }
    QRectF inside = QRectF(rect).marginsRemoved(QMarginsF(penWidth, penWidth, penWidth, penWidth));
    if (inside.width() < 0) inside.setWidth(0);
    if (inside.height() < 0) inside.setHeight(0);
    const double inner = std::max(0.0, radius - penWidth);
    if (fill.alpha() == 0) return;
    if (inner > 0) {
        const double ix = inside.x(), iy = inside.y(), iw = inside.width(), ih = inside.height();
        painter->fillRect(QRectF(QPointF(ix + inner, iy), QPointF(ix + iw - inner, iy + ih)), fill);
        painter->fillRect(QRectF(QPointF(ix, iy + inner), QPointF(ix + inner, iy + ih - inner)), fill);
        painter->fillRect(QRectF(QPointF(ix + iw - inner, iy + inner), QPointF(ix + iw, iy + ih - inner)), fill);
    } else {
        painter->fillRect(inside, fill);
    }
}

}  // namespace

TagChipItem::TagChipItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(&model_, &TagChipModel::inputChanged, this, &TagChipItem::inputChanged);
    connect(&model_, &TagChipModel::appearanceChanged, this, &TagChipItem::restyle);
}

void TagChipItem::classBegin() {
    QQuickPaintedItem::classBegin();
    model_.classBegin();
}

void TagChipItem::componentComplete() {
    QQuickPaintedItem::componentComplete();
    model_.componentComplete();
}

bool TagChipItem::drawsAlone(const TagChipModel& m) {
    const QString variant = m.variant();
    return variant != QLatin1String("gradient") && m.glowIntensity() <= 0 &&
           !(m.elevation() > 0 && variant != QLatin1String("glass")) && !m.pulse() &&
           m.leading() == QLatin1String("none") && !m.depthBar() && !m.selectable();
}

void TagChipItem::restyle() {
    const bool alone = drawsAlone(model_) && qmlEngine(this);
    if (alone) {
        QFont f;
        // QML's pixel sizes are whole.
        f.setPixelSize(std::max(1, int(model_.labelFontSize())));
        f.setWeight(QFont::Weight(model_.labelWeight()));
        f.setLetterSpacing(QFont::AbsoluteSpacing, model_.letterSpacing());
        f.setStrikeOut(model_.strikeout());
        // The font before the text: the label lays its text out once.
        const QVariantMap values{{QStringLiteral("font"), f},
                                 {QStringLiteral("color"), model_.foreground()},
                                 {QStringLiteral("text"), model_.text()}};
        if (label_) {
            for (const char* name : {"font", "color", "text"}) label_->setProperty(name, values.value(QLatin1String(name)));
        } else {
            makeLabel(values);
        }
        setOpacity(model_.chipOpacity());
    }
    if (label_) label_->setVisible(alone);
    if (alone != plain_) {
        plain_ = alone;
        Q_EMIT plainChanged();
        if (!plain_) setOpacity(1);
    }
    if (full_) full_->setVisible(!plain_);
    if (plain_) {
        placeLabel();
    } else {
        showFull();
    }
    update();
}

QQuickItem* TagChipItem::make(const char* qml, const QVariantMap& initial) {
    return makeQmlPart(this, qml, initial, "TagChip");
}

QQuickItem* TagChipItem::makeLabel(const QVariantMap& initial) {
    label_ = make("import QtQuick\nText { objectName: \"label\"; lineHeight: 1.1; elide: Text.ElideRight; maximumLineCount: 1 }", initial);
    if (!label_) return nullptr;
    connect(label_, &QQuickItem::implicitWidthChanged, this, &TagChipItem::placeLabel);
    connect(label_, &QQuickItem::implicitHeightChanged, this, &TagChipItem::placeLabel);
    return label_;
}

void TagChipItem::placeLabel() {
    if (!plain_ || !label_) return;
    const double padH = model_.paddingH(), padV = model_.paddingV();
    const double w = label_->implicitWidth(), h = label_->implicitHeight();
    setImplicitSize(w + 2 * padH, h + 2 * padV);
    // Takes what the padding leaves, eliding past that.
    label_->setWidth(std::min(w, std::max(0.0, width() - 2 * padH)));
    label_->setHeight(h);
    label_->setPosition(QPointF(padH, (height() - h) / 2));
}

void TagChipItem::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickPaintedItem::geometryChange(next, old);
    placeLabel();
}

void TagChipItem::showFull() {
    const QVariantMap inputs{{QStringLiteral("label"), model_.label()},
                             {QStringLiteral("tagStyle"), model_.styleJson()},
                             {QStringLiteral("dark"), model_.dark()},
                             {QStringLiteral("dense"), model_.dense()}};
    if (!full_) {
        full_ = make("import Tessik\nQVTagChip { objectName: \"fullChip\"; enabled: false }", inputs);
        if (!full_) return;
        const auto take = [this] {
            if (!plain_) setImplicitSize(full_->width(), full_->height());
        };
        connect(full_, &QQuickItem::widthChanged, this, take);
        connect(full_, &QQuickItem::heightChanged, this, take);
    } else {
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it) full_->setProperty(it.key().toLatin1().constData(), it.value());
    }
    setImplicitSize(full_->width(), full_->height());
}

void TagChipItem::paint(QPainter* painter) {
    if (!plain_) return;
    const QColor border = model_.borderColor();
    paintBody(painter, size(), model_.radius(), model_.background(), border, border.alpha() > 0 ? model_.borderWidth() : 0);
}
