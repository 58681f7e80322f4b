#include "widgets/dialogs/image_crop_editor.h"

#include "utils/coro.h"

#include <QtCore/QPointer>

const QList<ImageCropEditor::Aspect>& ImageCropEditor::aspects() {
    static const QList<Aspect> list = {{QStringLiteral("—"), std::nullopt},
                                       {QStringLiteral("1:1"), 1.0},
                                       {QStringLiteral("4:3"), 4.0 / 3.0},
                                       {QStringLiteral("3:2"), 1.5},
                                       {QStringLiteral("16:9"), 16.0 / 9.0}};
    return list;
}

ImageCropEditor::ImageCropEditor(QByteArray imageBytes, QObject* parent)
    : DialogController(DialogTheme::current(), parent), bytes_(std::move(imageBytes)) {
    texts_[QStringLiteral("save")] = dialogText("Save", "保存");
    texts_[QStringLiteral("cancel")] = dialogText("Cancel", "取消");
    cutter_ = [](const QByteArray& bytes, QRect cut) {
        return images::cropImageBytes(bytes, cut.x(), cut.y(), cut.width(), cut.height());
    };
}

QStringList ImageCropEditor::chipTexts() const {
    QStringList out;
    for (const Aspect& a : aspects()) out << (a.ratio ? a.label : dialogText("Free", "自由"));
    return out;
}

std::optional<double> ImageCropEditor::normAspect() const {
    return images::normalisedAspect(aspects().value(aspectIndex_).ratio, imageWidth_, imageHeight_);
}

QRectF ImageCropEditor::fitted() const {
    if (!sizeKnown()) return {};
    return images::fitContainRect(QSizeF(imageWidth_, imageHeight_), area_);
}

QRectF ImageCropEditor::cropRect() const {
    const QRectF f = fitted();
    return QRectF(f.left() + crop_.left * f.width(), f.top() + crop_.top * f.height(), crop_.width() * f.width(),
                  crop_.height() * f.height());
}

QCoro::Task<> ImageCropEditor::loadSize() {
    QPointer<ImageCropEditor> self(this);
    const QByteArray bytes = bytes_;
    auto decoding = coro::inBackground([bytes] { return QImage::fromData(bytes); });
    QImage decoded = co_await std::move(decoding);
    // A picture that does not decode leaves the editor loading; Cancel still works.
    if (!self || !isOpen() || decoded.isNull()) co_return;
    image_ = decoded;
    imageWidth_ = decoded.width();
    imageHeight_ = decoded.height();
    Q_EMIT changed();
}

void ImageCropEditor::setAreaSize(double width, double height) {
    const QSizeF next(std::max(0.0, width), std::max(0.0, height));
    if (next == area_) return;
    area_ = next;
    Q_EMIT changed();
}

void ImageCropEditor::drag(const QString& handle, double dx, double dy) {
    static const QHash<QString, images::CropHandle> names = {
        {QStringLiteral("tl"), images::CropHandle::tl}, {QStringLiteral("tr"), images::CropHandle::tr},
        {QStringLiteral("bl"), images::CropHandle::bl}, {QStringLiteral("br"), images::CropHandle::br},
        {QStringLiteral("t"), images::CropHandle::t},   {QStringLiteral("b"), images::CropHandle::b},
        {QStringLiteral("l"), images::CropHandle::l},   {QStringLiteral("r"), images::CropHandle::r},
        {QStringLiteral("move"), images::CropHandle::move}};
    const QRectF f = fitted();
    if (busy_ || !names.contains(handle) || f.width() <= 0 || f.height() <= 0) return;
    const images::CropEdges next = images::dragCrop(crop_, names.value(handle), QPointF(dx / f.width(), dy / f.height()), normAspect());
    if (next == crop_) return;
    crop_ = next;
    failure_.clear();
    Q_EMIT changed();
}

void ImageCropEditor::chooseAspect(int index) {
    if (busy_ || index < 0 || index >= aspects().size()) return;
    aspectIndex_ = index;
    crop_ = images::applyCropAspect(crop_, normAspect());
    Q_EMIT changed();
}

void ImageCropEditor::confirm() { auto confirming = confirmAsync(); }

QCoro::Task<> ImageCropEditor::confirmAsync() {
    if (!sizeKnown() || busy_ || !isOpen()) co_return;
    const QRect px = images::cropNormToPixels(crop_, imageWidth_, imageHeight_);
    if (px == QRect(0, 0, imageWidth_, imageHeight_)) {
        result_.reset();
        finish();
        co_return;
    }
    QPointer<ImageCropEditor> self(this);
    busy_ = true;
    Q_EMIT changed();
    failure_.clear();
    Q_EMIT changed();
    const QByteArray bytes = bytes_;
    std::optional<QByteArray> cut;
    try {
        auto cutting = coro::inBackground([bytes, px, cutter = cutter_] { return cutter(bytes, px); });
        cut = co_await std::move(cutting);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[Crop] the worker failed:" << e.what();
    }
    if (!self || !isOpen()) co_return;
    if (!cut || cut->isEmpty()) {
        // Nothing is stored and the editor stays, so the user can try again or cancel.
        busy_ = false;
        failure_ = dialogText("Crop failed", "裁剪失败");
        Q_EMIT changed();
        co_return;
    }
    result_ = *cut;
    finish();
}

void ImageCropEditor::cancel() {
    if (!isOpen() || busy_) return;
    result_.reset();
    finish();
}

QCoro::Task<std::optional<QByteArray>> showImageCropEditor(QQuickItem* context, QByteArray imageBytes) {
    auto* editor = new ImageCropEditor(std::move(imageBytes));
    auto loading = editor->loadSize();
    DialogPresentation how;
    how.barrier = QColor(0, 0, 0);
    auto shown = runDialog<std::optional<QByteArray>>(context, editor, QStringLiteral("widgets/dialogs/ImageCropEditor.qml"),
                                                      how, std::nullopt);
    std::optional<QByteArray> result = co_await std::move(shown);
    co_return result;
}
