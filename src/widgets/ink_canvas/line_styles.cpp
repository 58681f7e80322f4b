#include "widgets/ink_canvas/line_styles.h"

#include "utils/bilingual.h"
#include "widgets/toolbox/tabs/page_style_options.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <cmath>

namespace tessik::detail_line_styles {

struct Label {
    const char* en;
    const char* zh;
};
// In the order of the keys.
const Label kLabels[] = {
    {"None", "无"},          {"Solid", "实线"},          {"Dashed", "虚线"},        {"Dotted", "点线"},
    {"Dash-Dot", "点划线"},  {"Dash-Dot-Dot", "双点划线"}, {"Double", "双线"},      {"Wavy", "波浪线"},
    {"Zigzag", "锯齿线"},    {"Ruled", "规则线"},        {"Light Dotted", "轻点线"}, {"Soft Wave", "柔波"},
    {"Double Thin", "细双线"}, {"Embossed", "浮雕线"},    {"Shadow", "阴影线"},      {"Rail", "轨道线"},
    {"Hairline", "发丝线"},  {"Fading Dash", "渐隐虚线"}, {"Sketch", "手绘线"}};

QString normalised(const QString& key) {
    const QString k = key.trimmed().toLower();
    const QStringList& keys = page_style::lineStyleKeys();
    if (keys.contains(k)) return k;
    // A label in either language names its key.
    for (int i = 0; i < keys.size(); ++i) {
        if (k == QString::fromUtf8(kLabels[i].en).toLower() || k == QString::fromUtf8(kLabels[i].zh)) return keys[i];
    }
    return k;
}

}  // namespace tessik::detail_line_styles

QHash<QString, QString> getLineStyleLabels() {
    using tessik::detail_line_styles::kLabels;
    QHash<QString, QString> out;
    const QStringList& keys = page_style::lineStyleKeys();
    for (int i = 0; i < keys.size(); ++i) {
        out.insert(keys[i], bilingual(QString::fromUtf8(kLabels[i].en), QString::fromUtf8(kLabels[i].zh)));
    }
    return out;
}

namespace tessik::detail_line_styles {

// A path that wiggles along the x axis from 0 to length.
QPainterPath wave(double length, double amplitude, double period, bool zigzag) {
    QPainterPath path(QPointF(0, 0));
    const double step = zigzag ? period / 2 : 1;
    for (double x = step; x <= length + 0.01; x += step) {
        const double y = zigzag ? (int(std::round(x / step)) % 2 ? -amplitude : amplitude)
                                : amplitude * std::sin(2 * M_PI * x / period);
        path.lineTo(x, y);
    }
    return path;
}

}  // namespace tessik::detail_line_styles

void drawLineByStyle(QPainter* p, QPointF from, QPointF to, const QColor& color, const QString& lineStyle,
                     double width) {
    using namespace tessik::detail_line_styles;
    const QString key = normalised(lineStyle);
    if (key == QLatin1String("none")) return;
    const QLineF line(from, to);
    const double length = line.length();
    p->save();
    p->translate(from);
    p->rotate(-line.angle());
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    auto straight = [&](double y, const QPen& use) {
        p->setPen(use);
        p->drawLine(QPointF(0, y), QPointF(length, y));
    };
    auto dashed = [&](QList<qreal> pattern, double y = 0) {
        QPen d = pen;
        d.setDashPattern(pattern);
        straight(y, d);
    };
    if (key == QLatin1String("dashed")) {
        dashed({4, 3});
    } else if (key == QLatin1String("dotted") || key == QLatin1String("dottedlight")) {
        QPen d = pen;
        d.setCapStyle(Qt::RoundCap);
        d.setDashPattern({0.1, 2.5});
        if (key == QLatin1String("dottedlight")) d.setColor(QColor(color.red(), color.green(), color.blue(), color.alpha() / 2));
        straight(0, d);
    } else if (key == QLatin1String("dashdot")) {
        dashed({5, 2, 1, 2});
    } else if (key == QLatin1String("dashdot2")) {
        dashed({5, 2, 1, 2, 1, 2});
    } else if (key == QLatin1String("double") || key == QLatin1String("doublethin") || key == QLatin1String("rail")) {
        QPen d = pen;
        if (key == QLatin1String("doublethin")) d.setWidthF(width / 2);
        const double gap = key == QLatin1String("rail") ? width * 2.5 : width * 1.5;
        straight(-gap / 2, d);
        straight(gap / 2, d);
        if (key == QLatin1String("rail")) {
            for (double x = 2; x < length; x += 6) p->drawLine(QPointF(x, -gap / 2), QPointF(x, gap / 2));
        }
    } else if (key == QLatin1String("wavy") || key == QLatin1String("softwave") || key == QLatin1String("zigzag") ||
               key == QLatin1String("sketch")) {
        p->setPen(pen);
        const bool zig = key == QLatin1String("zigzag");
        const double amp = key == QLatin1String("softwave") ? 1.0 : (key == QLatin1String("sketch") ? 0.6 : 2.0);
        const double period = key == QLatin1String("sketch") ? 17 : 8;
        p->drawPath(wave(length, amp, period, zig));
    } else if (key == QLatin1String("embossed") || key == QLatin1String("shadow")) {
        QColor under = key == QLatin1String("embossed") ? QColor(255, 255, 255, 160) : QColor(0, 0, 0, 60);
        straight(width, QPen(under, width));
        straight(0, pen);
    } else if (key == QLatin1String("hair")) {
        straight(0, QPen(color, std::max(0.5, width / 3)));
    } else if (key == QLatin1String("dashfade")) {
        for (double x = 0; x < length; x += 7) {
            QColor c = color;
            c.setAlphaF(float(c.alphaF() * std::max(0.15, 1 - x / length)));
            p->setPen(QPen(c, width));
            p->drawLine(QPointF(x, 0), QPointF(std::min(x + 4, length), 0));
        }
    } else {
        straight(0, pen);  // solid, ruled and anything unknown
    }
    p->restore();
}

LineStylePreview::LineStylePreview(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &LineStylePreview::lookChanged, this, [this] { update(); });
}

void LineStylePreview::paint(QPainter* p) {
    p->setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2;
    drawLineByStyle(p, QPointF(0, y), QPointF(width(), y), color_, lineStyle_, 1.5);
}
