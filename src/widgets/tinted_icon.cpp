#include "widgets/tinted_icon.h"

#include "widgets/material_icons.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>

namespace {

// Glyphs on a 24 x 24 grid.
QPainterPath glyph(const QString& name) {
    QPainterPath p;
    if (name == QLatin1String("check")) {
        p.moveTo(4.5, 12.5);
        p.lineTo(9.5, 17.5);
        p.lineTo(19.5, 6.5);
    } else if (name == QLatin1String("cloud")) {
        p.addEllipse(QRectF(3, 10, 8, 8));
        p.addEllipse(QRectF(7, 5, 10, 10));
        p.addEllipse(QRectF(13, 9, 8, 9));
        p.addRect(QRectF(7, 13, 10, 5));
        p.setFillRule(Qt::WindingFill);
    } else if (name == QLatin1String("more")) {
        for (double y : {5.0, 12.0, 19.0}) p.addEllipse(QPointF(12, y), 2, 2);
    } else if (name == QLatin1String("chevron-down")) {
        p.moveTo(6, 9);
        p.lineTo(12, 15);
        p.lineTo(18, 9);
    }
    return p;
}

bool stroked(const QString& name) { return name == QLatin1String("check") || name == QLatin1String("chevron-down"); }

// Anything else that looks like an icon name is a glyph of the icon font;
// paths and URLs name images.
bool isIconName(const QString& name) {
    for (QChar c : name) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_')) return false;
    }
    return !name.isEmpty();
}

QString imagePath(const QString& name) {
    if (name.startsWith(QLatin1String("qrc:"))) return name.mid(3);
    if (name.startsWith(QLatin1String("file:"))) return QUrl(name).toLocalFile();
    return name;
}

}  // namespace

TintedIcon::TintedIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(18, 18);
}

void TintedIcon::setName(const QString& n) {
    if (name_ == n) return;
    name_ = n;
    update();
    Q_EMIT changed();
}

void TintedIcon::setColor(const QColor& c) {
    if (color_ == c) return;
    color_ = c;
    update();
    Q_EMIT changed();
}

bool TintedIcon::known() const {
    if (name_.isEmpty()) return false;
    return !glyph(name_).isEmpty() || (isIconName(name_) && material_icons::codePoint(name_) != 0) ||
           !QImage(imagePath(name_)).isNull();
}

void TintedIcon::paint(QPainter* painter) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = glyph(name_);
    if (!path.isEmpty()) {
        painter->scale(width() / 24.0, height() / 24.0);
        if (stroked(name_)) {
            painter->strokePath(path, QPen(color_, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        } else {
            painter->fillPath(path, color_);
        }
        return;
    }
    if (name_.isEmpty()) return;
    if (isIconName(name_)) {
        if (const QString text = material_icons::glyph(name_); !text.isEmpty()) {
            QFont font(material_icons::fontFamily());
            font.setPixelSize(std::max(1, int(std::min(width(), height()))));
            painter->setFont(font);
            painter->setPen(color_);
            painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, text);
        }
        return;
    }
    QImage img(imagePath(name_));
    if (img.isNull()) return;
    // Source-in: only the image's shape shows, in the colour.
    QImage tinted = img.scaled(int(width()), int(height()), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&tinted);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(tinted.rect(), color_);
    p.end();
    painter->drawImage(QPointF((width() - tinted.width()) / 2, (height() - tinted.height()) / 2), tinted);
}
