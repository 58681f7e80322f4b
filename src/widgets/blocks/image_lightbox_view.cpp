#include "widgets/blocks/image_lightbox_view.h"

#include "core/images/image_rotate_crop.h"
#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>
#include <numbers>

ImageLightboxController::ImageLightboxController(QByteArray bytes, ImageEditHost host, QQuickItem* context,
                                                 QObject* parent)
    : DialogController(DialogTheme::current(), parent), context_(context) {
    cropAvailable_ = bool(host.cropImage);
    saveAvailable_ = bool(host.replaceImage);
    image_ = QImage::fromData(bytes);
    state_ = new ImageLightboxState(std::move(bytes), std::move(host), this);
    // A quarter turn changes which side must fit the page.
    connect(state_, &ImageLightboxState::changed, this, [this] {
        const QSizeF before = fitted_;
        refit();
        if (fitted_ == before) Q_EMIT stateChanged();
    });
    auto text = [](const char* en, const char* zh) { return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)); };
    texts_ = {{QStringLiteral("rotateLeft"), text("Rotate left", "向左旋转")},
              {QStringLiteral("rotateRight"), text("Rotate right", "向右旋转")},
              {QStringLiteral("crop"), text("Crop", "裁剪")},
              {QStringLiteral("save"), text("Save", "保存")},
              {QStringLiteral("close"), text("Close", "关闭")},
              {QStringLiteral("straighten"), text("Straighten", "摆正")},
              {QStringLiteral("reset"), text("Reset angle", "归零")}};
}

bool ImageLightboxController::canReset() const { return std::abs(state_->fineAngle()) >= 0.01; }

QSizeF ImageLightboxController::fitToStage(const QSizeF& natural, const QSizeF& stage, int quarterTurns) {
    if (natural.width() <= 0 || natural.height() <= 0 || stage.width() <= 0 || stage.height() <= 0) return {};
    const bool sideways = quarterTurns % 2 != 0;
    const double boxW = sideways ? natural.height() : natural.width();
    const double boxH = sideways ? natural.width() : natural.height();
    const double scale = std::min(stage.width() / boxW, stage.height() / boxH);
    return QSizeF(natural.width() * scale, natural.height() * scale);
}

QSizeF ImageLightboxController::clipSize() const {
    // The cut is upright on the page: it is taken from the picture as the
    // quarter turns show it.
    const bool sideways = state_->quarterTurns() % 2 != 0;
    const double w = sideways ? fitted_.height() : fitted_.width();
    const double h = sideways ? fitted_.width() : fitted_.height();
    const QSizeF cut = images::largestInscribedRect(w, h, state_->fineAngle() * std::numbers::pi / 180.0);
    return QSizeF(std::clamp(cut.width(), 0.0, w), std::clamp(cut.height(), 0.0, h));
}

double ImageLightboxController::clipWidth() const { return clipSize().width(); }

double ImageLightboxController::clipHeight() const { return clipSize().height(); }

void ImageLightboxController::setStageSize(double width, double height) {
    stage_ = QSizeF(width, height);
    refit();
    clampPan();
}

std::pair<double, double> ImageLightboxController::panRange(double stage, double zoom) {
    const double slack = stage - stage * zoom;
    return {std::min(0.0, slack), std::max(0.0, slack)};
}

void ImageLightboxController::clampPan() {
    const auto [x0, x1] = panRange(stage_.width(), zoom_);
    const auto [y0, y1] = panRange(stage_.height(), zoom_);
    const QPointF next(std::clamp(pan_.x(), x0, x1), std::clamp(pan_.y(), y0, y1));
    if (next == pan_) return;
    pan_ = next;
    Q_EMIT stateChanged();
}

void ImageLightboxController::pinchTo(double startZoom, double scale) {
    zoom_ = std::clamp(startZoom * scale, 0.1, 5.0);
    clampPan();
    Q_EMIT stateChanged();
}

void ImageLightboxController::pan(double dx, double dy) {
    pan_ += QPointF(dx, dy);
    clampPan();
    Q_EMIT stateChanged();
}

void ImageLightboxController::refit() {
    const QSizeF next = fitToStage(QSizeF(image_.size()), stage_, state_->quarterTurns());
    if (next == fitted_) return;
    fitted_ = next;
    Q_EMIT stateChanged();
}

void ImageLightboxController::save() {
    auto saving = state_->saveRotation();
}

void ImageLightboxController::crop() {
    auto cropping = state_->crop();
}

void ImageLightboxController::requestClose() {
    auto asking = state_->askToClose();
}

void ImageLightboxController::wheel(double deltaY) {
    zoom_ *= deltaY < 0 ? 1.1 : 0.9;
    clampPan();
    Q_EMIT stateChanged();
}
