#pragma once
// The logic of the rail of tools beside an edited whiteboard: what each
// button shows and whether it can be pressed, read from the board's state
// at every change, the rows of its menus from the shared tables, and the
// board operation each choice runs. It keeps no whiteboard state of its own.
#include "utils/timer_source.h"
#include "widgets/canvas/canvas_hover_tip.h"
#include "widgets/canvas/infinite_canvas_widget.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class CanvasSideToolbarController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(InfiniteCanvasWidget* canvas READ canvas WRITE setCanvas NOTIFY changed)
    Q_PROPERTY(bool showUndoRedo MEMBER showUndoRedo_ NOTIFY changed)
    Q_PROPERTY(bool canUndo MEMBER canUndo_ NOTIFY changed)
    Q_PROPERTY(bool canRedo MEMBER canRedo_ NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(int nodeCount READ nodeCount NOTIFY changed)
    Q_PROPERTY(int edgeCount READ edgeCount NOTIFY changed)
    Q_PROPERTY(bool snapToGrid READ snapToGrid NOTIFY changed)
    Q_PROPERTY(QString defaultEdgeStyle READ defaultEdgeStyle NOTIFY changed)
    Q_PROPERTY(bool alignEnabled READ alignEnabled NOTIFY changed)
    Q_PROPERTY(bool fitEnabled READ fitEnabled NOTIFY changed)
    Q_PROPERTY(QString countTip READ countTip NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
    // The button whose name shows beside it, or empty.
    Q_PROPERTY(QString shownTip READ shownTip NOTIFY tipChanged)

public:
    static constexpr int kTipDelayMs = 400;

    explicit CanvasSideToolbarController(QObject* parent = nullptr);
    void setTimers(std::shared_ptr<TimerSource> timers) { tip_.setTimers(std::move(timers)); }

    InfiniteCanvasWidget* canvas() const { return canvas_; }
    void setCanvas(InfiniteCanvasWidget* canvas);

    // Before the board's state exists: nothing selected, snap off, "bezier".
    int selectedCount() const;
    int nodeCount() const;
    int edgeCount() const;
    bool snapToGrid() const;
    QString defaultEdgeStyle() const;
    bool alignEnabled() const { return selectedCount() > 1; }
    bool fitEnabled() const { return nodeCount() > 0; }
    // "3 nodes · 1 edges": English in both languages.
    QString countTip() const;
    QVariantMap texts() const;

    // Menu rows as {value, label, icon, checked}. The add-node menu offers
    // the kinds this board can make (never a group).
    Q_INVOKABLE QVariantList addNodeEntries() const;
    Q_INVOKABLE QVariantList alignEntries() const;
    Q_INVOKABLE QVariantList edgeStyleEntries() const;

    // Each choice runs its board operation; an unknown key runs nothing.
    Q_INVOKABLE void addNode(const QString& kindKey);
    Q_INVOKABLE void align(const QString& modeKey);
    Q_INVOKABLE void chooseDefaultEdgeStyle(const QString& styleKey);
    Q_INVOKABLE void fitToView();
    // The sticker picker, then its choice placed in the middle of the board
    // and selected; closing the picker adds nothing.
    Q_INVOKABLE void addDecoration();
    using DecorationPicker = std::function<QCoro::Task<std::optional<Decoration>>(QQuickItem* context, QString paperHex)>;
    // Tests answer for the picker.
    void setDecorationPicker(DecorationPicker picker) { picker_ = std::move(picker); }
    Q_INVOKABLE void toggleSnap();
    // The pointer entered or left a button: its name shows after it rested
    // there kTipDelayMs, and goes as it leaves; one name at a time.
    Q_INVOKABLE void hoverTip(const QString& button, bool inside);
    QString shownTip() const { return tip_.shown(); }

    // A menu of the rail opened or closed; closed, the board takes the keyboard again.
    Q_INVOKABLE void menuOpened();
    Q_INVOKABLE void menuClosed();

signals:
    void changed();
    void tipChanged();

private:
    InfiniteCanvasWidgetState* state() const { return canvas_ ? canvas_->state() : nullptr; }

    QPointer<InfiniteCanvasWidget> canvas_;
    QMetaObject::Connection revision_;
    bool showUndoRedo_ = false;
    bool canUndo_ = false;
    bool canRedo_ = false;
    CanvasHoverTip tip_{[this] { emit tipChanged(); }};
    DecorationPicker picker_;
};
