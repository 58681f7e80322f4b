#include "utils/color_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr QRgb kBlack87 = 0xDD000000;

double linearChannel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

QColor fromArgb32(quint32 value) { return QColor::fromRgba(value); }

// Reads a run of hexadecimal digits as 32 bits; nullopt when not hexadecimal.
std::optional<quint32> parseHex(const QString& digits) {
    if (digits.isEmpty()) return std::nullopt;
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok) return std::nullopt;
    return static_cast<quint32>(v & 0xFFFFFFFFull);
}

double positiveMod(double value, double modulus) {
    const double r = std::fmod(value, modulus);
    return r < 0 ? r + modulus : r;
}

}  // namespace

QColor QVwithOpacity(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlpha(std::clamp(static_cast<int>(std::lround(opacity * 255.0)), 0, 255));
    return c;
}

QColor QValphaBlend(const QColor& fg, const QColor& bg) {
    const double a = fg.alpha() / 255.0;
    if (a <= 0.0) return bg;
    if (a >= 1.0) return fg;
    const double ba = bg.alpha() / 255.0;
    if (ba >= 1.0) {
        auto mix = [a](int f, int b) { return static_cast<int>(std::lround(a * f + (1.0 - a) * b)); };
        return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()));
    }
    const double outA = a + ba * (1.0 - a);
    auto mix = [&](int f, int b) { return static_cast<int>(std::lround((f * a + b * ba * (1.0 - a)) / outA)); };
    return QColor(mix(fg.red(), bg.red()), mix(fg.green(), bg.green()), mix(fg.blue(), bg.blue()),
                  static_cast<int>(std::lround(outA * 255.0)));
}

QColor QVcolorFromHex(const std::optional<QString>& text) {
    const QColor black = fromArgb32(0xFF000000);
    if (!text || text->isEmpty()) return black;
    QString s = text->trimmed();
    s.remove(QLatin1Char('#'));
    if (s.size() == 3) {
        QString doubled;
        for (QChar c : s) doubled += QString(2, c);
        s = doubled;
    }
    if (s.size() == 6) {
        s.prepend(QStringLiteral("FF"));
    } else if (s.size() != 8) {
        return black;
    }
    return fromArgb32(parseHex(s).value_or(0xFF000000));
}

QColor QVparseHexColor(const QString& text) {
    QString s = text.trimmed();
    if (!s.startsWith(QLatin1Char('#'))) s.prepend(QLatin1Char('#'));
    if (s.size() == 7) s.insert(1, QStringLiteral("FF"));
    return fromArgb32(parseHex(s.mid(1)).value_or(0xFF000000));
}

QColor QVcolorWithFallback(const std::optional<QString>& text, const QColor& fallback) {
    if (text && !text->trimmed().isEmpty()) return QVcolorFromHex(text);
    return fallback;
}

double QVrelativeLuminance(const QColor& c) {
    return 0.2126 * linearChannel(c.red() / 255.0) + 0.7152 * linearChannel(c.green() / 255.0) +
           0.0722 * linearChannel(c.blue() / 255.0);
}

double QVcontrastRatio(const QColor& a, const QColor& b) {
    const double la = QVrelativeLuminance(a);
    const double lb = QVrelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool QVisLightColor(const QColor& color) { return QVrelativeLuminance(color) > 0.5; }

QColor QVgetHighContrastInkColor(const QColor& paper) {
    return QVisLightColor(paper) ? fromArgb32(kBlack87) : QVwithOpacity(Qt::white, 0.95);
}

QColor QVgetSubtleInkColor(const QColor& paper) {
    return QVisLightColor(paper) ? QVwithOpacity(Qt::black, 0.65) : QVwithOpacity(Qt::white, 0.75);
}

QColor QVgetMutedInkColor(const QColor& paper) {
    return QVisLightColor(paper) ? QVwithOpacity(Qt::black, 0.4) : QVwithOpacity(Qt::white, 0.5);
}

QVHsl QVcolorToHSL(const QColor& color) {
    const double r = color.red() / 255.0;
    const double g = color.green() / 255.0;
    const double b = color.blue() / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    const double d = mx - mn;
    QVHsl out;
    out.lightness = l;
    if (d == 0.0) return out;
    out.saturation = std::clamp(d / (1.0 - std::abs(2.0 * l - 1.0)), 0.0, 1.0);
    double h;
    if (mx == r) {
        h = 60.0 * positiveMod((g - b) / d, 6.0);
    } else if (mx == g) {
        h = 60.0 * ((b - r) / d + 2.0);
    } else {
        h = 60.0 * ((r - g) / d + 4.0);
    }
    if (h < 0) h += 360.0;
    out.hue = h;
    return out;
}

QColor QVcolorFromHSL(double hue, double saturation, double lightness) {
    const double h = positiveMod(hue, 360.0);
    const double s = std::clamp(saturation, 0.0, 1.0);
    const double l = std::clamp(lightness, 0.0, 1.0);
    const double c = (1.0 - std::abs(2.0 * l - 1.0)) * s;
    const double x = c * (1.0 - std::abs(positiveMod(h / 60.0, 2.0) - 1.0));
    const double m = l - c / 2.0;
    double r, g, b;
    if (h < 60) {
        r = c, g = x, b = 0;
    } else if (h < 120) {
        r = x, g = c, b = 0;
    } else if (h < 180) {
        r = 0, g = c, b = x;
    } else if (h < 240) {
        r = 0, g = x, b = c;
    } else if (h < 300) {
        r = x, g = 0, b = c;
    } else {
        r = c, g = 0, b = x;
    }
    auto channel = [m](double v) { return std::clamp(static_cast<int>(std::round((v + m) * 255.0)), 0, 255); };
    return QColor(channel(r), channel(g), channel(b), 255);
}

QColor QVcomputeAdaptiveLinkColor(const QColor& text, const QColor& background) {
    const QVHsl base = QVcolorToHSL(text);
    const bool darkBg = QVrelativeLuminance(background) < 0.5;
    constexpr std::array<double, 6> offsets{150, -150, 120, -120, 90, -90};
    constexpr std::array<double, 3> saturations{0.55, 0.7, 0.4};
    std::optional<QColor> best;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (double offset : offsets) {
        const double hue = positiveMod(base.hue + offset, 360.0);
        for (double s : saturations) {
            double lo = darkBg ? 0.40 : 0.10;
            double hi = darkBg ? 0.90 : 0.55;
            std::optional<QColor> found;
            // Bisect towards the background's lightness while 4.5:1 still holds,
            // so the link stays as quiet as readability allows.
            for (int i = 0; i < 24; ++i) {
                const double m = (lo + hi) / 2.0;
                const QColor candidate = QVcolorFromHSL(hue, s, m);
                if (QVcontrastRatio(candidate, background) >= 4.5) {
                    found = candidate;
                    (darkBg ? hi : lo) = m;
                } else {
                    (darkBg ? lo : hi) = m;
                }
            }
            if (!found) continue;
            const QVHsl fh = QVcolorToHSL(*found);
            double hueDistance = std::abs(fh.hue - base.hue);
            if (hueDistance > 180.0) hueDistance = 360.0 - hueDistance;
            const double penalty = fh.saturation > 0.75 ? 3.0 * (fh.saturation - 0.75) : 0.0;
            const double score = QVcontrastRatio(*found, background) + 2.0 * QVcontrastRatio(*found, text) +
                                 0.03 * hueDistance - penalty;
            if (score > bestScore) {
                bestScore = score;
                best = found;
            }
        }
    }
    if (best) return *best;
    return QVcolorFromHSL(positiveMod(base.hue + 180.0, 360.0), 0.5, darkBg ? 0.75 : 0.25);
}

QColor QVadaptiveHighlightBg(const QColor& highlight, const QColor& paper) {
    if (QVrelativeLuminance(paper) > 0.5) return QVwithOpacity(highlight, 0.5);
    QVHsl hsl = QVcolorToHSL(highlight);
    hsl.saturation = std::clamp(hsl.saturation * 0.8, 0.0, 1.0);
    return QVwithOpacity(QVcolorFromHSL(hsl.hue, hsl.saturation, hsl.lightness), 0.35);
}
