#include "widgets/blocks/image_lightbox_state.h"

#include "core/images/image_rotate_crop.h"
#include "core/secure_temp_manager/secure_temp_manager.h"
#include "utils/bilingual.h"
#include "utils/coro.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>

#include <cmath>

ImageLightboxState::ImageLightboxState(QByteArray bytes, ImageEditHost host, QObject* parent)
    : QObject(parent), bytes_(std::move(bytes)), host_(std::move(host)) {}

bool ImageLightboxState::dirty() const { return quarterTurns_ != 0 || std::abs(fineAngle_) > 0.01; }

bool ImageLightboxState::previewClipped() const { return std::abs(fineAngle_) >= 0.01; }

QString ImageLightboxState::angleText() const { return QString::number(std::lround(fineAngle_)) + QStringLiteral("°"); }

void ImageLightboxState::rotateLeft() {
    if (busy_) return;
    quarterTurns_ = (quarterTurns_ + 3) % 4;
    Q_EMIT changed();
}

void ImageLightboxState::rotateRight() {
    if (busy_) return;
    quarterTurns_ = (quarterTurns_ + 1) % 4;
    Q_EMIT changed();
}

void ImageLightboxState::setSliderAngle(double degrees) {
    const double v = std::clamp(degrees, -45.0, 45.0);
    fineAngle_ = std::abs(v) < 1 ? 0 : v;
    Q_EMIT changed();
}

void ImageLightboxState::resetAngle() {
    fineAngle_ = 0;
    Q_EMIT changed();
}

QString ImageLightboxState::editFileName(qint64 nowMs) {
    return QStringLiteral("imgedit_") + QString::number(nowMs) + QStringLiteral(".png");
}

void ImageLightboxState::closeNow() {
    if (closed_) return;
    closed_ = true;
    if (host_.close) host_.close();
}

QCoro::Task<> ImageLightboxState::askToClose() {
    if (!dirty()) {
        closeNow();
        co_return;
    }
    QPointer<ImageLightboxState> self(this);
    QString answer = QStringLiteral("cancel");
    if (host_.askDiscardRotation) {
        auto asking = host_.askDiscardRotation();
        answer = co_await std::move(asking);
    }
    if (!self) co_return;
    if (answer == QLatin1String("save")) {
        auto saving = saveRotation();
        co_await std::move(saving);
    } else if (answer == QLatin1String("discard")) {
        closeNow();
    }
}

QCoro::Task<> ImageLightboxState::saveRotation() {
    QPointer<ImageLightboxState> self(this);
    const double total = quarterTurns_ * 90.0 + fineAngle_;
    if (std::fmod(total, 360.0) == 0 || bytes_.isEmpty()) {
        closeNow();
        co_return;
    }
    busy_ = true;
    Q_EMIT changed();
    const bool resetWidth = std::abs(fineAngle_) > 0.01 || quarterTurns_ % 2 == 1;
    const QByteArray source = bytes_;
    auto turning = coro::inBackground([source, total] { return images::rotateAndAutoCropImageBytes(source, total); });
    const std::optional<QByteArray> turned = co_await std::move(turning);
    if (!self) co_return;
    if (!turned) {
        if (host_.toast)
            host_.toast(bilingual(QStringLiteral("This image could not be rotated"), QStringLiteral("无法旋转这张图片")));
    } else {
        auto storing = persistEditedImageBytes(*turned, resetWidth);
        co_await std::move(storing);
        if (!self) co_return;
    }
    busy_ = false;
    Q_EMIT changed();
    closeNow();
}

QCoro::Task<> ImageLightboxState::crop() {
    if (bytes_.isEmpty() || !host_.cropImage || !canCrop()) co_return;
    QPointer<ImageLightboxState> self(this);
    auto cropping = host_.cropImage(bytes_);
    const std::optional<QByteArray> cropped = co_await std::move(cropping);
    if (!self || !cropped) co_return;
    busy_ = true;
    Q_EMIT changed();
    if (cropped->isEmpty()) {
        if (host_.toast)
            host_.toast(bilingual(QStringLiteral("This image could not be cropped"), QStringLiteral("无法裁剪这张图片")));
    } else {
        auto storing = persistEditedImageBytes(*cropped, true);
        co_await std::move(storing);
        if (!self) co_return;
    }
    busy_ = false;
    Q_EMIT changed();
    closeNow();
}

QCoro::Task<bool> ImageLightboxState::persistEditedImageBytes(QByteArray bytes, bool resetWidth) {
    QPointer<ImageLightboxState> self(this);
    const qint64 now = host_.nowMs ? host_.nowMs() : QDateTime::currentMSecsSinceEpoch();
    std::optional<QString> url;
    QString path;
    try {
        // Decrypted pixels go only to a private folder of ours.
        auto writing = SecureTempManager::instance().writeTrackedFile(editFileName(now), bytes);
        path = co_await std::move(writing);
        if (host_.replaceImage) {
            auto replacing = host_.replaceImage(path);
            url = co_await std::move(replacing);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Lightbox] storing the edit failed:" << e.what();
    }
    if (!path.isEmpty()) {
        QFile::remove(path);
        QDir().rmdir(QFileInfo(path).absolutePath());
    }
    if (!self) co_return false;
    if (!url) {
        if (host_.toast)
            host_.toast(bilingual(QStringLiteral("The edited image could not be saved"),
                                  QStringLiteral("编辑后的图片未能保存")));
        co_return false;
    }
    // Only a stored edit shows at its natural size.
    if (resetWidth && host_.onMetadataChanged) host_.onMetadataChanged(QStringLiteral("width"), std::nullopt);
    co_return true;
}
