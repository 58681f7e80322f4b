#include "widgets/canvas/qvnote_canvas_block_builder.h"

#include "core/doc_codec/meta_values.h"
#include "core/doc_editor/nodes.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

namespace blocks {

bool CanvasBlockViewModel::equals(const docedit::ViewModel& o) const {
    auto c = dynamic_cast<const CanvasBlockViewModel*>(&o);
    return c && c->nodeId == nodeId && c->canvasData == canvasData;
}

CanvasBlockComponent::CanvasBlockComponent(CanvasBlockController* controller) : controller_(controller) {
    if (controller_) controller_->adopt();
}

CanvasBlockComponent::~CanvasBlockComponent() {
    if (controller_) controller_->release();
}

QQuickItem* CanvasBlockComponent::item() const { return controller_ ? controller_->item() : nullptr; }

qreal CanvasBlockComponent::layout(qreal width) {
    width_ = width;
    QQuickItem* it = item();
    if (!it) return height_ = (controller_ ? controller_->frameHeight() : CanvasBlockController::kDefaultHeight) + 32;
    it->setWidth(width);
    height_ = std::max<qreal>(1, it->implicitHeight());
    return height_;
}

QRectF CanvasBlockComponent::rectForPosition(const docedit::NodePosition& p) const {
    const bool after = p.isText() ? p.offset > 0 : p == docedit::NodePosition::downstream();
    return QRectF(after ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition CanvasBlockComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(width_ <= 0 || p.x() < width_ / 2 ? 0 : 1);
}

QList<QRectF> CanvasBlockComponent::selectionRects(const docedit::NodePosition& from,
                                                   const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition CanvasBlockComponent::positionEntering(qreal, bool fromAbove) const {
    return docedit::NodePosition::text(fromAbove ? 0 : 1);
}

CanvasBlockControllers::~CanvasBlockControllers() {
    for (const QPointer<CanvasBlockController>& c : std::as_const(controllers_)) delete c.data();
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
    CanvasBlockController* controller = controllers_.value(vm.nodeId).data();
    if (controller && !controller->disposed()) {
        controller->update(inputs);
        return std::make_unique<CanvasBlockComponent>(controller);
    }
    for (auto it = controllers_.begin(); it != controllers_.end();) it = it->isNull() ? controllers_.erase(it) : std::next(it);
    CanvasBlockHooks hooks = canvases.hooks ? canvases.hooks(vm.nodeId) : CanvasBlockHooks{};
    if (!hooks.secondaryClick) hooks.secondaryClick = host.blockHandledSecondaryClick;
    controller = new CanvasBlockController(inputs, std::move(hooks));
    controllers_.insert(vm.nodeId, controller);
    QQmlEngine* engine = ctx.qmlEngine();
    QPointer<docedit::DocumentEditorItem> view = ctx.view;
    QPointer<CanvasBlockController> guard(controller);
    const QString id = vm.nodeId;
    auto attach = [guard, engine, view, id] {
        if (!guard || guard->disposed()) return;
        guard->start();
        guard->setItem(createControllerItem(engine, QStringLiteral("qrc:/qt/qml/Tessik/widgets/canvas/CanvasBlock.qml"), guard,
                                            "[CanvasBlock]"));
        if (!view) return;
        QObject::connect(guard, &CanvasBlockController::heightChanged, view, [view, id] {
            if (view) view->remeasureComponent(id);
        });
        remeasureOnImplicitHeight(guard->item(), guard, view, id);
        if (view->editor()) {
            // A caret put elsewhere in the note ends the board's editing.
            QObject::connect(&view->editor()->composer(), &docedit::DocumentComposer::selectionChanged, guard,
                             [guard, view, id] {
                                 if (!guard || !view || !view->editor()) return;
                                 const auto& sel = view->editor()->composer().selection();
                                 if (sel && sel->base.nodeId != id && sel->extent.nodeId != id) guard->tapOutside();
                             });
        }
    };
    attachOnViewThread(controller, ctx.view, id, std::move(attach));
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
