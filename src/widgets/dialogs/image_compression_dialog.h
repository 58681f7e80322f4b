#pragma once
// Asked before a large picture is stored: keep it as it is or store a
// smaller JPEG, with the sizes before and after, a quality slider whose
// release recompresses a preview off the UI thread, and a box to remember
// the choice.
#include "core/images/image_compression_service.h"
#include "services/file_service/attachment_import.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

class AppSettings;

struct ImageCompressionDialogResult {
    QByteArray bytes;  // what to store
    bool remember = false;
    bool compress = false;  // Compress, not Keep Original
    int quality = 80;
    bool operator==(const ImageCompressionDialogResult&) const = default;
};

class ImageCompressionDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showImageCompressionDialog")
    Q_PROPERTY(QString fileName READ fileName CONSTANT)
    Q_PROPERTY(int quality READ quality WRITE setQuality NOTIFY changed)
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY changed)
    Q_PROPERTY(bool compressing READ compressing NOTIFY changed)
    Q_PROPERTY(QString originalText READ originalText CONSTANT)
    Q_PROPERTY(QString compressedText READ compressedText NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    // Maximum side of the JPEG, in pixels.
    static constexpr int kMaxSide = 2048;
    using Compressor = std::function<QCoro::Task<CompressionResult>(QByteArray bytes, int maxSide, int quality)>;

    ImageCompressionDialogState(QByteArray bytes, QString fileName, int quality, QObject* parent = nullptr);

    // " B" below 1024, one decimal " KB" below 1 MiB, else two decimals " MB".
    static QString formatSize(qint64 bytes);
    // Whole percent saved; "0" for an empty original.
    static QString savingPercent(qint64 original, qint64 compressed);

    QString fileName() const { return fileName_; }
    int quality() const { return quality_; }
    // While the slider moves; the preview follows its release.
    void setQuality(int quality);
    bool remember() const { return remember_; }
    void setRemember(bool remember);
    bool compressing() const { return running_ > 0; }
    QString originalText() const { return formatSize(bytes_.size()); }
    qint64 compressedSize() const { return preview_ ? preview_->size : bytes_.size(); }
    QString compressedText() const;
    // "-80%", or empty while a preview runs.
    QString badge() const;
    QVariantMap texts() const { return texts_; }
    const std::optional<ImageCompressionDialogResult>& result() const { return result_; }
    void setCompressor(Compressor compressor) { compressor_ = std::move(compressor); }

    // Recompresses at the present quality; a preview that ends after a
    // newer one was asked for is dropped.
    Q_INVOKABLE void updatePreview();
    QCoro::Task<> updatePreviewAsync();
    Q_INVOKABLE void keepOriginal();
    Q_INVOKABLE void compress();

Q_SIGNALS:
    void changed();

private:
    QByteArray bytes_;
    QString fileName_;
    int quality_;
    bool remember_ = false;
    int running_ = 0;
    quint64 generation_ = 0;
    std::optional<CompressionResult> preview_;
    Compressor compressor_;
    QVariantMap texts_;
    std::optional<ImageCompressionDialogResult> result_;
};

// Modal; a tap outside does not close it. None only when it closes without
// a button (its window went away).
QCoro::Task<std::optional<ImageCompressionDialogResult>> showImageCompressionDialog(QQuickItem* context, int quality,
                                                                                      QString fileName, QByteArray bytes);

// The attachment import's step before storing a picture: by the settings,
// stored as it is, compressed without asking, or asked about; a remembered
// choice goes to `apply` as the whole changed settings.
attachment_import::BytesPreparer imageCompressionPreparer(std::function<QQuickItem*()> context,
                                                          std::function<AppSettings()> settings,
                                                          std::function<void(const AppSettings&)> apply);
