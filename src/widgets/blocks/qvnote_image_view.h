#pragma once
// The image of an image node, as a live Qt Quick item: its controller loads
// the encrypted bytes (through the rules of EncryptedImageViewState), sizes
// the box, selects the node on a tap, resizes by the edge grip, opens the
// image's menu on a secondary click and the lightbox on a double tap.
#include "core/editor/editor_menus.h"
#include "utils/timer_source.h"
#include "widgets/blocks/block_component_frame.h"
#include "widgets/blocks/encrypted_image_view_state.h"
#include "widgets/blocks/image_view_hooks.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <optional>

// At global scope, as QML types are.
class EncryptedImageViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the image builder")
    Q_PROPERTY(QString display READ display NOTIFY changed)
    Q_PROPERTY(QString messageText READ messageText NOTIFY changed)
    Q_PROPERTY(QColor messageColor READ messageColor NOTIFY changed)
    Q_PROPERTY(QImage image READ image NOTIFY changed)
    Q_PROPERTY(double boxWidth READ boxWidth NOTIFY boxChanged)
    Q_PROPERTY(double boxHeight READ boxHeight NOTIFY boxChanged)
    Q_PROPERTY(double placeholderWidth READ placeholderWidth NOTIFY changed)
    Q_PROPERTY(QString align READ align NOTIFY changed)
    Q_PROPERTY(bool selected READ selected NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY pointerChanged)
    Q_PROPERTY(bool resizing READ resizing NOTIFY changed)
    Q_PROPERTY(bool handleVisible READ handleVisible NOTIFY pointerChanged)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY changed)
    Q_PROPERTY(QColor placeholderColor READ placeholderColor NOTIFY changed)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY boxChanged)
public:
    struct Inputs {
        QString nodeId;
        QString url;
        std::optional<double> width;
        QString align = QStringLiteral("left");
        QString paperHex;
        QString inkHex;
        bool operator==(const Inputs&) const = default;
    };

    EncryptedImageViewController(Inputs inputs, ImageViewHooks hooks, QObject* parent = nullptr);
    ~EncryptedImageViewController() override;

    // Starts the first load; on the view's thread.
    void start();
    // New inputs; a new address starts a new load.
    void update(const Inputs& inputs);
    const Inputs& inputs() const { return inputs_; }
    EncryptedImageViewState* state() const { return state_; }

    QString display() const;
    QString messageText() const;
    QColor messageColor() const;
    QImage image() const { return image_; }
    // The box the picture fills; a height of -1 follows the picture.
    double boxWidth() const;
    double boxHeight() const;
    double placeholderWidth() const { return inputs_.width.value_or(200); }
    QString align() const;
    bool selected() const { return selected_; }
    void setSelected(bool on);
    bool hovered() const { return hovered_; }
    void setHovered(bool on);
    bool resizing() const { return liveWidth().has_value(); }
    std::optional<double> liveWidth() const { return state_ ? state_->liveWidth() : std::nullopt; }
    bool handleVisible() const { return hovered_ || resizing(); }
    QColor inkColor() const;
    QColor paperColor() const;
    QColor placeholderColor() const;
    double availableWidth() const { return availableWidth_; }
    void setAvailableWidth(double w);

    // Pointer input from the view, global positions.
    Q_INVOKABLE void tap();
    Q_INVOKABLE void doubleTap();
    Q_INVOKABLE void secondaryPress(QPointF globalPos);
    Q_INVOKABLE void pointerReleased();
    Q_INVOKABLE void resizePress(double globalX, double renderedWidth, int button);
    Q_INVOKABLE void resizeMove(double globalX);
    Q_INVOKABLE void resizeRelease();

    void showContextMenu(QPointF globalPos);
    // Runs a row of the menu; the view must still be shown.
    QCoro::Task<> runMenuChoice(QString id);
    // Opens the lightbox over the window; false without bytes.
    bool showLightbox();

    void setItem(QQuickItem* item);
    QQuickItem* item() const { return item_; }
    void adopt() { ++users_; }
    void release();
    bool disposed() const { return disposed_; }

Q_SIGNALS:
    void changed();
    // The picture's box, and the pointer over it with the grip it shows:
    // apart from `changed`, since the display that `changed` drives shows
    // the picture, whose layout (a scroll bar coming) and hover (the pointer
    // already over it) change these while the display is still being set.
    void boxChanged();
    void pointerChanged();
    // The item's height may have changed.
    void heightChanged();

private:
    void stateChanged();
    QCoro::Task<bool> askDelete();

    Inputs inputs_;
    ImageViewHooks hooks_;
    EncryptedImageViewState* state_ = nullptr;
    QImage image_;
    QByteArray decodedFrom_;
    bool selected_ = false;
    bool hovered_ = false;
    double availableWidth_ = 0;
    std::optional<QPointF> pendingMenu_;
    std::unique_ptr<TimerSource::Handle> menuFrame_;
    QPointer<QQuickItem> item_;
    int users_ = 0;
    bool disposed_ = false;
};

namespace blocks {

// A live item over the image node's place; the editor selects it whole.
class EncryptedImageViewComponent : public docedit::Component {
public:
    explicit EncryptedImageViewComponent(EncryptedImageViewController* controller);
    ~EncryptedImageViewComponent() override;
    qreal layout(qreal width) override;
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition&) const override { return QRectF(0, 0, 0, 0); }
    // The left half (or no layout yet) is before the image, the rest after it.
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition&, const docedit::NodePosition&) const override;
    docedit::NodePosition positionEntering(qreal, bool fromAbove) const override;
    QQuickItem* item() const override;
    EncryptedImageViewController* controller() const { return controller_; }

private:
    QPointer<EncryptedImageViewController> controller_;
    qreal width_ = 0;
    qreal height_ = 0;
};

// Makes and keeps the controllers of image nodes: a controller outlives a
// change of view model, so a load under way is not started again.
class ImageViewControllers {
public:
    ImageViewControllers() = default;
    ImageViewControllers(const ImageViewControllers&) = delete;
    ImageViewControllers& operator=(const ImageViewControllers&) = delete;
    // The views go with the editor that showed them, not a turn later.
    ~ImageViewControllers();
    std::unique_ptr<docedit::Component> component(const docedit::ComponentContext& ctx,
                                                  const EncryptedImageViewController::Inputs& inputs,
                                                  const BlockBuilderHost& host);

private:
    QHash<QString, QPointer<EncryptedImageViewController>> controllers_;
};

}  // namespace blocks
