#pragma once
// The note's decorations as the layer over the page and the print take them:
// whether the note's style shows them, and what the layer is given.
#include "widgets/decorations/decoration_layer.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QtCore/QMetaObject>

class EditorPaneDecorations : public EditorPanePart, public DecorationLayerHost {
    Q_OBJECT

public:
    explicit EditorPaneDecorations(EditorPaneContext& pane);

    // The note's style shows decorations (true unless it says otherwise).
    bool showsDecorations() const override;
    DecorationLayerInputs decorationLayerInputs() const override;
    std::optional<DecorationAnchorResolver> decorationAnchorResolver() const override;
    QQuickItem* decorationViewport() const override;
    void editorBuilt() override;
    void disposing() override;

signals:
    // The list, the paper or the editor's viewport changed.
    void decorationLayerChanged();

private:
    QMetaObject::Connection viewport_;
    // The pane is going: the layer must not read it any more.
    bool disposed_ = false;
};
