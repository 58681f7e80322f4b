#include "widgets/decorations/photo_filters.h"

#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QColor>
#include <QtGui/QImageReader>

#include <algorithm>
#include <cmath>

namespace tessik::detail_photo_filters {

struct AspectCache {
    QMutex mutex;
    QHash<QString, double> aspects;
};

AspectCache& aspectCache() {
    static AspectCache cache;
    return cache;
}

int channel(double v) { return std::clamp(int(std::lround(v)), 0, 255); }

}  // namespace tessik::detail_photo_filters

namespace pf = tessik::detail_photo_filters;

std::optional<ColorMatrix> polaroidColorFilter(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    const QString& n = *name;
    auto diag = [](double r, double ro, double g, double go, double b, double bo) {
        return ColorMatrix{r, 0, 0, 0, ro, 0, g, 0, 0, go, 0, 0, b, 0, bo, 0, 0, 0, 1, 0};
    };
    if (n == QLatin1String("mono")) {
        return ColorMatrix{0.2126, 0.7152, 0.0722, 0, 0, 0.2126, 0.7152, 0.0722, 0, 0,
                           0.2126, 0.7152, 0.0722, 0, 0, 0,      0,      0,      1, 0};
    }
    if (n == QLatin1String("sepia")) {
        return ColorMatrix{0.393, 0.769, 0.189, 0, 0, 0.349, 0.686, 0.168, 0, 0,
                           0.272, 0.534, 0.131, 0, 0, 0,     0,     0,     1, 0};
    }
    if (n == QLatin1String("fade")) return diag(0.78, 30, 0.78, 28, 0.78, 22);
    if (n == QLatin1String("cool")) return diag(0.95, 0, 1, 0, 1.12, 8);
    if (n == QLatin1String("warm")) return diag(1.12, 8, 1.02, 2, 0.9, 0);
    if (n == QLatin1String("vivid")) {
        return ColorMatrix{1.3937,  -0.3576, -0.0361, 0, 0, -0.1063, 1.1424, -0.0361, 0, 0,
                           -0.1063, -0.3576, 1.4639,  0, 0, 0,       0,      0,       1, 0};
    }
    if (n == QLatin1String("punch")) return diag(1.35, -44.6, 1.35, -44.6, 1.35, -44.6);
    if (n == QLatin1String("invert")) return diag(-1, 255, -1, 255, -1, 255);
    return std::nullopt;
}

ColorMatrix hueRotateMatrix(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return ColorMatrix{0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928, 0, 0,
                       0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283, 0, 0,
                       0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072, 0, 0,
                       0,                             0,                             0,                             1, 0};
}

QImage applyColorMatrix(const QImage& image, const ColorMatrix& m) {
    // The matrix works on straight (not premultiplied) colour.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb px = row[x];
            const double r = qRed(px), g = qGreen(px), b = qBlue(px), a = qAlpha(px);
            auto at = [&](int i) { return m[i * 5] * r + m[i * 5 + 1] * g + m[i * 5 + 2] * b + m[i * 5 + 3] * a + m[i * 5 + 4]; };
            row[x] = qRgba(pf::channel(at(0)), pf::channel(at(1)), pf::channel(at(2)), pf::channel(at(3)));
        }
    }
    return out;
}

QImage maybePolaroidFilter(const QString& filter, const QImage& image) {
    const std::optional<ColorMatrix> m = polaroidColorFilter(filter);
    return m ? applyColorMatrix(image, *m) : image;
}

std::optional<QColor> decorationColorFromHex(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    QString t = text->trimmed();
    if (t.startsWith(QLatin1Char('#'))) t = t.mid(1);
    if (t.size() != 6 && t.size() != 8) return std::nullopt;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgba(t.size() == 6 ? (0xFF000000U | v) : v);
}

QImage applyStickerHueShift(const QImage& image, const std::optional<QString>& tint) {
    const std::optional<QColor> c = decorationColorFromHex(tint);
    if (!c) return image;
    if (c->hsvSaturationF() <= 0.05) return image;
    const double hue = std::max(0.0f, c->hsvHueF()) * 360.0;
    if (hue == 0) return image;
    return applyColorMatrix(image, hueRotateMatrix(hue * M_PI / 180.0));
}

QSizeF polaroidCardSize(const QString& resourceId, double width) {
    const double a = std::clamp(knownPolaroidAspect(resourceId).value_or(1.0), 0.5, 2.0);
    const double m = 0.045 * width;
    const double b = 0.22 * width;
    return QSizeF(width, m + (width - 2 * m) / a + b);
}

bool learnPolaroidAspect(const QString& resourceId, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    // The header first: a huge or hostile image is refused before any decode.
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage first = reader.read();
        if (first.isNull()) return false;
        size = first.size();
    }
    if (size.width() <= 0 || size.height() < 0 || size.width() > kStickerMaxDimension || size.height() > kStickerMaxDimension) {
        return false;
    }
    double aspect = size.height() == 0 ? 1.0 : double(size.width()) / size.height();
    if (!std::isfinite(aspect) || aspect <= 0) aspect = 1;
    pf::AspectCache& cache = pf::aspectCache();
    QMutexLocker lock(&cache.mutex);
    cache.aspects.insert(resourceId, aspect);
    return true;
}

std::optional<double> knownPolaroidAspect(const QString& resourceId) {
    pf::AspectCache& cache = pf::aspectCache();
    QMutexLocker lock(&cache.mutex);
    auto it = cache.aspects.constFind(resourceId);
    if (it == cache.aspects.constEnd()) return std::nullopt;
    return *it;
}

void forgetPolaroidAspects() {
    pf::AspectCache& cache = pf::aspectCache();
    QMutexLocker lock(&cache.mutex);
    cache.aspects.clear();
}
