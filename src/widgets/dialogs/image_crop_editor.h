#pragma once
// The crop editor: the picture fitted to the screen with a cut the user
// shapes by its handles, free or held to a ratio. Save cuts the pixels off
// the UI thread and closes with the PNG; a whole-picture cut or Cancel
// closes with nothing.
#include "core/images/image_crop.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantMap>
#include <QtGui/QImage>

#include <functional>
#include <optional>

class ImageCropEditor : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through showImageCropEditor")
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(bool sizeKnown READ sizeKnown NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(int aspectIndex READ aspectIndex NOTIFY changed)
    Q_PROPERTY(bool edgeHandles READ edgeHandles NOTIFY changed)
    Q_PROPERTY(QStringList chipTexts READ chipTexts CONSTANT)
    Q_PROPERTY(QRectF fitted READ fitted NOTIFY changed)
    Q_PROPERTY(QRectF cropRect READ cropRect NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // Why the last Save did not close the editor; empty otherwise.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
public:
    // Cuts the rectangle out of the encoded picture on the worker; none when it cannot.
    using Cutter = std::function<std::optional<QByteArray>(const QByteArray& bytes, QRect cut)>;

    struct Aspect {
        QString label;
        std::optional<double> ratio;
    };
    static const QList<Aspect>& aspects();

    explicit ImageCropEditor(QByteArray imageBytes, QObject* parent = nullptr);

    QImage image() const { return image_; }
    bool sizeKnown() const { return imageWidth_ > 0 && imageHeight_ > 0; }
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }
    bool busy() const { return busy_; }
    int aspectIndex() const { return aspectIndex_; }
    // Edge handles only for a free cut: a ratio moves corners.
    bool edgeHandles() const { return aspects().value(aspectIndex_).ratio == std::nullopt; }
    QStringList chipTexts() const;
    const images::CropEdges& crop() const { return crop_; }
    std::optional<double> normAspect() const;
    // The picture and the cut in the image area's coordinates.
    QRectF fitted() const;
    QRectF cropRect() const;
    QVariantMap texts() const { return texts_; }
    QString failure() const { return failure_; }
    void setCutter(Cutter cutter) { cutter_ = std::move(cutter); }
    // The cut PNG; none when backed out or the cut was the whole picture.
    const std::optional<QByteArray>& result() const { return result_; }

    // Decodes the picture off the UI thread; the cut can be shaped after.
    QCoro::Task<> loadSize();

    Q_INVOKABLE void setAreaSize(double width, double height);
    // A drag step of a handle ("tl", "tr", "bl", "br", "t", "b", "l", "r",
    // "move") by screen pixels.
    Q_INVOKABLE void drag(const QString& handle, double dx, double dy);
    Q_INVOKABLE void chooseAspect(int index);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }

    QCoro::Task<> confirmAsync();

Q_SIGNALS:
    void changed();

private:
    QByteArray bytes_;
    QImage image_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    bool busy_ = false;
    int aspectIndex_ = 0;
    images::CropEdges crop_;
    QSizeF area_;
    QVariantMap texts_;
    QString failure_;
    Cutter cutter_;
    std::optional<QByteArray> result_;
};

// Full screen over the window of `context`; the cut PNG, or none.
QCoro::Task<std::optional<QByteArray>> showImageCropEditor(QQuickItem* context, QByteArray imageBytes);
