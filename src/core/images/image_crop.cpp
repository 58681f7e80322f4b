#include "core/images/image_crop.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <algorithm>
#include <cmath>

namespace images {

namespace detail_image_crop {

constexpr double kMinSide = 0.06;

// Bounds that cross (a cut already narrower than allowed) give the lower one.
double clampTo(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

bool onLeft(CropHandle h) { return h == CropHandle::tl || h == CropHandle::bl || h == CropHandle::l; }
bool onRight(CropHandle h) { return h == CropHandle::tr || h == CropHandle::br || h == CropHandle::r; }
bool onTop(CropHandle h) { return h == CropHandle::tl || h == CropHandle::tr || h == CropHandle::t; }
bool onBottom(CropHandle h) { return h == CropHandle::bl || h == CropHandle::br || h == CropHandle::b; }

// Whole pixels of one cut, clamped onto a W × H picture.
QRect clampPixels(long x, long y, long w, long h, int W, int H) {
    const long cx = std::clamp<long>(x, 0, W - 1);
    const long cy = std::clamp<long>(y, 0, H - 1);
    const long cw = std::clamp<long>(w, 1, W - cx);
    const long ch = std::clamp<long>(h, 1, H - cy);
    return QRect(int(cx), int(cy), int(cw), int(ch));
}

}  // namespace detail_image_crop

using detail_image_crop::clampTo;
using detail_image_crop::kMinSide;

QRectF fitContainRect(const QSizeF& image, const QSizeF& box) {
    if (image.width() <= 0 || image.height() <= 0) return QRectF(0, 0, box.width(), box.height());
    const double scale = std::min(box.width() / image.width(), box.height() / image.height());
    const double w = image.width() * scale;
    const double h = image.height() * scale;
    return QRectF((box.width() - w) / 2, (box.height() - h) / 2, w, h);
}

std::optional<double> normalisedAspect(std::optional<double> ratio, int imageWidth, int imageHeight) {
    if (!ratio || imageWidth <= 0 || imageHeight <= 0) return std::nullopt;
    return *ratio * imageHeight / imageWidth;
}

CropEdges dragCrop(const CropEdges& crop, CropHandle handle, QPointF d, std::optional<double> aspect) {
    using namespace detail_image_crop;
    double l = crop.left, t = crop.top, r = crop.right, b = crop.bottom;
    if (handle == CropHandle::move) {
        const double w = r - l;
        const double h = b - t;
        l = clampTo(l + d.x(), 0, 1 - w);
        t = clampTo(t + d.y(), 0, 1 - h);
        return {l, t, l + w, t + h};
    }
    if (onLeft(handle)) l = clampTo(l + d.x(), 0, r - kMinSide);
    if (onRight(handle)) r = clampTo(r + d.x(), l + kMinSide, 1);
    if (onTop(handle)) t = clampTo(t + d.y(), 0, b - kMinSide);
    if (onBottom(handle)) b = clampTo(b + d.y(), t + kMinSide, 1);
    if (aspect && *aspect > 0) {
        const double w = r - l;
        const double h = w / *aspect;
        if (onTop(handle)) t = clampTo(b - h, 0, b - kMinSide);
        if (onBottom(handle)) b = clampTo(t + h, t + kMinSide, 1);
        const double w2 = (b - t) * *aspect;
        if (std::abs(w2 - w) > 0.000001) {
            if (onLeft(handle)) l = clampTo(r - w2, 0, r - kMinSide);
            if (onRight(handle)) r = clampTo(l + w2, l + kMinSide, 1);
        }
    }
    return {l, t, r, b};
}

CropEdges applyCropAspect(const CropEdges& crop, std::optional<double> aspect) {
    if (!aspect || *aspect <= 0) return crop;
    const double cx = (crop.left + crop.right) / 2;
    const double cy = (crop.top + crop.bottom) / 2;
    double w = crop.width();
    double h = w / *aspect;
    if (h > 1) {
        h = 1;
        w = *aspect;
    }
    if (w > 1) {
        w = 1;
        h = 1 / *aspect;
    }
    const double left = clampTo(cx - w / 2, 0, 1 - w);
    const double top = clampTo(cy - h / 2, 0, 1 - h);
    return {left, top, left + w, top + h};
}

QRect cropNormToPixels(const CropEdges& crop, int W, int H) {
    if (W <= 0 || H <= 0) return {};
    const double l = std::clamp(crop.left, 0.0, 1.0);
    const double t = std::clamp(crop.top, 0.0, 1.0);
    const double r = std::clamp(crop.right, 0.0, 1.0);
    const double b = std::clamp(crop.bottom, 0.0, 1.0);
    // std::lround rounds half away from zero.
    const long x = std::clamp<long>(std::lround(l * W), 0, W - 1);
    const long y = std::clamp<long>(std::lround(t * H), 0, H - 1);
    return detail_image_crop::clampPixels(x, y, std::lround((r - l) * W), std::lround((b - t) * H), W, H);
}

std::optional<QByteArray> cropImageBytes(const QByteArray& bytes, int x, int y, int width, int height) {
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull()) return std::nullopt;
    const QRect cut = detail_image_crop::clampPixels(x, y, width, height, image.width(), image.height());
    if (cut == image.rect()) return bytes;
    const QImage part = image.copy(cut);
    if (part.isNull()) return std::nullopt;
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !part.save(&buffer, "PNG")) return std::nullopt;
    return out;
}

}  // namespace images
