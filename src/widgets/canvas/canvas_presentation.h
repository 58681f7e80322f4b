#pragma once
// A whiteboard shown as slides: every group marked as a frame is one slide
// holding the frame and the nodes it lists, drawn read-only and fitted to
// the screen, paged by the arrows, the keys and the swipe of the view.
// Nothing of the board changes while it is presented.
#include "models/canvas/canvas_data.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <functional>
#include <memory>
#include <vector>

class InfiniteCanvasWidget;

// The frames of a board in the order they are presented: by z-index, then
// the higher one on the board first.
QList<CanvasNode> canvasPresentationFrames(const CanvasData& data);

// One slide: the frame, then the nodes it lists in board order, the edges
// between those only, the board's version and a plain viewport.
CanvasData canvasSlideDataForFrame(const CanvasData& data, const CanvasNode& frame);

class CanvasPresentationController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by a whiteboard block")
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(QString title READ title NOTIFY indexChanged)
    Q_PROPERTY(QString position READ position NOTIFY indexChanged)
    Q_PROPERTY(bool canPrev READ canPrev NOTIFY indexChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY indexChanged)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)

public:
    static constexpr double kFitPadding = 60;
    static constexpr double kMaxZoom = 4;

    struct Inputs {
        CanvasData data;
        QList<CanvasNode> frames;
        QString paperHex;
        QString fontFamily;
        InfiniteCanvasSettings::ResourceLoader loadResource;
    };
    CanvasPresentationController(Inputs inputs, std::function<void()> onExit, QObject* parent = nullptr);
    ~CanvasPresentationController() override;

    int count() const { return int(slides_.size()); }
    int index() const { return index_; }
    QString title() const;
    QString position() const;
    bool canPrev() const { return index_ > 0; }
    bool canNext() const { return index_ < count() - 1; }
    QColor paperColor() const;
    QColor inkColor() const;
    QVariantMap texts() const;
    const CanvasData& slide(int i) const { return *slides_.at(std::size_t(i)); }

    // The view's page `i` shows its slide on this board and fits it once laid out.
    Q_INVOKABLE void attachSlide(QQuickItem* board, int i);
    // The page view settled on page `i`.
    Q_INVOKABLE void setIndex(int i);
    // Asks the view to go one page on; the index follows when it arrives.
    Q_INVOKABLE void next();
    Q_INVOKABLE void prev();
    Q_INVOKABLE void exit();
    // A key pressed or repeated: true when the presentation takes it.
    Q_INVOKABLE bool key(int key);

Q_SIGNALS:
    void indexChanged();
    // The page view moves to page `i`, animated.
    void pageRequested(int i);

private:
    void fitSlide(InfiniteCanvasWidget* board);

    Inputs inputs_;
    std::function<void()> onExit_;
    std::vector<std::unique_ptr<CanvasData>> slides_;
    int index_ = 0;
    bool exited_ = false;
};
