#include "core/images/image_compression_service.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <cmath>

ImageCompressionService& ImageCompressionService::instance() {
    static ImageCompressionService service;
    return service;
}

QCoro::Task<CompressionResult> ImageCompressionService::compress(QByteArray bytes, int maxDimension, int quality) const {
    co_return compressNow(bytes, maxDimension, quality);
}

CompressionResult ImageCompressionService::compressNow(const QByteArray& bytes, int maxDimension, int quality) {
    const CompressionResult unchanged{bytes, bytes.size(), false};
    try {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);  // the format from the data, not a name
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.isNull() || maxDimension <= 0) return unchanged;
        const int w = image.width();
        const int h = image.height();
        if (w > maxDimension || h > maxDimension) {
            const QSize target = w > h ? QSize(maxDimension, static_cast<int>(std::lround(double(h) / w * maxDimension)))
                                       : QSize(static_cast<int>(std::lround(double(maxDimension) * w / h)), maxDimension);
            image = image.scaled(target.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        // JPEG has no alpha: transparent parts turn white, not black.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        {
            QPainter p(&opaque);
            p.drawImage(0, 0, image);
        }
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        if (!opaque.save(&out, "JPG", quality)) return unchanged;
        if (jpeg.isEmpty() || jpeg.size() >= bytes.size()) return unchanged;
        return CompressionResult{jpeg, jpeg.size(), true};
    } catch (...) {
        return unchanged;
    }
}

bool ImageCompressionService::isImageFile(const QString& name) {
    const QString lower = name.toLower();
    for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".tiff", ".tif"}) {
        if (lower.endsWith(QLatin1String(ext))) return true;
    }
    return false;
}
