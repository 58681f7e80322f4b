#pragma once
// A slide's picture, read through the slides screen (which keeps what it has
// read) and drawn whole ("contain") or filling its box ("cover").
#include "ui/slides/slides_presentation_screen_state.h"

#include <QtCore/QPointer>
#include <QtCore/QHash>
#include <QtGui/QImage>
#include <QtQuick/QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// Pictures decoded beforehand by resource id, for a slide drawn off screen.
class SlideDecodedMedia : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit SlideDecodedMedia(QHash<QString, QImage> images, QObject* parent = nullptr)
        : QObject(parent), images_(std::move(images)) {}
    QImage image(const QString& id) const { return images_.value(id); }

private:
    QHash<QString, QImage> images_;
};

class SlideMediaImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(MediaImage)
    Q_PROPERTY(SlidesPresentationScreenState* screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString resourceId READ resourceId WRITE setResourceId NOTIFY resourceIdChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    // Pictures decoded beforehand (id → image): one found here is drawn at once.
    Q_PROPERTY(SlideDecodedMedia* decoded READ decoded WRITE setDecoded NOTIFY decodedChanged)
    // Corners the picture is clipped to (image + text rounds them by 12).
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // 0 loading, 1 shown, 2 unavailable.
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    Q_PROPERTY(QSize naturalSize READ naturalSize NOTIFY statusChanged)

public:
    explicit SlideMediaImage(QQuickItem* parent = nullptr);

    SlidesPresentationScreenState* screen() const { return screen_; }
    void setScreen(SlidesPresentationScreenState* screen);
    QString resourceId() const { return resourceId_; }
    void setResourceId(const QString& id);
    QString fit() const { return fit_; }
    void setFit(const QString& fit);
    SlideDecodedMedia* decoded() const { return decoded_; }
    void setDecoded(SlideDecodedMedia* decoded);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    int status() const { return status_; }
    QSize naturalSize() const { return image_.size(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void screenChanged();
    void resourceIdChanged();
    void fitChanged();
    void radiusChanged();
    void decodedChanged();
    void statusChanged();

private:
    void refresh();

    QPointer<SlidesPresentationScreenState> screen_;
    QMetaObject::Connection mediaConnection_;
    QString resourceId_;
    QString fit_ = QStringLiteral("contain");
    QPointer<SlideDecodedMedia> decoded_;
    qreal radius_ = 0;
    int status_ = 0;
    QImage image_;
};
