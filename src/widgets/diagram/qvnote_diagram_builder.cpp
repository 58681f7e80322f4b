#include "widgets/diagram/qvnote_diagram_builder.h"

#include "core/doc_codec/codec_chars.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <algorithm>

namespace blocks {

namespace detail_qvnote_diagram_builder {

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
    : LiveBlockComponent(textLength), controller_(controller) {
    if (controller_) controller_->adopt();
}

DiagramSurfaceComponent::~DiagramSurfaceComponent() {
    if (controller_) controller_->release();
}

QQuickItem* DiagramSurfaceComponent::item() const { return controller_ ? controller_->item() : nullptr; }

qreal DiagramSurfaceComponent::layout(qreal width) {
    if (controller_) controller_->setAvailableWidth(width);
    // Until its item exists the surface takes a preview's room.
    return layoutItem(width, 80);
}

std::unique_ptr<docedit::Component> DiagramViewControllers::component(const docedit::ComponentContext& ctx,
                                                                      const DiagramViewModel& vm,
                                                                      const BlockBuilderHost& host,
                                                                      const DiagramBlockHost& diagrams) {
    const auto inputs = diagramSurfaceInputs(vm.nodeId, vm.settings, host, diagrams.defaultTheme);
    const int length = int(vm.settings.source.size());
    if (DiagramSurfaceController* controller = reusable(vm.nodeId)) {
        controller->update(inputs);
        return std::make_unique<DiagramSurfaceComponent>(controller, length);
    }
    DiagramViewHooks hooks = diagrams.hooks ? diagrams.hooks(vm.nodeId) : DiagramViewHooks{};
    if (!hooks.timers) hooks.timers = host.timers;
    if (!hooks.secondaryClick) hooks.secondaryClick = host.blockHandledSecondaryClick;
    auto* controller = new DiagramSurfaceController(inputs, std::move(hooks));
    add(vm.nodeId, controller);
    attachLiveBlockView<DiagramSurfaceController>(
        controller, ctx, vm.nodeId, QStringLiteral("qrc:/qt/qml/Tessik/widgets/diagram/DiagramSurface.qml"), "[Diagram]",
        [](DiagramSurfaceController& c, const LiveBlockSelection& s) {
            c.setSelected(s.inBlock);
            // A click in the text elsewhere puts the caret there: the block leaves its edit state.
            if (s.elsewhere && !s.initial) c.tapOutside();
        });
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
