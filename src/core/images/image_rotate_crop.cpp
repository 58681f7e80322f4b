#include "core/images/image_rotate_crop.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QTransform>

#include <algorithm>
#include <cmath>

namespace images {

QSizeF largestInscribedRect(double w, double h, double a) {
    if (w <= 0 || h <= 0) return {0, 0};
    const double s = std::abs(std::sin(a));
    const double c = std::abs(std::cos(a));
    const bool wide = w >= h;
    const double longSide = wide ? w : h;
    const double shortSide = wide ? h : w;
    if (shortSide > 2 * s * c * longSide && std::abs(s - c) >= 1e-10) {
        const double d = c * c - s * s;
        return {(w * c - h * s) / d, (h * c - w * s) / d};
    }
    const double x = shortSide / 2;
    auto over = [](double n, double divisor, double fallback) { return divisor == 0 ? fallback : n / divisor; };
    if (wide) return {over(x, s, w), over(x, c, h)};
    return {over(x, c, w), over(x, s, h)};
}

QRectF inscribedClipRect(const QSizeF& child, double radians) {
    const QSizeF r = largestInscribedRect(child.width(), child.height(), radians);
    const double cw = std::clamp(r.width(), 0.0, child.width());
    const double ch = std::clamp(r.height(), 0.0, child.height());
    return {child.width() / 2 - cw / 2, child.height() / 2 - ch / 2, cw, ch};
}

namespace detail_image_rotate_crop {

std::optional<QByteArray> pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return out;
}

// Nearest source pixel for every target pixel, turned back about both centres.
QImage rotateOnto(const QImage& source, double degrees, int outW, int outH) {
    QImage src = source.convertToFormat(QImage::Format_ARGB32);
    QImage out(outW, outH, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const double a = degrees * M_PI / 180.0;
    const double cosA = std::cos(a);
    const double sinA = std::sin(a);
    const double scx = src.width() / 2.0;
    const double scy = src.height() / 2.0;
    const double tcx = outW / 2.0;
    const double tcy = outH / 2.0;
    const int sw = src.width();
    const int sh = src.height();
    for (int y = 0; y < outH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const double dy = y - tcy;
        for (int x = 0; x < outW; ++x) {
            const double dx = x - tcx;
            // Clockwise on screen (y down) turned back.
            const double sx = std::floor(dx * cosA + dy * sinA + scx);
            const double sy = std::floor(-dx * sinA + dy * cosA + scy);
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
            line[x] = reinterpret_cast<const QRgb*>(src.constScanLine(int(sy)))[int(sx)];
        }
    }
    return out;
}

}  // namespace detail_image_rotate_crop

using detail_image_rotate_crop::pngOf;
using detail_image_rotate_crop::rotateOnto;

std::optional<QByteArray> rotateAndAutoCropImageBytes(const QByteArray& bytes, double degrees) {
    const double turn = std::fmod(degrees, 360.0);
    if (turn == 0) return bytes;
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull()) return std::nullopt;
    const int w = image.width();
    const int h = image.height();
    const bool quarter = std::fmod(turn, 90.0) == 0;
    QImage rotated;
    if (quarter) {
        // Whole quarter turns move pixels exactly.
        QTransform t;
        t.rotate(turn);
        rotated = image.transformed(t, Qt::FastTransformation);
    } else {
        const double a = turn * M_PI / 180.0;
        const int outW = int(std::abs(w * std::cos(a)) + std::abs(h * std::sin(a)));
        const int outH = int(std::abs(w * std::sin(a)) + std::abs(h * std::cos(a)));
        if (outW <= 0 || outH <= 0) return std::nullopt;
        rotated = rotateOnto(image, turn, outW, outH);
        const QSizeF inner = largestInscribedRect(w, h, a);
        const int cw = std::clamp(int(inner.width()), 1, rotated.width());
        const int ch = std::clamp(int(inner.height()), 1, rotated.height());
        rotated = rotated.copy((rotated.width() - cw) / 2, (rotated.height() - ch) / 2, cw, ch);
    }
    if (rotated.isNull()) return std::nullopt;
    return pngOf(rotated);
}

std::optional<QByteArray> encodeImageAsPng(const QByteArray& bytes) {
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull()) return std::nullopt;
    return pngOf(image);
}

}  // namespace images
