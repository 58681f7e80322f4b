#pragma once
// The lightbox over the window: the picture alone on a dark backdrop, zoom
// by the wheel, quarter turns, straightening with the crop it will get,
// and saving back into the note. The rules are ImageLightboxState's; this
// controller adds what the page draws (fitted sizes, zoom, texts).
#include "widgets/blocks/image_lightbox_state.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>

class ImageLightboxController : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by an image view")
    Q_PROPERTY(QImage image READ image CONSTANT)
    Q_PROPERTY(int quarterTurns READ quarterTurns NOTIFY stateChanged)
    Q_PROPERTY(double fineAngle READ fineAngle NOTIFY stateChanged)
    Q_PROPERTY(double previewDegrees READ previewDegrees NOTIFY stateChanged)
    Q_PROPERTY(bool previewClipped READ previewClipped NOTIFY stateChanged)
    Q_PROPERTY(QString angleText READ angleText NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool canCrop READ canCrop NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool cropAvailable READ cropAvailable CONSTANT)
    // A viewer of a read-only view turns the picture but has nowhere to save it.
    Q_PROPERTY(bool saveAvailable READ saveAvailable CONSTANT)
    Q_PROPERTY(bool canReset READ canReset NOTIFY stateChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY stateChanged)
    Q_PROPERTY(double panX READ panX NOTIFY stateChanged)
    Q_PROPERTY(double panY READ panY NOTIFY stateChanged)
    Q_PROPERTY(QRectF originRect READ originRect CONSTANT)
    Q_PROPERTY(double imageWidth READ imageWidth NOTIFY stateChanged)
    Q_PROPERTY(double imageHeight READ imageHeight NOTIFY stateChanged)
    Q_PROPERTY(double clipWidth READ clipWidth NOTIFY stateChanged)
    Q_PROPERTY(double clipHeight READ clipHeight NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
public:
    // `context` is the item the discard question is shown over.
    ImageLightboxController(QByteArray bytes, ImageEditHost host, QQuickItem* context, QObject* parent = nullptr);

    ImageLightboxState* state() const { return state_; }
    QImage image() const { return image_; }
    int quarterTurns() const { return state_->quarterTurns(); }
    double fineAngle() const { return state_->fineAngle(); }
    double previewDegrees() const { return state_->previewDegrees(); }
    bool previewClipped() const { return state_->previewClipped(); }
    QString angleText() const { return state_->angleText(); }
    bool busy() const { return state_->busy(); }
    bool canCrop() const { return state_->canCrop(); }
    bool canSave() const { return state_->canSave(); }
    bool cropAvailable() const { return cropAvailable_; }
    bool saveAvailable() const { return saveAvailable_; }
    bool canReset() const;
    double zoom() const { return zoom_; }
    // Where the zoomed area is moved to; it never leaves the stage.
    double panX() const { return pan_.x(); }
    double panY() const { return pan_.y(); }
    // The picture's box in the editor, in the window's coordinates: the
    // picture flies from there when the lightbox opens and back on close.
    // Empty when the lightbox was not opened from a shown picture.
    QRectF originRect() const { return originRect_; }
    void setOriginRect(const QRectF& r) { originRect_ = r; }
    // The range a pan may take along one side of `stage` at `zoom`.
    static std::pair<double, double> panRange(double stage, double zoom);
    // The picture fitted to the page so that its turned box fits too.
    double imageWidth() const { return fitted_.width(); }
    double imageHeight() const { return fitted_.height(); }
    // The straightened preview's cut, upright and centred on the picture.
    QSizeF clipSize() const;
    double clipWidth() const;
    double clipHeight() const;
    QVariantMap texts() const { return texts_; }

    // The largest size of `natural` whose box turned by `quarterTurns` fits `stage`.
    static QSizeF fitToStage(const QSizeF& natural, const QSizeF& stage, int quarterTurns);

    Q_INVOKABLE void setStageSize(double width, double height);
    Q_INVOKABLE void rotateLeft() { state_->rotateLeft(); }
    Q_INVOKABLE void rotateRight() { state_->rotateRight(); }
    Q_INVOKABLE void setSliderAngle(double degrees) { state_->setSliderAngle(degrees); }
    Q_INVOKABLE void resetAngle() { state_->resetAngle(); }
    Q_INVOKABLE void save();
    Q_INVOKABLE void crop();
    Q_INVOKABLE void requestClose();
    // A wheel step: scrolling up zooms in by 1.1, otherwise out by 0.9.
    Q_INVOKABLE void wheel(double deltaY);
    // A pinch: the zoom at its start times the gesture's scale, held to 0.1..5.
    Q_INVOKABLE void pinchTo(double startZoom, double scale);
    // A drag on the picture by screen pixels.
    Q_INVOKABLE void pan(double dx, double dy);
    void escapePressed() override { requestClose(); }
    void outsideTapped() override { requestClose(); }

    // Closes at once (the lightbox's rules decided to).
    void closeNow() { finish(); }

Q_SIGNALS:
    void stateChanged();

private:
    void refit();
    void clampPan();

    ImageLightboxState* state_ = nullptr;
    QImage image_;
    QPointer<QQuickItem> context_;
    bool cropAvailable_ = false;
    bool saveAvailable_ = false;
    double zoom_ = 1;
    QPointF pan_;
    QRectF originRect_;
    QSizeF stage_;
    QSizeF fitted_;
    QVariantMap texts_;
};
