#pragma once
// What the blocks share whose Qt Quick view stands in their paragraph's
// place (diagrams, whiteboards): the component over the view and where the
// caret stands around it, the table of their controllers (which outlive a
// rebuild of the builders, so a view keeps its state while the note is
// edited), the making of the view on the view's thread, the block menu and
// its Delete, and a controller's end once no view uses it.
#include "widgets/blocks/block_component_frame.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQuick/QQuickItem>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

namespace blocks {

// The view stands for the positions 0 to `end` of its paragraph: the caret
// before or after it, a selection over it covers it whole.
class LiveBlockComponent : public docedit::Component {
public:
    explicit LiveBlockComponent(int end) : end_(std::max(1, end)) {}
    qreal height() const override { return height_; }
    void paint(QPainter*, const docedit::PaintContext&) const override {}
    QRectF rectForPosition(const docedit::NodePosition& p) const override;
    docedit::NodePosition positionAt(const QPointF& p) const override;
    QList<QRectF> selectionRects(const docedit::NodePosition& from, const docedit::NodePosition& to) const override;
    docedit::NodePosition positionEntering(qreal, bool fromAbove) const override;

protected:
    // The item `width` wide at its own height; `fallback` high until it exists.
    qreal layoutItem(qreal width, qreal fallback);

    qreal width_ = 0;
    qreal height_ = 0;

private:
    int end_;
};

// Where the editor's selection stands for one block.
struct LiveBlockSelection {
    bool inBlock = false;
    // The selection is somewhere else in the note.
    bool elsewhere = false;
    // Read once as the view is made, before any change.
    bool initial = false;
};
LiveBlockSelection liveBlockSelection(docedit::DocumentEditorItem* view, const QString& nodeId, bool initial = false);

// The controllers of one kind of block by node id.
template <typename Controller>
class LiveBlockControllers {
public:
    LiveBlockControllers() = default;
    LiveBlockControllers(const LiveBlockControllers&) = delete;
    LiveBlockControllers& operator=(const LiveBlockControllers&) = delete;
    ~LiveBlockControllers() {
        for (const QPointer<Controller>& c : std::as_const(controllers_)) delete c.data();
    }
    Controller* controller(const QString& nodeId) const { return controllers_.value(nodeId).data(); }
    // The node's controller while it is still in use; else null, and the
    // table forgets the ones gone.
    Controller* reusable(const QString& nodeId) {
        Controller* c = controller(nodeId);
        if (c && !c->disposed()) return c;
        for (auto it = controllers_.begin(); it != controllers_.end();) it = it->isNull() ? controllers_.erase(it) : std::next(it);
        return nullptr;
    }
    void add(const QString& nodeId, Controller* c) { controllers_.insert(nodeId, c); }

private:
    QHash<QString, QPointer<Controller>> controllers_;
};

// Makes the controller's view on the view's thread: its start, its item from
// the QML file at `url`, the node measured again whenever the block's height
// changes, and `onSelection` as the view is made and after every change of
// the editor's selection.
template <typename Controller>
void attachLiveBlockView(Controller* controller, const docedit::ComponentContext& ctx, const QString& nodeId,
                         const QString& url, const char* logTag,
                         std::function<void(Controller&, const LiveBlockSelection&)> onSelection) {
    QQmlEngine* engine = ctx.qmlEngine();
    QPointer<docedit::DocumentEditorItem> view = ctx.view;
    QPointer<Controller> guard(controller);
    auto attach = [guard, engine, view, nodeId, url, logTag, onSelection = std::move(onSelection)] {
        if (!guard || guard->disposed()) return;
        guard->start();
        guard->setItem(createControllerItem(engine, url, guard, logTag));
        if (!view) return;
        QObject::connect(guard, &Controller::heightChanged, view, [view, nodeId] {
            if (view) view->remeasureComponent(nodeId);
        });
        remeasureOnImplicitHeight(guard->item(), guard, view, nodeId);
        if (!onSelection) return;
        if (view->editor()) {
            QObject::connect(&view->editor()->composer(), &docedit::DocumentComposer::selectionChanged, guard,
                             [guard, view, nodeId, onSelection] {
                                 if (guard) onSelection(*guard, liveBlockSelection(view, nodeId));
                             });
        }
        onSelection(*guard, liveBlockSelection(view, nodeId, true));
    };
    attachOnViewThread(controller, ctx.view, nodeId, std::move(attach));
}

// The controller owns the item that shows it.
inline void adoptLiveBlockItem(QObject* controller, QPointer<QQuickItem>& slot, QQuickItem* item) {
    slot = item;
    if (item) item->setParent(controller);
}

// A secondary press tells the editor, and keeps where the block menu is to
// open once the press ends.
template <typename Hooks>
void keepLiveBlockMenuPress(const Hooks& hooks, std::optional<QPointF>& pending, QPointF globalPos) {
    if (hooks.secondaryClick) hooks.secondaryClick();
    pending = globalPos;
}

// The block menu at `globalPos`; a choice runs on the controller unless it
// went away in between.
template <typename Controller, typename Hooks>
void showLiveBlockMenu(Controller* controller, const Hooks& hooks, QPointF globalPos) {
    if (!hooks.showMenu) return;
    QPointer<Controller> self(controller);
    hooks.showMenu(controller->contextMenuItems(), globalPos, [self](std::optional<QString> id) {
        if (!self || !id || self->disposed()) return;
        auto pending = self->runMenuChoice(*id);
    });
}

// One view fewer uses the controller (`users` counts them). A rebuild of
// every component lets go of a controller before it takes it again, so the
// last view's going is settled a turn later: `dispose` runs then unless a
// view took the controller back.
inline void releaseLiveBlockController(QObject* controller, int& users, std::function<void()> dispose) {
    if (--users > 0) return;
    QMetaObject::invokeMethod(
        controller,
        [&users, dispose = std::move(dispose)] {
            if (users > 0) return;
            dispose();
        },
        Qt::QueuedConnection);
}

// Whether the user said yes to deleting the block: `confirm` when given (tests),
// else the question in a dialog over `over`.
QCoro::Task<bool> confirmBlockDelete(std::function<QCoro::Task<bool>()> confirm, QQuickItem* over,
                                     ConfirmDialogOptions question);

}  // namespace blocks
