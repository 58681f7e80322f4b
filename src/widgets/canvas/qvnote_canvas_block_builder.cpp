#include "widgets/canvas/qvnote_canvas_block_builder.h"

#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

namespace blocks {

bool CanvasBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto c = dynamic_cast<const CanvasBlockViewModel*>(&o);
    return c && c->nodeId == nodeId && c->canvasData == canvasData;
}

CanvasBlockComponent::CanvasBlockComponent(CanvasBlockController* controller)
    : LiveBlockComponent(1), controller_(controller) {
    if (controller_) controller_->adopt();
}

CanvasBlockComponent::~CanvasBlockComponent() {
    if (controller_) controller_->release();
}

QQuickItem* CanvasBlockComponent::item() const { return controller_ ? controller_->item() : nullptr; }

qreal CanvasBlockComponent::layout(qreal width) {
    // Until its item exists the block takes its board's room.
    return layoutItem(width, (controller_ ? controller_->frameHeight() : CanvasBlockController::kDefaultHeight) + 32);
}

std::unique_ptr<docedit::Component> CanvasBlockControllers::component(const docedit::ComponentContext& ctx,
                                                                      const CanvasBlockViewModel& vm,
                                                                      const BlockBuilderHost& host,
                                                                      const CanvasBlockHost& canvases) {
    CanvasBlockController::Inputs inputs;
    inputs.nodeId = vm.nodeId;
    inputs.noteId = canvases.noteId;
    inputs.canvasData = vm.canvasData;
    inputs.paperHex = host.paperColorHex;
    inputs.fontFamily = host.fontFamily;
    if (CanvasBlockController* controller = reusable(vm.nodeId)) {
        controller->update(inputs);
        return std::make_unique<CanvasBlockComponent>(controller);
    }
    CanvasBlockHooks hooks = canvases.hooks ? canvases.hooks(vm.nodeId) : CanvasBlockHooks{};
    if (!hooks.secondaryClick) hooks.secondaryClick = host.blockHandledSecondaryClick;
    auto* controller = new CanvasBlockController(inputs, std::move(hooks));
    add(vm.nodeId, controller);
    attachLiveBlockView<CanvasBlockController>(
        controller, ctx, vm.nodeId, QStringLiteral("qrc:/qt/qml/Tessik/widgets/canvas/CanvasBlock.qml"), "[CanvasBlock]",
        // A caret put elsewhere in the note ends the board's editing.
        [](CanvasBlockController& c, const LiveBlockSelection& s) {
            if (s.elsewhere && !s.initial) c.tapOutside();
        });
    return std::make_unique<CanvasBlockComponent>(controller);
}

QVCanvasBlockBuilder::QVCanvasBlockBuilder(BlockHostPtr host, std::shared_ptr<CanvasBlockHost> canvases,
                                           std::shared_ptr<CanvasBlockControllers> views)
    : HostedComponentBuilder(std::move(host)), canvases_(std::move(canvases)), views_(std::move(views)) {
    if (!canvases_) canvases_ = std::make_shared<CanvasBlockHost>();
    if (!views_) views_ = std::make_shared<CanvasBlockControllers>();
}

docedit::ViewModelPtr QVCanvasBlockBuilder::createViewModel(const docedit::Document&, int,
                                                            const docedit::NodePtr& node) const {
    if (!docedit::nodeAs<docedit::ParagraphNode>(node)) return nullptr;
    if (node->meta(QStringLiteral("qvBlockType")).toString() != u"canvas") return nullptr;
    auto vm = std::make_shared<CanvasBlockViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->canvasData = doc_codec::metaObject(node->meta(QStringLiteral("canvasData"))).value_or(Json());
    return vm;
}

std::unique_ptr<docedit::Component> QVCanvasBlockBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                          const docedit::ViewModel& vm) const {
    auto c = dynamic_cast<const CanvasBlockViewModel*>(&vm);
    if (!c) return nullptr;
    return views_->component(ctx, *c, *host_, *canvases_);
}

}  // namespace blocks
