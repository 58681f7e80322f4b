#include "widgets/diagram/qvnote_diagram_builder.h"

#include "core/doc_codec/codec_chars.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <algorithm>

namespace blocks {

namespace detail_qvnote_diagram_builder {


// The document selection begins or ends in the block.
bool diagramSelected(docedit::DocumentEditorItem* view, const QString& nodeId) {
    if (!view || !view->editor()) return false;
    const auto& sel = view->editor()->composer().selection();
    return sel && (sel->base.nodeId == nodeId || sel->extent.nodeId == nodeId);
}

bool sameLayout(const std::optional<diagram_block::LayoutValues>& a, const std::optional<diagram_block::LayoutValues>& b) {
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

}  // namespace detail_qvnote_diagram_builder

bool DiagramViewModel::equals(const docedit::ViewModel& o) const {
    auto d = dynamic_cast<const DiagramViewModel*>(&o);
    if (!d || d->nodeId != nodeId) return false;
    const auto& a = settings;
    const auto& b = d->settings;
    return a.source == b.source && a.language == b.language && a.theme == b.theme && a.accentColor == b.accentColor &&
           detail_qvnote_diagram_builder::sameLayout(a.layout, b.layout) && a.displayWidth == b.displayWidth &&
           a.renderWidth == b.renderWidth && a.align == b.align;
}

DiagramSurfaceController::Inputs diagramSurfaceInputs(const QString& nodeId, const diagram_block::Settings& s,
                                                      const BlockBuilderHost& host, const QString& defaultTheme) {
    DiagramSurfaceController::Inputs in;
    in.nodeId = nodeId;
    in.code = s.source;
    in.language = s.language;
    in.paperHex = host.paperColorHex;
    in.inkHex = host.fontColorHex;
    in.displayWidth = s.displayWidth;
    in.renderWidth = s.renderWidth;
    in.themeId = s.theme.value_or(defaultTheme);
    in.accentColor = s.accentColor;
    in.layout = s.layout;
    in.align = s.align;
    return in;
}

DiagramSurfaceComponent::DiagramSurfaceComponent(DiagramSurfaceController* controller, int textLength)
    : controller_(controller), textLength_(std::max(1, textLength)) {
    if (controller_) controller_->adopt();
}

DiagramSurfaceComponent::~DiagramSurfaceComponent() {
    if (controller_) controller_->release();
}

QQuickItem* DiagramSurfaceComponent::item() const { return controller_ ? controller_->item() : nullptr; }

qreal DiagramSurfaceComponent::layout(qreal width) {
    width_ = width;
    if (controller_) controller_->setAvailableWidth(width);
    QQuickItem* it = item();
    // Until its item exists the surface takes a preview's room.
    if (!it) return height_ = 80;
    it->setWidth(width);
    height_ = std::max<qreal>(1, it->implicitHeight());
    return height_;
}

QRectF DiagramSurfaceComponent::rectForPosition(const docedit::NodePosition& p) const {
    const bool after = p.isText() ? p.offset > 0 : p == docedit::NodePosition::downstream();
    return QRectF(after ? width_ : 0, 0, 1, height_);
}

docedit::NodePosition DiagramSurfaceComponent::positionAt(const QPointF& p) const {
    return docedit::NodePosition::text(width_ <= 0 || p.x() < width_ / 2 ? 0 : textLength_);
}

QList<QRectF> DiagramSurfaceComponent::selectionRects(const docedit::NodePosition& from,
                                                      const docedit::NodePosition& to) const {
    if (from == to) return {};
    return {QRectF(0, 0, width_, height_)};
}

docedit::NodePosition DiagramSurfaceComponent::positionEntering(qreal, bool fromAbove) const {
    return docedit::NodePosition::text(fromAbove ? 0 : textLength_);
}

DiagramViewControllers::~DiagramViewControllers() {
    for (const QPointer<DiagramSurfaceController>& c : std::as_const(controllers_)) delete c.data();
}

std::unique_ptr<docedit::Component> DiagramViewControllers::component(const docedit::ComponentContext& ctx,
                                                                      const DiagramViewModel& vm,
                                                                      const BlockBuilderHost& host,
                                                                      const DiagramBlockHost& diagrams) {
    using namespace detail_qvnote_diagram_builder;
    const auto inputs = diagramSurfaceInputs(vm.nodeId, vm.settings, host, diagrams.defaultTheme);
    const int length = int(vm.settings.source.size());
    DiagramSurfaceController* controller = controllers_.value(vm.nodeId).data();
    if (controller && !controller->disposed()) {
        controller->update(inputs);
        return std::make_unique<DiagramSurfaceComponent>(controller, length);
    }
    for (auto it = controllers_.begin(); it != controllers_.end();) it = it->isNull() ? controllers_.erase(it) : std::next(it);
    DiagramViewHooks hooks = diagrams.hooks ? diagrams.hooks(vm.nodeId) : DiagramViewHooks{};
    if (!hooks.timers) hooks.timers = host.timers;
    if (!hooks.secondaryClick) hooks.secondaryClick = host.blockHandledSecondaryClick;
    controller = new DiagramSurfaceController(inputs, std::move(hooks));
    controllers_.insert(vm.nodeId, controller);
    QQmlEngine* engine = ctx.qmlEngine();
    QPointer<docedit::DocumentEditorItem> view = ctx.view;
    QPointer<DiagramSurfaceController> guard(controller);
    const QString id = vm.nodeId;
    auto attach = [guard, engine, view, id] {
        if (!guard || guard->disposed()) return;
        guard->start();
        guard->setItem(createControllerItem(engine, QStringLiteral("qrc:/qt/qml/Tessik/widgets/diagram/DiagramSurface.qml"), guard, "[Diagram]"));
        if (!view) return;
        QObject::connect(guard, &DiagramSurfaceController::heightChanged, view, [view, id] {
            if (view) view->remeasureComponent(id);
        });
        remeasureOnImplicitHeight(guard->item(), guard, view, id);
        if (view->editor()) {
            QObject::connect(&view->editor()->composer(), &docedit::DocumentComposer::selectionChanged, guard,
                             [guard, view, id] {
                                 if (!guard) return;
                                 guard->setSelected(diagramSelected(view, id));
                                 // A click in the text elsewhere puts the caret there: the block leaves its edit state.
                                 if (view && view->editor() && view->editor()->composer().selection() &&
                                     !diagramSelected(view, id)) {
                                     guard->tapOutside();
                                 }
                             });
        }
        guard->setSelected(diagramSelected(view, id));
    };
    attachOnViewThread(controller, ctx.view, id, std::move(attach));
    return std::make_unique<DiagramSurfaceComponent>(controller, length);
}

QVDiagramComponentBuilder::QVDiagramComponentBuilder(BlockHostPtr host, std::shared_ptr<DiagramBlockHost> diagrams,
                                                     std::shared_ptr<DiagramViewControllers> views)
    : HostedComponentBuilder(std::move(host)), diagrams_(std::move(diagrams)), views_(std::move(views)) {
    if (!diagrams_) diagrams_ = std::make_shared<DiagramBlockHost>();
    if (!views_) views_ = std::make_shared<DiagramViewControllers>();
}

docedit::ViewModelPtr QVDiagramComponentBuilder::createViewModel(const docedit::Document&, int,
                                                                 const docedit::NodePtr& node) const {
    if (!node) return nullptr;
    auto settings = diagram_block::readSettings(*node);
    if (!settings) return nullptr;
    auto vm = std::make_shared<DiagramViewModel>();
    vm->nodeId = node->id();
    vm->node = node;
    vm->settings = std::move(*settings);
    return vm;
}

std::unique_ptr<docedit::Component> QVDiagramComponentBuilder::createComponent(const docedit::ComponentContext& ctx,
                                                                               const docedit::ViewModel& vm) const {
    auto d = dynamic_cast<const DiagramViewModel*>(&vm);
    if (!d) return nullptr;
    return views_->component(ctx, *d, *host_, *diagrams_);
}

}  // namespace blocks
