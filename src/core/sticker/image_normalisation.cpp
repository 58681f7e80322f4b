#include "core/sticker/image_normalisation.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

namespace tessik::detail_image_normalisation {

quint32 bigEndian(const QByteArray& b, int at) {
    return (quint32(uchar(b[at])) << 24) | (quint32(uchar(b[at + 1])) << 16) | (quint32(uchar(b[at + 2])) << 8) | quint32(uchar(b[at + 3]));
}

QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format, quality)) return {};
    return out;
}

int scaledSide(int side, double s) { return std::clamp(int(std::lround(side * s)), 1, sticker_images::kTargetSide); }

}  // namespace tessik::detail_image_normalisation

namespace sticker_images {

std::optional<QSize> pngDimensions(const QByteArray& bytes) {
    using tessik::detail_image_normalisation::bigEndian;
    if (bytes.size() < 24 || bytes.mid(12, 4) != "IHDR") return std::nullopt;
    const quint32 w = bigEndian(bytes, 16), h = bigEndian(bytes, 20);
    if (w == 0 || h == 0 || w > quint32(INT_MAX) || h > quint32(INT_MAX)) return std::nullopt;
    return QSize(int(w), int(h));
}

bool isLikelyHeic(const QByteArray& bytes) {
    if (bytes.size() < 12 || bytes.mid(4, 4) != "ftyp") return false;
    const QByteArray brand = bytes.mid(8, 4);
    return brand.startsWith("hei") || brand.startsWith("hev") || brand == "mif1" || brand == "msf1";
}

std::optional<QByteArray> normalizeImageToPng(const QByteArray& bytes) {
    namespace d = tessik::detail_image_normalisation;
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (bytes.size() >= 8 && bytes.startsWith(signature) && bytes.size() <= kPassThroughBytes) {
        if (const std::optional<QSize> size = pngDimensions(bytes); size && size->width() <= kTargetSide && size->height() <= kTargetSide) {
            return bytes;
        }
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    QImage frame;
    // A cut file can give a part of its picture: only a whole read counts.
    if (!reader.read(&frame) || frame.isNull() || reader.error() != QImageReader::UnknownError) return std::nullopt;
    const int longest = std::max(frame.width(), frame.height());
    if (longest > kTargetSide) {
        const double s = double(kTargetSide) / longest;
        const QSize target(d::scaledSide(frame.width(), s), d::scaledSide(frame.height(), s));
        QImage scaled(target, QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
        QPainter p(&scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(target)), frame, QRectF(0, 0, frame.width(), frame.height()));
        p.end();
        frame = scaled;
    }
    const QByteArray png = d::encode(frame, "PNG");
    if (png.isEmpty()) return std::nullopt;
    if (png.size() <= kPassThroughBytes) return png;
    QImage canvas(frame.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.drawImage(0, 0, frame);
    p.end();
    const QByteArray jpeg = d::encode(canvas, "JPG", 85);
    if (jpeg.isEmpty()) return png;
    return jpeg;
}

}  // namespace sticker_images
