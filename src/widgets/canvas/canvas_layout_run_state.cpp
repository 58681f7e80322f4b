// The whiteboard's whole-board layout runs and the named layouts.
#include "core/layout/canvas_layout_preset.h"
#include "widgets/canvas/canvas_auto_layout.h"
#include "widgets/canvas/infinite_canvas_widget_state.h"

void InfiniteCanvasWidgetState::autoLayout(const QString& key) { runAutoLayout(canvas_auto_layout::algorithmForKey(key)); }

bool InfiniteCanvasWidgetState::runAutoLayout(LayoutAlgorithm algorithm) {
    if (!editable()) return false;
    const canvas_auto_layout::Outcome laid =
        canvas_auto_layout::run(data(), algorithm, widget_.fontFamily.value_or(QString()), widget_.fontSize);
    if (!laid.applied) return false;
    const auto say = [this](const QString& message) {
        if (shown_ && widget_.onMessage) widget_.onMessage(message);
    };
    if (laid.warnManyNodes) say(canvas_auto_layout::manyNodesWarning());
    setState([] {});
    notifyCanvasChanged();
    FitOptions fit;
    fit.minReadableNodePx = 30;
    fitToView(fit);
    say(canvas_auto_layout::appliedMessage(laid.algorithm));
    return true;
}

void InfiniteCanvasWidgetState::applyLayoutPresetById(const QString& id) {
    const std::optional<CanvasLayoutPreset> preset = canvasLayoutPresetById(id);
    if (!preset || !editable()) return;
    // The style goes with the layout's one report, so one undo takes both back.
    const std::optional<QString> before = data().viewport.defaultEdgeStyle;
    setState([&] { data().viewport.defaultEdgeStyle = preset->edgeStyle; });
    if (!runAutoLayout(canvas_auto_layout::algorithmForKey(preset->layout)) && before != preset->edgeStyle)
        notifyCanvasChanged();
}
