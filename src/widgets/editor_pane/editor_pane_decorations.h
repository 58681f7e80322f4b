#pragma once
// The note's decorations as the layer over the page and the print take them:
// whether the note's style shows them, and what the layer is given.
#include "widgets/decorations/decoration_layer.h"
#include "widgets/editor_pane/editor_pane_part.h"

class EditorPaneDecorations : public EditorPanePart {
    Q_OBJECT

public:
    explicit EditorPaneDecorations(EditorPaneContext& pane);

    // The note's style shows decorations (true unless it says otherwise).
    bool showsDecorations() const;
    DecorationLayerInputs decorationLayerInputs() const;
};
