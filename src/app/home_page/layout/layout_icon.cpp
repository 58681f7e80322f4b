#include "app/home_page/layout/layout_icon.h"

#include "widgets/common/window_textures.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace tessik::detail_layout_icon {

using Picture = PaintedPictures::Picture;
using Point = std::pair<double, double>;

Picture picture(const QString& key, const QSize& size, const std::function<void(QPainter&)>& draw) {
    static PaintedPictures made;
    return made.get(key, size, draw);
}

// Open polylines, one per list, as moveTo then lineTo.
void lines(QPainterPath& path, std::initializer_list<std::initializer_list<Point>> runs) {
    for (const auto& run : runs) {
        bool first = true;
        for (const auto& [x, y] : run) {
            if (first) path.moveTo(x, y); else path.lineTo(x, y);
            first = false;
        }
    }
}

void polygon(QPainterPath& path, std::initializer_list<Point> points) {
    lines(path, {points});
    path.closeSubpath();
}

// The path of a line icon and whether it is filled rather than stroked;
// false for a name that is not one.
bool pathOf(const QString& name, QPainterPath& path, bool& filled) {
    filled = false;
    if (name == u"search") {
        path.moveTo(16, 10);
        path.arcTo(QRectF(4, 4, 12, 12), 0, -360);
        lines(path, {{{14.5, 14.5}, {20, 20}}});
    } else if (name == u"filter") {
        polygon(path, {{4, 5}, {20, 5}, {14, 12}, {14, 19}, {10, 17}, {10, 12}});
    } else if (name == u"close") {
        lines(path, {{{6, 6}, {18, 18}}, {{18, 6}, {6, 18}}});
    } else if (name == u"chevron-up") {
        lines(path, {{{6, 15}, {12, 9}, {18, 15}}});
    } else if (name == u"chevron-left") {
        lines(path, {{{15, 6}, {9, 12}, {15, 18}}});
    } else if (name == u"chevron-right") {
        lines(path, {{{9, 6}, {15, 12}, {9, 18}}});
    } else if (name == u"arrow-down") {
        polygon(path, {{7, 10}, {12, 15}, {17, 10}});
        filled = true;
    } else if (name == u"arrow-right") {
        polygon(path, {{10, 7}, {15, 12}, {10, 17}});
        filled = true;
    } else if (name == u"note-add") {
        polygon(path, {{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}});
        lines(path, {{{12.5, 10}, {12.5, 17}}, {{9, 13.5}, {16, 13.5}}});
    } else if (name == u"library") {
        lines(path, {{{4, 4}, {4, 20}}, {{9, 4}, {9, 20}}});
        polygon(path, {{13, 5}, {17, 4}, {21, 19}, {17, 20}});
    } else if (name == u"view_list") {
        lines(path, {{{4, 6}, {20, 6}}, {{4, 12}, {20, 12}}, {{4, 18}, {20, 18}}});
    } else if (name == u"view_agenda") {
        path.addRect(4, 4, 16, 6);
        path.addRect(4, 14, 16, 6);
    } else if (name == u"pin") {
        polygon(path, {{9, 3}, {15, 3}, {14, 10}, {17, 14}, {7, 14}, {10, 10}});
        lines(path, {{{12, 14}, {12, 21}}});
    } else if (name == u"sort") {
        lines(path, {{{4, 6}, {20, 6}}, {{4, 12}, {15, 12}}, {{4, 18}, {10, 18}}});
    } else if (name == u"tune") {
        lines(path, {{{4, 6}, {20, 6}},
                     {{4, 12}, {20, 12}},
                     {{4, 18}, {20, 18}},
                     {{15, 4}, {15, 8}},
                     {{8, 10}, {8, 14}},
                     {{13, 16}, {13, 20}}});
    } else {
        return false;
    }
    return true;
}

QString keyOf(const QString& name, const QColor& color, const QSize& size, double dpr) {
    return name + QLatin1Char('\x1f') + QString::number(color.rgba(), 16) + QLatin1Char('\x1f') +
           QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) + QLatin1Char('@') +
           QString::number(dpr);
}

// Where anchors centre a child of that length in its parent (whole pixels).
double centred(double outer, double inner) { return std::round((outer - inner) / 2); }

}  // namespace tessik::detail_layout_icon

namespace dli = tessik::detail_layout_icon;

LayoutIcon::LayoutIcon(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setImplicitSize(18, 18);
}

void LayoutIcon::setName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    drawn_ = isDrawn(name);
    glyph_ = drawn_ || name.isEmpty() ? QString() : DialogIcons::glyph(name);
    update();
    Q_EMIT nameChanged();
}

void LayoutIcon::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
    Q_EMIT colorChanged();
}

bool LayoutIcon::isDrawn(const QString& name) {
    QPainterPath path;
    bool filled = false;
    return dli::pathOf(name, path, filled);
}

bool LayoutIcon::drawLines(QPainter& p, const QString& name, double side, const QColor& color) {
    QPainterPath path;
    bool filled = false;
    if (!dli::pathOf(name, path, filled)) return false;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 24, side / 24);
    if (filled) {
        p.fillPath(path, color);
    } else {
        QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.strokePath(path, pen);
    }
    p.restore();
    return true;
}

void LayoutIcon::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickItem::geometryChange(next, old);
    if (next.size() != old.size()) update();
}

QSGNode* LayoutIcon::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* win = window();
    if (!win) return old;
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = win->createImageNode();
        node->setOwnsTexture(false);
    }
    const double dpr = win->effectiveDevicePixelRatio();
    const double side = std::min(width(), height());
    QRectF at;
    dli::Picture picture;
    if (drawn_) {
        // On the whole item from its top left, as the lines were always drawn.
        at = QRectF(0, 0, width(), height());
        const QSize size(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
        if (!size.isEmpty()) {
            picture = dli::picture(dli::keyOf(name_, color_, size, dpr), size, [&](QPainter& p) {
                p.scale(dpr, dpr);
                drawLines(p, name_, side, color_);
            });
        }
    } else if (const int px = int(side); px > 0 && !glyph_.isEmpty()) {
        // A glyph square of the shorter side, centred.
        at = QRectF(dli::centred(width(), px), dli::centred(height(), px), px, px);
        const QSize size(int(std::ceil(px * dpr)), int(std::ceil(px * dpr)));
        picture = dli::picture(QStringLiteral("glyph\x1f") + dli::keyOf(name_, color_, size, dpr), size,
                               [&](QPainter& p) {
                                   p.scale(dpr, dpr);
                                   QFont font(DialogIcons::fontFamily());
                                   font.setPixelSize(px);
                                   p.setFont(font);
                                   p.setPen(color_);
                                   p.drawText(QRectF(0, 0, px, px), Qt::AlignCenter, glyph_);
                               });
    }
    if (picture.image.isNull()) {
        // Kept with a texture and no room: a node must not go without one.
        picture = dli::picture(QStringLiteral("none"), QSize(1, 1), [](QPainter&) {});
        at = QRectF();
    }
    node->setTexture(windowTexture(win, picture.key, picture.image));
    node->setRect(at);
    node->setSourceRect(QRectF(QPointF(0, 0), picture.image.size()));
    return node;
}
