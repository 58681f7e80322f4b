#include "core/images/image_compression_service.h"

#include "core/app_settings/app_settings.h"
#include "utils/coro.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

#include <cmath>

ImageCompressionService& ImageCompressionService::instance() {
    static ImageCompressionService service;
    return service;
}

QCoro::Task<CompressionResult> ImageCompressionService::compress(QByteArray bytes, int maxDimension, int quality) const {
    auto working = coro::inBackground([bytes = std::move(bytes), maxDimension, quality] {
        return compressNow(bytes, maxDimension, quality);
    });
    co_return co_await std::move(working);
}

bool ImageCompressionService::usesTransparency(const QImage& image) {
    if (!image.hasAlphaChannel()) return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255) return true;
        }
    }
    return false;
}

CompressionResult ImageCompressionService::compressNow(const QByteArray& bytes, int maxDimension, int quality) {
    const CompressionResult unchanged{bytes, bytes.size(), false};
    try {
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);  // the format from the data, not a name
        reader.setAutoTransform(true);
        // A JPEG would keep one frame of a moving picture: it stays as it is.
        if (reader.supportsAnimation() && reader.imageCount() > 1) return unchanged;
        // Pictures past the reader's allocation limit do not decode and stay as they are.
        QImage image = reader.read();
        if (image.isNull() || maxDimension <= 0) return unchanged;
        // JPEG has no alpha: a picture that shows through somewhere keeps its own bytes.
        if (usesTransparency(image)) return unchanged;
        const int w = image.width();
        const int h = image.height();
        if (w > maxDimension || h > maxDimension) {
            const QSize target = w > h ? QSize(maxDimension, static_cast<int>(std::lround(double(h) / w * maxDimension)))
                                       : QSize(static_cast<int>(std::lround(double(maxDimension) * w / h)), maxDimension);
            image = image.scaled(target.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        const QImage opaque = image.convertToFormat(QImage::Format_RGB32);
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

CompressionStep compressionStepFor(const AppSettings& settings, const QString& name, qint64 size) {
    if (!settings.imageCompressionEnabled || !ImageCompressionService::isImageFile(name)) return CompressionStep::store;
    if (size <= settings.imageCompressionThresholdKb * 1024) return CompressionStep::store;
    return settings.imageAutoCompress ? CompressionStep::compress : CompressionStep::ask;
}

bool ImageCompressionService::isImageFile(const QString& name) {
    const QString lower = name.toLower();
    for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".bmp", ".webp", ".tiff", ".tif"}) {
        if (lower.endsWith(QLatin1String(ext))) return true;
    }
    return false;
}
