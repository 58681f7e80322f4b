#include "widgets/dialogs/image_compression_dialog.h"

#include "core/app_settings/app_settings.h"

#include <QtCore/QPointer>

#include <cmath>

ImageCompressionDialogState::ImageCompressionDialogState(QByteArray bytes, QString fileName, int quality, QObject* parent)
    : DialogController(DialogTheme::current(), parent),
      bytes_(std::move(bytes)),
      fileName_(std::move(fileName)),
      quality_(quality) {
    compressor_ = [](QByteArray in, int maxSide, int q) { return ImageCompressionService::instance().compress(std::move(in), maxSide, q); };
    const auto text = [this](const char* key, const char* en, const char* zh) {
        texts_[QString::fromLatin1(key)] = dialogText(en, zh);
    };
    text("title", "Compress Image?", "压缩图片？");
    text("original", "Original", "原始大小");
    text("compressed", "Compressed", "压缩后");
    text("quality", "Quality", "质量");
    text("smaller", "Smaller file", "更小文件");
    text("better", "Better quality", "更好画质");
    text("remember", "Remember my choice", "记住我的选择");
    text("keep", "Keep Original", "保持原图");
    text("compress", "Compress", "压缩");
}

QString ImageCompressionDialogState::formatSize(qint64 n) {
    if (n < 1024) return QString::number(n) + QStringLiteral(" B");
    if (n < 1048576) return QString::number(double(n) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(n) / 1048576, 'f', 2) + QStringLiteral(" MB");
}

QString ImageCompressionDialogState::savingPercent(qint64 original, qint64 compressed) {
    if (original <= 0) return QStringLiteral("0");
    return QString::number(double(original - compressed) / double(original) * 100, 'f', 0);
}

void ImageCompressionDialogState::setQuality(int quality) {
    quality = std::clamp(quality, 10, 100);
    if (quality == quality_) return;
    quality_ = quality;
    Q_EMIT changed();
}

void ImageCompressionDialogState::setRemember(bool remember) {
    if (remember == remember_) return;
    remember_ = remember;
    Q_EMIT changed();
}

QString ImageCompressionDialogState::compressedText() const {
    return compressing() ? QStringLiteral("...") : formatSize(compressedSize());
}

QString ImageCompressionDialogState::badge() const {
    if (compressing()) return {};
    return QStringLiteral("-") + savingPercent(bytes_.size(), compressedSize()) + QStringLiteral("%");
}

void ImageCompressionDialogState::updatePreview() { auto running = updatePreviewAsync(); }

QCoro::Task<> ImageCompressionDialogState::updatePreviewAsync() {
    QPointer<ImageCompressionDialogState> self(this);
    const quint64 mine = ++generation_;
    ++running_;
    Q_EMIT changed();
    auto compressing = compressor_(bytes_, kMaxSide, quality_);
    CompressionResult done = co_await std::move(compressing);
    if (!self || !isOpen()) co_return;
    --running_;
    if (mine == generation_) preview_ = std::move(done);
    Q_EMIT changed();
}

void ImageCompressionDialogState::keepOriginal() {
    if (!isOpen()) return;
    result_ = ImageCompressionDialogResult{bytes_, remember_, false, quality_};
    finish();
}

void ImageCompressionDialogState::compress() {
    if (!isOpen() || compressing()) return;
    result_ = ImageCompressionDialogResult{preview_ ? preview_->bytes : bytes_, remember_, true, quality_};
    finish();
}

QCoro::Task<std::optional<ImageCompressionDialogResult>> showImageCompressionDialog(QQuickItem* context, int quality,
                                                                                      QString fileName, QByteArray bytes) {
    auto* dialog = new ImageCompressionDialogState(std::move(bytes), std::move(fileName), quality);
    dialog->updatePreview();
    DialogPresentation how;
    how.dismissOnOutsideTap = false;
    auto shown = runDialog<std::optional<ImageCompressionDialogResult>>(
        context, dialog, QStringLiteral("widgets/dialogs/ImageCompressionDialog.qml"), how, std::nullopt);
    std::optional<ImageCompressionDialogResult> result = co_await std::move(shown);
    co_return result;
}

attachment_import::BytesPreparer imageCompressionPreparer(std::function<QQuickItem*()> context,
                                                          std::function<AppSettings()> settings,
                                                          std::function<void(const AppSettings&)> apply) {
    return [context, settings, apply](QString name, QByteArray bytes) -> QCoro::Task<std::optional<QByteArray>> {
        const AppSettings s = settings();
        const int quality = int(std::clamp<qint64>(s.imageCompressionQuality, 10, 100));
        switch (compressionStepFor(s, name, bytes.size())) {
        case CompressionStep::store:
            co_return bytes;
        case CompressionStep::compress: {
            auto compressing = ImageCompressionService::instance().compress(std::move(bytes), ImageCompressionDialogState::kMaxSide, quality);
            const CompressionResult r = co_await std::move(compressing);
            co_return r.bytes;
        }
        case CompressionStep::ask:
            break;
        }
        // With no window to ask in, the picture is stored as it came.
        QQuickItem* over = context ? context() : nullptr;
        if (!over) co_return bytes;
        auto asking = showImageCompressionDialog(over, quality, name, std::move(bytes));
        const std::optional<ImageCompressionDialogResult> chosen = co_await std::move(asking);
        if (!chosen) co_return std::nullopt;
        if (chosen->remember && apply) apply(settings().rememberCompressionChoice(chosen->quality, chosen->compress));
        co_return chosen->bytes;
    };
}
