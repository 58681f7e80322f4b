#pragma once
// The rules of the image lightbox: pending quarter turns and straightening,
// what the toolbar offers, closing with unsaved turns, and storing an edited
// picture as a new resource of the note. Pixels are turned off the UI
// thread; a picture that cannot be turned or stored leaves the note as it
// was and says so.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <optional>

struct ImageEditHost {
    // The image node's metadata: a key set, or removed with no value.
    std::function<void(const QString& key, const std::optional<QVariant>& value)> onMetadataChanged;
    // Imports the file as a new resource and points the node at it; the new
    // address, or none when nothing was imported.
    std::function<QCoro::Task<std::optional<QString>>(QString path)> replaceImage;
    // The crop editor: the cropped bytes, or none when the user backed out.
    std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray bytes)> cropImage;
    // "cancel", "discard" or "save".
    std::function<QCoro::Task<QString>()> askDiscardRotation;
    std::function<void(const QString& message)> toast;
    std::function<void()> close;
    std::function<qint64()> nowMs;
};

class ImageLightboxState : public QObject {
    Q_OBJECT
public:
    ImageLightboxState(QByteArray bytes, ImageEditHost host, QObject* parent = nullptr);

    int quarterTurns() const { return quarterTurns_; }
    double fineAngle() const { return fineAngle_; }
    bool busy() const { return busy_; }
    bool dirty() const;
    bool canCrop() const { return !busy_ && !dirty(); }
    bool canSave() const { return !busy_ && dirty(); }
    // The turn the preview shows, in degrees.
    double previewDegrees() const { return quarterTurns_ * 90.0 + fineAngle_; }
    bool previewClipped() const;
    // Whole degrees and "°".
    QString angleText() const;

    void rotateLeft();
    void rotateRight();
    // The slider: kept within ±45; under 1 degree is straight.
    void setSliderAngle(double degrees);
    void resetAngle();

    // A tap beside the picture, Escape or the close button.
    QCoro::Task<> askToClose();
    QCoro::Task<> saveRotation();
    QCoro::Task<> crop();
    // Writes the bytes to a private temporary file, has the note import it,
    // and only then resets the width; false (and a toast) when nothing was
    // stored.
    QCoro::Task<bool> persistEditedImageBytes(QByteArray bytes, bool resetWidth);

    static QString editFileName(qint64 nowMs);

Q_SIGNALS:
    void changed();

private:
    void closeNow();
    QByteArray bytes_;
    ImageEditHost host_;
    int quarterTurns_ = 0;
    double fineAngle_ = 0;
    bool busy_ = false;
    bool closed_ = false;
};
