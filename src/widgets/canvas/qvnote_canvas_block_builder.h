#pragma once
// Whiteboard blocks: paragraphs whose "qvBlockType" is "canvas", their text
// a zero-width space and the board in "canvasData". The builder puts the
// block's live view in the paragraph's place; its controller outlives a
// rebuild of the builders, so the board's state is kept while the note is
// edited.
#include "widgets/blocks/block_component_frame.h"
#include "widgets/blocks/live_block_view.h"
#include "widgets/canvas/canvas_block_controller.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace blocks {

struct CanvasBlockViewModel : docedit::ViewModel {
    Json canvasData;
    bool equals(const docedit::ViewModel& o) const override;
};

// What the editor gives the whiteboard blocks it shows.
struct CanvasBlockHost {
    QString noteId;
    std::function<CanvasBlockHooks(const QString& nodeId)> hooks;
};

class CanvasBlockComponent : public LiveBlockComponent {
public:
    explicit CanvasBlockComponent(CanvasBlockController* controller);
    ~CanvasBlockComponent() override;
    qreal layout(qreal width) override;
    QQuickItem* item() const override;
    Qt::CursorShape cursorAt(const QPointF&) const override { return Qt::ArrowCursor; }
    CanvasBlockController* controller() const { return controller_; }

private:
    QPointer<CanvasBlockController> controller_;
};

// Makes and keeps the blocks' controllers by node id.
class CanvasBlockControllers : public LiveBlockControllers<CanvasBlockController> {
public:
    std::unique_ptr<docedit::Component> component(const docedit::ComponentContext& ctx, const CanvasBlockViewModel& vm,
                                                  const BlockBuilderHost& host, const CanvasBlockHost& canvases);
};

class QVCanvasBlockBuilder : public HostedComponentBuilder {
public:
    QVCanvasBlockBuilder(BlockHostPtr host, std::shared_ptr<CanvasBlockHost> canvases,
                         std::shared_ptr<CanvasBlockControllers> views);
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

private:
    std::shared_ptr<CanvasBlockHost> canvases_;
    std::shared_ptr<CanvasBlockControllers> views_;
};

}  // namespace blocks
