#include "core/ink/ink_paper.h"

#include "utils/bilingual.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPen>

#include <algorithm>
#include <cmath>
#include <random>

namespace tessik::detail_ink_paper {

struct Label {
    const char* key;
    const char* en;
    const char* zh;
};

const Label kPaperLabels[] = {{"blank", "Blank", "空白"},       {"line", "Lined", "横线"},
                              {"grid", "Grid", "方格"},         {"dotgrid", "Dot Grid", "点阵"},
                              {"cornell", "Cornell", "康奈尔"}, {"todo", "Todo List", "清单"},
                              {"cream", "Cream", "奶油纸"},     {"kraft", "Kraft", "牛皮纸"}};

const Label kLineStyleLabels[] = {
    {"none", "None", "无"},
    {"solid", "Solid", "实线"},
    {"dashed", "Dashed", "虚线"},
    {"dotted", "Dotted", "点线"},
    {"dashdot", "Dash-Dot", "点划线"},
    {"dashdot2", "Dash-Dot-Dot", "双点划线"},
    {"double", "Double", "双线"},
    {"wavy", "Wavy", "波浪线"},
    {"zigzag", "Zigzag", "锯齿线"},
    {"ruled", "Ruled", "规则线"},
    {"dottedlight", "Light Dotted", "轻点线"},
    {"softwave", "Soft Wave", "柔波"},
    {"doublethin", "Double Thin", "细双线"},
    {"embossed", "Embossed", "浮雕线"},
    {"shadow", "Shadow", "阴影线"},
    {"rail", "Rail", "轨道线"},
    {"hair", "Hairline", "发丝线"},
    {"dashfade", "Fading Dash", "渐隐虚线"},
    {"sketch", "Sketch", "手绘线"},
};

// Names older versions stored.
const std::pair<const char*, const char*> kLegacy[] = {
    {"无", "none"},         {"实线", "solid"},       {"虚线", "dashed"},        {"点线", "dotted"},
    {"点划线", "dashdot"},  {"双点划线", "dashdot2"}, {"双点划", "dashdot2"},    {"双线", "double"},
    {"细双线", "doublethin"}, {"波浪线", "wavy"},     {"柔波", "softwave"},      {"柔波线", "softwave"},
    {"锯齿线", "zigzag"},   {"横格纸", "ruled"},     {"横格线", "ruled"},       {"轻点线", "dottedlight"},
    {"浮雕线", "embossed"}, {"阴影线", "shadow"},    {"轨道线", "rail"},        {"发丝线", "hair"},
    {"渐隐虚线", "dashfade"}, {"手绘线", "sketch"}};

template <size_t N>
QList<QPair<QString, QString>> labels(const Label (&table)[N]) {
    QList<QPair<QString, QString>> out;
    for (const Label& l : table) {
        out.append({QString::fromUtf8(l.key), bilingual(QString::fromUtf8(l.en), QString::fromUtf8(l.zh))});
    }
    return out;
}

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return c;
}

QPen basePen(const QColor& c, double w, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPen pen(c, w, Qt::SolidLine, cap, Qt::RoundJoin);
    return pen;
}

void line(QPainter* p, QPointF a, QPointF b, const QPen& pen) {
    p->setPen(pen);
    p->drawLine(a, b);
}

// A filled circle in the base paint's colour.
void dot(QPainter* p, QPointF c, double r, const QPen& base) {
    p->setPen(Qt::NoPen);
    p->setBrush(base.color());
    p->drawEllipse(c, r, r);
    p->setBrush(Qt::NoBrush);
}

void pattern(QPainter* p, QPointF from, QPointF d, double L, const QList<double>& pat, const QPen& base) {
    double pos = 0;
    for (int k = 0; pos < L; ++k) {
        const double entry = pat[k % pat.size()];
        if (k % 2 == 0) {
            if (entry > 3) {
                line(p, from + d * pos, from + d * std::min(pos + entry, L), base);
            } else {
                dot(p, from + d * pos, std::max(1.2, 0.6 * base.widthF()), base);
            }
        }
        pos += entry;
    }
}

void wavy(QPainter* p, QPointF from, QPointF to, QPointF d, QPointF n, double L, double amp, double wl,
          const QPen& base) {
    QPainterPath path(from);
    for (double t = 0; t <= L; t += 4) path.lineTo(from + d * t + n * (amp * std::sin(2 * M_PI * t / wl)));
    path.lineTo(to);
    p->setPen(base);
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
}

void zigzag(QPainter* p, QPointF from, QPointF d, QPointF n, double L, double amp, const QPen& base) {
    QPainterPath path(from);
    double t = 0;
    double sign = 1;
    while (t < L) {
        t = std::min(t + 12, L);
        path.lineTo(from + d * t + n * (amp * sign));
        sign = -sign;
    }
    p->setPen(base);
    p->setBrush(Qt::NoBrush);
    p->drawPath(path);
}

// A soft shadow: the line drawn into a small image, blurred by a separable
// Gaussian of the sigma and composed under the line.
void blurredLine(QPainter* p, QPointF a, QPointF b, const QColor& c, double w, double sigma) {
    const QTransform tr = p->transform();
    const QRectF logical = QRectF(a, b).normalized().adjusted(-w - 3 * sigma - 2, -w - 3 * sigma - 2, w + 3 * sigma + 2,
                                                               w + 3 * sigma + 2);
    const QRect dev = tr.mapRect(logical).toAlignedRect();
    if (dev.isEmpty() || dev.width() > 16384 || dev.height() > 16384) return;
    QImage img(dev.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing, true);
        ip.translate(-dev.topLeft());
        ip.setTransform(tr, true);
        ip.setPen(QPen(c, w, Qt::SolidLine, Qt::FlatCap));
        ip.drawLine(a, b);
    }
    const double s = sigma * std::sqrt(std::abs(tr.determinant()));
    const int radius = std::max(1, int(std::ceil(3 * s)));
    QList<double> k(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += k[i + radius] = std::exp(-(i * i) / (2 * s * s));
    for (double& v : k) v /= sum;
    const int W = img.width(), H = img.height();
    QList<double> tmp(qsizetype(W) * H * 4);
    for (int y = 0; y < H; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < W; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const int xx = std::clamp(x + i, 0, W - 1);
                const QRgb v = row[xx];
                const double f = k[i + radius];
                acc[0] += qAlpha(v) * f, acc[1] += qRed(v) * f, acc[2] += qGreen(v) * f, acc[3] += qBlue(v) * f;
            }
            for (int ch = 0; ch < 4; ++ch) tmp[(qsizetype(y) * W + x) * 4 + ch] = acc[ch];
        }
    }
    for (int y = 0; y < H; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const int yy = std::clamp(y + i, 0, H - 1);
                for (int ch = 0; ch < 4; ++ch) acc[ch] += tmp[(qsizetype(yy) * W + x) * 4 + ch] * k[i + radius];
            }
            auto q = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const int al = q(acc[0]);
            row[x] = qRgba(std::min(q(acc[1]), al), std::min(q(acc[2]), al), std::min(q(acc[3]), al), al);
        }
    }
    p->save();
    p->resetTransform();
    p->drawImage(dev.topLeft(), img);
    p->restore();
}

void sketch(QPainter* p, QPointF from, QPointF to, QPointF d, QPointF n, double L, const QColor& c, double w) {
    // A fixed generator read as raw bits: the same seed gives the same line
    // on every platform.
    std::mt19937 rng(quint32(qint64(std::trunc(from.x() + from.y() + to.x() + to.y()))));
    auto next = [&rng] { return double(rng() >> 8) / double(1u << 24); };
    for (int pass = 0; pass < 3; ++pass) {
        const double width = w * (0.8 + 0.4 * next());
        QPainterPath path(from);
        for (int j = 1; j <= 10; ++j) {
            const double t = L * j / 10.0;
            path.lineTo(from + d * t + n * ((next() - 0.5) * 2 * w));
        }
        p->setPen(basePen(withAlpha(c, pass == 0 ? 0.9 : 0.4), width));
        p->setBrush(Qt::NoBrush);
        p->drawPath(path);
    }
}

// Grid, Cornell and to-do papers; the ink canvas paper and the paper view
// share them.
enum class GridType { full, dots, verticalOnly };

void gridPaper(QPainter* p, const QSizeF& size, const QColor& paper, const QColor& lc, const QString& style,
               GridType type, double spacing, double offset) {
    p->fillRect(QRectF(QPointF(0, 0), size), paper);
    if (spacing <= 0) return;
    const double y0 = spacing - (std::fmod(std::fmod(offset, spacing) + spacing, spacing));
    if (type == GridType::dots) {
        p->setPen(Qt::NoPen);
        p->setBrush(lc);
        for (double x = spacing; x < size.width(); x += spacing) {
            for (double y = y0; y < size.height(); y += spacing) {
                if (y >= 0) p->drawEllipse(QPointF(x, y), 1.0, 1.0);
            }
        }
        p->setBrush(Qt::NoBrush);
        return;
    }
    for (double x = spacing; x <= size.width(); x += spacing) {
        drawLineByStyle(p, QPointF(x, 0), QPointF(x, size.height()), lc, style, 1);
    }
    if (type == GridType::verticalOnly) return;
    for (double y = y0; y <= size.height(); y += spacing) {
        if (y >= 0) drawLineByStyle(p, QPointF(0, y), QPointF(size.width(), y), lc, style, 1);
    }
}

void cornellPaper(QPainter* p, const QSizeF& size, const QColor& paper, const QColor& lc, double spacing) {
    p->fillRect(QRectF(QPointF(0, 0), size), paper);
    const double cue = 0.25 * size.width();
    drawLineByStyle(p, QPointF(cue, 0), QPointF(cue, size.height()), lc, QStringLiteral("solid"), 1.5);
    if (spacing <= 0) return;
    const int rows = int(std::floor(size.height() / spacing));
    if (rows <= 4) return;
    drawLineByStyle(p, QPointF(0, 2 * spacing), QPointF(size.width(), 2 * spacing), lc, QStringLiteral("solid"), 1.6);
    const double sy = (rows - 2) * spacing;
    drawLineByStyle(p, QPointF(0, sy), QPointF(size.width(), sy), lc, QStringLiteral("solid"), 1.6);
}

void todoPaper(QPainter* p, const QSizeF& size, const QColor& paper, const QColor& lc) {
    p->fillRect(QRectF(QPointF(0, 0), size), paper);
    drawLineByStyle(p, QPointF(24, 0), QPointF(24, size.height()), withAlpha(lc, 0.3), QStringLiteral("solid"), 1);
}

void rows(QPainter* p, const QSizeF& size, const QColor& lc, const QString& style, double spacing, double offset) {
    if (spacing <= 0) return;
    for (double y = spacing - std::fmod(std::fmod(offset, spacing) + spacing, spacing); y <= size.height();
         y += spacing) {
        if (y >= 0) drawLineByStyle(p, QPointF(0, y), QPointF(size.width(), y), lc, style, 1);
    }
}

QColor lineColorOf(const QString& hex) {
    return hex.isEmpty() ? QColor(0, 0, 0, int(std::lround(0.1 * 255))) : inkPaperHexColor(hex);
}

bool hasRows(const QString& kind) {
    return kind == u"line" || kind == u"cornell" || kind == u"todo";
}

}  // namespace tessik::detail_ink_paper

QList<QPair<QString, QString>> getPaperLabels() {
    return tessik::detail_ink_paper::labels(tessik::detail_ink_paper::kPaperLabels);
}

QList<QPair<QString, QString>> getLineStyleLabels() {
    return tessik::detail_ink_paper::labels(tessik::detail_ink_paper::kLineStyleLabels);
}

QString normalizeLineStyle(const QString& name) {
    const QString k = name.trimmed().toLower();
    for (const auto& [stored, key] : tessik::detail_ink_paper::kLegacy) {
        if (k == QString::fromUtf8(stored)) return QString::fromUtf8(key);
    }
    return k;
}

QColor inkPaperHexColor(const QString& text) {
    QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (hex.isEmpty()) return QColor(0, 0, 0, 0);
    bool ok = false;
    const quint32 v = hex.toUInt(&ok, 16);
    // Non-hexadecimal digits read as opaque white, like a wrong length.
    if (!ok) return QColor::fromRgba(0xFFFFFFFF);
    if (hex.size() == 6) return QColor::fromRgba(0xFF000000 | v);
    if (hex.size() == 8) return QColor::fromRgba(v);
    return QColor::fromRgba(0xFFFFFFFF);
}

void drawLineByStyle(QPainter* p, QPointF from, QPointF to, const QColor& c, const QString& lineStyle, double w) {
    using namespace tessik::detail_ink_paper;
    const QString key = normalizeLineStyle(lineStyle);
    if (key == u"none") return;
    const QPointF v = to - from;
    const double L = std::hypot(v.x(), v.y());
    if (L <= 0) return;
    const QPointF d = v / L;
    const QPointF n(-d.y(), d.x());
    const QPen base = basePen(c, w);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setBrush(Qt::NoBrush);
    auto doubled = [&](double g, const QPen& pen) {
        line(p, from + n * (g / 2), to + n * (g / 2), pen);
        line(p, from - n * (g / 2), to - n * (g / 2), pen);
    };
    if (key == u"solid") {
        line(p, from, to, base);
    } else if (key == u"hair") {
        line(p, from, to, basePen(c, std::max(0.6, 0.5 * w)));
    } else if (key == u"dashed") {
        for (double t = 0; t < L; t += 14) line(p, from + d * t, from + d * std::min(t + 8, L), base);
    } else if (key == u"dotted") {
        const double r = std::max(1.2, w) / 2;
        for (double t = 0; t <= L; t += 6) dot(p, from + d * t, r, base);
    } else if (key == u"dottedlight") {
        const QPen light = basePen(withAlpha(c, 0.6), w);
        const double r = std::max(1.0, 0.9 * w) / 2;
        for (double t = 0; t <= L; t += 7) dot(p, from + d * t, r, light);
    } else if (key == u"dashdot") {
        pattern(p, from, d, L, {10, 6, 2, 6}, base);
    } else if (key == u"dashdot2") {
        pattern(p, from, d, L, {10, 6, 2, 6, 2, 6}, base);
    } else if (key == u"double") {
        doubled(std::max(2.0, 1.6 * w), base);
    } else if (key == u"doublethin") {
        doubled(std::max(2.0, 1.6 * w), basePen(c, std::max(0.5, 0.6 * w)));
    } else if (key == u"rail") {
        doubled(std::max(2.0, 1.4 * w), basePen(c, std::max(0.8, 0.75 * w), Qt::FlatCap));
    } else if (key == u"wavy") {
        wavy(p, from, to, d, n, L, std::max(1.0, 1.2 * w), 24, base);
    } else if (key == u"softwave") {
        wavy(p, from, to, d, n, L, std::max(0.8, w), 36, base);
    } else if (key == u"zigzag") {
        zigzag(p, from, d, n, L, std::max(1.2, 1.8 * w), base);
    } else if (key == u"ruled") {
        line(p, from, to, basePen(withAlpha(c, 0.9), w));
    } else if (key == u"shadow") {
        blurredLine(p, from + QPointF(1, 1), to + QPointF(1, 1), withAlpha(Qt::black, 0.25), w, 1.5);
        line(p, from, to, base);
    } else if (key == u"embossed") {
        const double e = std::max(0.6, 0.8 * w);
        blurredLine(p, from + QPointF(e, e), to + QPointF(e, e), withAlpha(Qt::black, 0.25), w, 1.5);
        line(p, from, to, basePen(withAlpha(c, 0.75), w));
        line(p, from - QPointF(e, e), to - QPointF(e, e), basePen(withAlpha(Qt::white, 0.8), w, Qt::FlatCap));
    } else if (key == u"dashfade") {
        for (double t = 0; t < L; t += 16) {
            QColor dc = c;
            dc.setAlpha(int(std::lround((1 - 0.7 * std::clamp(t / L, 0.0, 1.0)) * 255)));
            line(p, from + d * t, from + d * std::min(t + 10, L), basePen(dc, w, Qt::FlatCap));
        }
    } else if (key == u"sketch") {
        sketch(p, from, to, d, n, L, c, w);
    } else {
        line(p, from, to, base);
    }
    p->restore();
}

void paintInkCanvasPaper(QPainter* p, const QSizeF& size, const QString& lineColorHex, const QString& lineStyle,
                         const QColor& paperColor, const QString& paperStyle, double lineHeight) {
    using namespace tessik::detail_ink_paper;
    const QColor lc = lineColorOf(lineColorHex);
    const double spacing = std::max(20.0, lineHeight);
    const QColor paper = paperStyle == u"cream"   ? QColor::fromRgba(0xFFFFFBF2)
                         : paperStyle == u"kraft" ? QColor::fromRgba(0xFFFAE7CF)
                                                  : paperColor;
    p->save();
    if (paperStyle == u"grid") {
        gridPaper(p, size, paper, lc, lineStyle, GridType::full, spacing, 0);
    } else if (paperStyle == u"dotgrid") {
        gridPaper(p, size, paper, lc, lineStyle, GridType::dots, spacing, 0);
    } else if (paperStyle == u"cornell") {
        cornellPaper(p, size, paper, lc, spacing);
    } else if (paperStyle == u"todo") {
        todoPaper(p, size, paper, lc);
    } else {
        p->fillRect(QRectF(QPointF(0, 0), size), paper);
    }
    if (hasRows(paperStyle)) rows(p, size, lc, lineStyle, spacing, 0);
    p->restore();
}

void PaperBackground::paint(QPainter* p, const QSizeF& size) const {
    using namespace tessik::detail_ink_paper;
    const QColor paper = inkPaperHexColor(paperColorHex);
    const QColor lc = lineColorOf(lineColor);
    const double spacing = std::max(20.0, lineHeight);
    p->save();
    if (const std::optional<QColor> plain = plainColor()) {
        p->fillRect(QRectF(QPointF(0, 0), size), *plain);
    } else if (paperStyle == u"grid") {
        gridPaper(p, size, paper, lc, lineStyle, gridVerticalOnly ? GridType::verticalOnly : GridType::full, spacing,
                  offset);
    } else if (paperStyle == u"dotgrid") {
        gridPaper(p, size, paper, lc, lineStyle, GridType::dots, spacing, offset);
    } else if (paperStyle == u"cornell") {
        cornellPaper(p, size, paper, lc, spacing);
    } else if (paperStyle == u"todo") {
        todoPaper(p, size, paper, lc);
    } else {
        p->fillRect(QRectF(QPointF(0, 0), size), paper);
    }
    if (showRows && hasRows(paperStyle)) rows(p, size, lc, lineStyle, spacing, offset);
    p->restore();
}

std::optional<QColor> PaperBackground::plainColor() const {
    using namespace tessik::detail_ink_paper;
    if (paperStyle == u"grid" || paperStyle == u"dotgrid" || paperStyle == u"cornell" || paperStyle == u"todo") {
        return std::nullopt;
    }
    if (showRows && hasRows(paperStyle)) return std::nullopt;
    if (paperStyle == u"cream") return QColor::fromRgba(0xFFFFFBF2);
    if (paperStyle == u"kraft") return QColor::fromRgba(0xFFFAE7CF);
    return inkPaperHexColor(paperColorHex);
}

QList<double> LinedBgPainter::rowYs(double height, bool snapped) const {
    QList<double> out;
    if (lineHeight <= 0) return out;
    const double r = devicePixelRatio > 0 ? devicePixelRatio : 1;
    double y = baselineOffset + topPadding + extraOffset - scrollOffset;
    if (y < 0) y += std::floor(-y / lineHeight) * lineHeight;
    const double half = (int(std::lround(r)) % 2 == 1) ? 0.5 : 0.0;
    for (; y < height; y += lineHeight) {
        if (y < 0) continue;
        out.append(snapped ? (std::round(y * r) + half) / r : y);
    }
    return out;
}

void LinedBgPainter::paint(QPainter* p, const QSizeF& size) const {
    if (lineHeight <= 0) return;
    p->save();
    p->setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    for (double ys : rowYs(size.height())) {
        drawLineByStyle(p, QPointF(0, ys), QPointF(size.width(), ys), lineColor, lineStyle, 1);
    }
    p->restore();
}

double inkCanvasOuterEmbedHeight(const InkCanvasAttrs& a) {
    if (a.isAutoPage()) return std::clamp(a.height, 200.0, 20000.0);
    return std::clamp(a.embedHeight.value_or(400.0), 200.0, 1600.0);
}
