#pragma once
// Diagram blocks: paragraphs whose "blockType" is the "diagram" marker, their
// text the Mermaid source. The builder records each block's settings and
// puts the live diagram surface in the paragraph's place; the surface's
// controller outlives a rebuild of the builders, so its state and renders
// are kept while the note is edited.
#include "core/diagram/diagram_block.h"
#include "widgets/blocks/block_component_frame.h"
#include "widgets/blocks/live_block_view.h"
#include "widgets/diagram/diagram_surface_controller.h"
#include "widgets/diagram/diagram_view_hooks.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace blocks {

struct DiagramViewModel : docedit::ViewModel {
    diagram_block::Settings settings;
    bool equals(const docedit::ViewModel& o) const override;
};

// What the editor gives the diagram blocks it shows.
struct DiagramBlockHost {
    QString defaultTheme = QStringLiteral("modern");
    std::function<DiagramViewHooks(const QString& nodeId)> hooks;
};

// A live surface over the block's place; the caret stands before or after it.
class DiagramSurfaceComponent : public LiveBlockComponent {
public:
    DiagramSurfaceComponent(DiagramSurfaceController* controller, int textLength);
    ~DiagramSurfaceComponent() override;
    qreal layout(qreal width) override;
    QQuickItem* item() const override;
    DiagramSurfaceController* controller() const { return controller_; }

private:
    QPointer<DiagramSurfaceController> controller_;
};

// Makes and keeps the surfaces' controllers by node id.
class DiagramViewControllers : public LiveBlockControllers<DiagramSurfaceController> {
public:
    std::unique_ptr<docedit::Component> component(const docedit::ComponentContext& ctx, const DiagramViewModel& vm,
                                                  const BlockBuilderHost& host, const DiagramBlockHost& diagrams);
};

class QVDiagramComponentBuilder : public HostedComponentBuilder {
public:
    QVDiagramComponentBuilder(BlockHostPtr host, std::shared_ptr<DiagramBlockHost> diagrams,
                              std::shared_ptr<DiagramViewControllers> views);
    docedit::ViewModelPtr createViewModel(const docedit::Document& doc, int index,
                                          const docedit::NodePtr& node) const override;
    std::unique_ptr<docedit::Component> createComponent(const docedit::ComponentContext& ctx,
                                                        const docedit::ViewModel& vm) const override;

private:
    std::shared_ptr<DiagramBlockHost> diagrams_;
    std::shared_ptr<DiagramViewControllers> views_;
};

// The surface's inputs from a block's recorded settings.
DiagramSurfaceController::Inputs diagramSurfaceInputs(const QString& nodeId, const diagram_block::Settings& s,
                                                      const BlockBuilderHost& host, const QString& defaultTheme);

}  // namespace blocks
