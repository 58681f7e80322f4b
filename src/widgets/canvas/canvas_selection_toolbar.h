#pragma once
// The logic of the bar that floats over a whiteboard's selection: whether
// and where it shows, what its buttons say, the rows of its menus, and the
// board operation each choice runs on the first selected node (and so on
// the whole selection). It keeps no whiteboard state of its own.
#include "utils/timer_source.h"
#include "widgets/canvas/canvas_hover_tip.h"
#include "widgets/canvas/infinite_canvas_widget.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class CanvasSelectionToolbarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InfiniteCanvasWidget* canvas READ canvas WRITE setCanvas NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QRectF place READ place NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool anyCollapsed READ anyCollapsed NOTIFY changed)
    Q_PROPERTY(bool allPinned READ allPinned NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString shownTip READ shownTip NOTIFY tipChanged)

public:
    static constexpr int kTipDelayMs = 400;

    explicit CanvasSelectionToolbarController(QObject* parent = nullptr);
    void setTimers(std::shared_ptr<TimerSource> timers) { tip_.setTimers(std::move(timers)); }
    // A button's name shows once the pointer rested on it kTipDelayMs.
    Q_INVOKABLE void hoverTip(const QString& button, bool inside);
    QString shownTip() const { return tip_.shown(); }

    InfiniteCanvasWidget* canvas() const { return canvas_; }
    void setCanvas(InfiniteCanvasWidget* canvas);

    bool shown() const;
    // In the board's coordinates; empty while not shown.
    QRectF place() const;
    int count() const;
    bool expanded() const;
    bool anyCollapsed() const;
    bool allPinned() const;
    // Tooltips, in the interface language; those that flip (collapse, pin,
    // more) follow the selection.
    QVariantMap texts() const;

    // Menu rows as {value, label, icon, iconColor?, checked}.
    Q_INVOKABLE QVariantList colorEntries() const;
    Q_INVOKABLE QVariantList shapeEntries() const;
    Q_INVOKABLE QVariantList presetEntries() const;
    Q_INVOKABLE QVariantList borderEntries() const;
    Q_INVOKABLE QVariantList alignEntries() const;
    Q_INVOKABLE QVariantList distributeEntries() const;

    // Each runs its board operation; an unknown value runs nothing.
    Q_INVOKABLE void chooseColor(const QString& value);
    Q_INVOKABLE void chooseShape(const QString& value);
    Q_INVOKABLE void choosePreset(const QString& index);
    Q_INVOKABLE void chooseBorder(const QString& value);
    Q_INVOKABLE void align(const QString& mode);
    Q_INVOKABLE void distribute(const QString& mode);
    Q_INVOKABLE void copy();
    Q_INVOKABLE void duplicate();
    Q_INVOKABLE void remove();
    Q_INVOKABLE void toggleCollapse();
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void toggleExpanded();
    // The selection wrapped in a new group.
    Q_INVOKABLE void group();
    Q_INVOKABLE void tidy();
    // The badge picker under the button, at that global point.
    Q_INVOKABLE void pickEmojiBadge(QPointF globalPos);
    // A menu of the bar opened or closed: the board stays live under it and
    // takes the keyboard back after it.
    Q_INVOKABLE void menuOpened();
    Q_INVOKABLE void menuClosed();

signals:
    void changed();
    void tipChanged();

private:
    InfiniteCanvasWidgetState* state() const { return canvas_ ? canvas_->state() : nullptr; }
    // The node the styling acts on: the first selected one.
    QString first() const;

    QPointer<InfiniteCanvasWidget> canvas_;
    QMetaObject::Connection revision_;
    CanvasHoverTip tip_{[this] { emit tipChanged(); }};
};
