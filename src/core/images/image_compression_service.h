#pragma once
// Large pictures made smaller before they are stored in the vault: decoded
// by their content, scaled so the longer side fits, written as JPEG, and
// kept only when that is shorter than what came in.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>

class AppSettings;

struct CompressionResult {
    QByteArray bytes;  // the new JPEG, or the input itself
    qsizetype size = 0;
    bool compressed = false;
};

// How a picture is treated on import by the compression settings.
enum class CompressionStep {
    store,     // as it is
    compress,  // without asking, at the settings' quality
    ask,       // the compression dialog decides
};
// Only image names larger than the threshold, while compression is on.
CompressionStep compressionStepFor(const AppSettings& settings, const QString& name, qint64 size);

class ImageCompressionService {
public:
    static ImageCompressionService& instance();

    // Never fails: bytes it cannot decode, scale or encode come back as
    // they are, and so do pictures with transparent pixels, which JPEG
    // cannot keep, and moving pictures, of which it would keep one frame.
    // The work runs on a worker thread.
    QCoro::Task<CompressionResult> compress(QByteArray bytes, int maxDimension, int quality) const;
    static CompressionResult compressNow(const QByteArray& bytes, int maxDimension, int quality);
    // Some pixel is not fully opaque.
    static bool usesTransparency(const QImage& image);
    // By the name's ending only.
    static bool isImageFile(const QString& name);
};
