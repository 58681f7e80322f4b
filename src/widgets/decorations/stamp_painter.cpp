#include "widgets/decorations/stamp_painter.h"

#include <QtCore/QStringList>
#include <QtCore/QTextBoundaryFinder>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik::detail_stamp_painter {

constexpr double kPi = std::numbers::pi;

bool is(const std::optional<QString>& v, const char* name) { return v && *v == QLatin1String(name); }

bool isCircle(const std::optional<QString>& shape) {
    if (!shape) return true;
    static const QStringList known = {"oval", "rounded_rect", "hexagon", "shield", "starburst", "square", "none"};
    return !known.contains(*shape);
}

QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (f.toNextBoundary() != -1) {
        const qsizetype end = f.position();
        if (end > start) out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

bool isCjkSeal(const QString& label) {
    const QStringList chars = graphemes(label);
    if (chars.size() < 2 || chars.size() > 4) return false;
    for (const QString& c : chars) {
        const uint cp = c.toUcs4().value(0);
        const bool han = (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0xF900 && cp <= 0xFAFF);
        if (!han) return false;
    }
    return true;
}

double squeezeOf(const std::optional<QString>& font) {
    if (!font || *font == QLatin1String("condensed")) return 0.84;
    return 1;
}

QFont stampFont(const std::optional<QString>& font, double size) {
    QFont f;
    if (is(font, "serif")) {
        f.setFamilies({QStringLiteral("serif"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif")});
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.06 * size);
    } else if (is(font, "mono")) {
        f.setFamilies({QStringLiteral("monospace"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans CJK SC")});
        f.setWeight(QFont::ExtraBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.04 * size);
    } else {
        f.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("DejaVu Sans")});
        f.setWeight(QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.02 * size);
    }
    // Fractional sizes matter at small scales; layers are 96 dpi images.
    f.setPointSizeF(std::max(0.5, size * 72.0 / 96.0));
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPainterPath polygon(QPointF c, int n, double r, double inner) {
    QPainterPath path;
    for (int i = 0; i < n; ++i) {
        const double a = -kPi / 2 + i * 2 * kPi / n;
        const double rr = (inner > 0 && i % 2 == 1) ? inner : r;
        const QPointF pt(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
        if (i == 0) path.moveTo(pt);
        else path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

QPainterPath shield(QPointF c, double r) {
    const double a = 0.85 * r, L = c.x() - a, R = c.x() + a, T = c.y() - r;
    QPainterPath p;
    p.moveTo(L, T + 0.18 * r);
    p.quadTo(QPointF(L, T), QPointF(L + 0.22 * r, T));
    p.lineTo(R - 0.22 * r, T);
    p.quadTo(QPointF(R, T), QPointF(R, T + 0.18 * r));
    p.lineTo(R, c.y() + 0.18 * r);
    p.quadTo(QPointF(R, c.y() + 0.8 * r), QPointF(c.x(), c.y() + r));
    p.quadTo(QPointF(L, c.y() + 0.8 * r), QPointF(L, c.y() + 0.18 * r));
    p.closeSubpath();
    return p;
}

QPainterPath outline(const std::optional<QString>& shape, QPointF c, double r, const QSizeF& box, bool thinStar) {
    QPainterPath p;
    if (is(shape, "none")) {
        p.addRect(QRectF(QPointF(0, 0), box));
    } else if (is(shape, "oval")) {
        p.addEllipse(c, 0.72 * r, r);
    } else if (is(shape, "rounded_rect")) {
        p.addRoundedRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 0.26 * r, 0.26 * r);
    } else if (is(shape, "hexagon")) {
        p = polygon(c, 6, r, 0);
    } else if (is(shape, "shield")) {
        p = shield(c, r);
    } else if (is(shape, "starburst")) {
        if (thinStar) p.addEllipse(c, 0.9 * r, 0.9 * r);
        else p = polygon(c, 32, r, 0.86 * r);
    } else if (is(shape, "square")) {
        p.addRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    } else {
        p.addEllipse(c, r, r);
    }
    return p;
}

// mulberry32: tiny, stable, and the same on every machine.
struct Speckles {
    quint32 state;
    double next() {
        quint32 t = (state += 0x6D2B79F5U);
        t = (t ^ (t >> 15)) * (t | 1U);
        t ^= t + (t ^ (t >> 7)) * (t | 61U);
        return double(t ^ (t >> 14)) / 4294967296.0;
    }
};

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

void drawCentredGlyph(QPainter& p, const QFont& f, const QString& text, QPointF centre, const QColor& ink, bool erase) {
    const QFontMetricsF fm(f);
    const double w = fm.horizontalAdvance(text);
    p.save();
    p.setFont(f);
    if (erase) {
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setPen(Qt::black);
    } else {
        p.setPen(ink);
    }
    p.drawText(QPointF(centre.x() - w / 2, centre.y() + (fm.ascent() - fm.descent()) / 2), text);
    p.restore();
}

}  // namespace tessik::detail_stamp_painter

namespace sp = tessik::detail_stamp_painter;

int graphemeCount(const QString& text) { return int(sp::graphemes(text).size()); }

quint32 stableTextHash(const QString& text) {
    quint32 h = 2166136261U;
    for (char c : text.toUtf8()) {
        h ^= quint8(c);
        h *= 16777619U;
    }
    return h;
}

QPainterPath stampFramePath(const std::optional<QString>& shape, QPointF c, double r, const QSizeF& box) {
    return sp::outline(shape, c, r, box, false);
}

StampPlan planStamp(const StampInputs& in, double s) {
    StampPlan plan;
    const bool hasLabel = in.label && !in.label->isEmpty();
    plan.intaglio = sp::is(in.inkStyle, "intaglio") && hasLabel;
    plan.speckles = plan.intaglio ? 26 : 14;
    plan.seed = hasLabel ? stableTextHash(*in.label) : in.shape ? stableTextHash(*in.shape) : 7U;
    const bool circle = sp::isCircle(in.shape) && (!in.shape || *in.shape == QLatin1String("circle"));
    const QString pos = in.textPosition.value_or(circle ? QStringLiteral("arc") : QStringLiteral("center"));
    if (!plan.intaglio && circle && pos == QLatin1String("arc") && s >= 64 && hasLabel) {
        plan.content = StampContent::arcLabel;
        plan.fontSize = 0.13 * s;
        plan.squeeze = sp::squeezeOf(in.font);
    } else if (hasLabel && sp::is(in.shape, "square") && sp::isCjkSeal(*in.label)) {
        plan.content = StampContent::cjkSeal;
        const int n = graphemeCount(*in.label);
        plan.sealColumns = n == 4 ? 2 : 1;
        plan.sealRows = n == 4 ? 2 : n;
        plan.fontSize = 0.6 * s / std::max(plan.sealColumns, plan.sealRows);
    } else if (hasLabel) {
        plan.content = StampContent::centeredText;
        const int n = graphemeCount(*in.label);
        plan.fontSize = (n <= 3 ? 0.3 : n <= 6 ? 0.22 : 0.16) * s;
        plan.squeeze = sp::squeezeOf(in.font);
    } else if (in.iconCodePoint) {
        plan.content = StampContent::icon;
        plan.fontSize = 0.5 * s;
    }
    return plan;
}

void paintStamp(QPainter& painter, const QSizeF& box, const StampInputs& in) {
    const double w = box.width(), h = box.height();
    const double s = std::min(w, h);
    if (s <= 0) return;
    const QPointF c(w / 2, h / 2);
    const double sw = std::max(2.0, 0.035 * s);
    const double g = std::max(3.0, 0.06 * s);
    const QColor ink = sp::withAlpha(in.ink, 0.92);
    const StampPlan plan = planStamp(in, s);

    // The erasing steps remove only the stamp's own ink, never the page below.
    const QTransform wt = painter.worldTransform();
    const double k = std::max(1.0, std::sqrt(std::abs(wt.determinant()))) * painter.device()->devicePixelRatioF();
    QImage layer(QSize(int(std::ceil(w * k)), int(std::ceil(h * k))), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(k, k);
        const double R = s / 2 - 1 - sw / 2;
        const QPainterPath frame = sp::outline(in.shape, c, R, box, false);
        if (plan.intaglio) {
            p.fillPath(frame, in.ink);
            if (!sp::is(in.shape, "none")) {
                p.save();
                p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                p.strokePath(sp::outline(in.shape, c, R - g, box, false), QPen(Qt::black, std::max(1.4, 0.022 * s)));
                p.restore();
            }
        } else if (!sp::is(in.shape, "none")) {
            QPen main(ink, sw);
            main.setJoinStyle(Qt::RoundJoin);
            QPen thin(sp::withAlpha(ink, 0.6), std::max(0.8, 0.012 * s));
            thin.setJoinStyle(Qt::RoundJoin);
            p.strokePath(sp::outline(in.shape, c, R, box, false), main);
            p.strokePath(sp::outline(in.shape, c, R - g, box, true), thin);
        }

        const QString label = in.label.value_or(QString());
        switch (plan.content) {
            case StampContent::arcLabel: {
                const QFont f = sp::stampFont(in.font, plan.fontSize);
                const QFontMetricsF fm(f);
                const double r = R - g - 0.085 * s;
                const double gap = 0.12 * plan.fontSize;
                const QStringList chars = sp::graphemes(label.toUpper());
                double total = 0;
                for (const QString& ch : chars) total += fm.horizontalAdvance(ch) + gap;
                double a = -sp::kPi / 2 - (total / r) / 2;
                p.setFont(f);
                p.setPen(ink);
                for (const QString& ch : chars) {
                    const double wi = fm.horizontalAdvance(ch);
                    const double e = (wi + gap) / r;
                    const double theta = a + e / 2;
                    p.save();
                    p.translate(c.x() + r * std::cos(theta), c.y() + r * std::sin(theta));
                    p.rotate((theta + sp::kPi / 2) * 180 / sp::kPi);
                    p.drawText(QPointF(-wi / 2, (fm.ascent() - fm.descent()) / 2), ch);
                    p.restore();
                    a += e;
                }
                QFont star = sp::stampFont(in.font, 0.26 * s);
                sp::drawCentredGlyph(p, star, QStringLiteral("★"), c, sp::withAlpha(ink, 0.85), false);
                break;
            }
            case StampContent::cjkSeal: {
                QFont f;
                f.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
                f.setWeight(sp::is(in.font, "mono") ? QFont::ExtraBold : QFont::Bold);
                f.setPointSizeF(plan.fontSize * 72.0 / 96.0);
                f.setHintingPreference(QFont::PreferNoHinting);
                const QStringList chars = sp::graphemes(label);
                const double E = 0.78 * s;
                for (int i = 0; i < chars.size(); ++i) {
                    const int col = chars.size() == 4 ? 1 - i / 2 : 0;
                    const int row = chars.size() == 4 ? i % 2 : i;
                    const QPointF cell(c.x() - E / 2 + E / plan.sealColumns * (col + 0.5),
                                       c.y() - E / 2 + E / plan.sealRows * (row + 0.5));
                    sp::drawCentredGlyph(p, f, chars[i], cell, ink, plan.intaglio);
                }
                break;
            }
            case StampContent::centeredText: {
                const QFont f = sp::stampFont(in.font, plan.fontSize);
                const double maxWidth = 0.92 * s / plan.squeeze;
                const QString text = label.toUpper();
                const int flags = Qt::AlignHCenter | Qt::TextWordWrap;
                const QRectF bounds = QFontMetricsF(f).boundingRect(QRectF(0, 0, maxWidth, 1e6), flags, text);
                p.save();
                p.translate(c);
                p.scale(plan.squeeze, 1);
                p.setFont(f);
                if (plan.intaglio) {
                    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                    p.setPen(Qt::black);
                } else {
                    p.setPen(ink);
                }
                p.drawText(QRectF(-maxWidth / 2, -bounds.height() / 2, maxWidth, bounds.height()), flags, text);
                p.restore();
                break;
            }
            case StampContent::icon: {
                QFont f(in.iconFamily.value_or(QStringLiteral("Material Icons")));
                f.setPointSizeF(plan.fontSize * 72.0 / 96.0);
                sp::drawCentredGlyph(p, f, QString::fromUcs4(reinterpret_cast<const char32_t*>(&*in.iconCodePoint), 1), c, ink,
                                     false);
                break;
            }
            case StampContent::nothing: break;
        }

        sp::Speckles rng{plan.seed};
        p.save();
        p.setClipPath(frame);
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < plan.speckles; ++i) {
            const double u1 = rng.next(), u2 = rng.next(), u3 = rng.next(), u4 = rng.next();
            const double x = u1 * w, y = u2 * h;
            const double radius = (0.012 + 0.04 * u3) * s;
            const double alpha = plan.intaglio ? 0.1 + 0.24 * u4 : 0.08 + 0.16 * u4;
            p.setBrush(QColor(0, 0, 0, int(std::lround(alpha * 255))));
            p.drawEllipse(QPointF(x, y), radius, radius);
        }
        p.restore();
    }
    painter.drawImage(QRectF(0, 0, w, h), layer);
}
