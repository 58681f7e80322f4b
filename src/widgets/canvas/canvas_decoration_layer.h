#pragma once
// The note page's decoration layer and toolbar over a whiteboard. The board
// keeps its decorations in its document and takes every press on them into
// its own gestures (select, move, the sticky note's double tap); the layer
// draws them where the board's view puts them, with the handles and the
// toolbar of the one selected, and its handles, toolbar and sticky-note
// editor call the board's decoration operations through this host.
//
// Threading: the UI thread.
#include "widgets/decorations/decoration_layer.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <optional>

class InfiniteCanvasWidget;
class InfiniteCanvasWidgetState;

class CanvasDecorationHost : public QObject, public DecorationLayerHost, public DecorationEditSink {
    Q_OBJECT
public:
    explicit CanvasDecorationHost(InfiniteCanvasWidget* view);

    // The board rebuilt: the layer lays out again, and shows the board's
    // selection and sticky-note editing.
    void sync();
    // The decoration as the layer places it: its anchor is the base box's
    // top left in view coordinates, centred on the scaled box.
    static Decoration toView(const Decoration& d, const InfiniteCanvasWidgetState& s);
    void pickColor(const QString& hex, int purpose);

    // ---- DecorationLayerHost ----
    bool showsDecorations() const override;
    DecorationLayerInputs decorationLayerInputs() const override;
    std::optional<DecorationAnchorResolver> decorationAnchorResolver() const override;
    QQuickItem* decorationViewport() const override;
    DecorationEditSink* decorationEdits() override;

    // ---- DecorationEditSink ----
    // Moves are the board's own gesture: the layer takes no press on a decoration.
    void onDragStart(const Decoration&) override {}
    void onDragUpdate(const Decoration&, QPointF) override {}
    void onDragEnd(const Decoration&) override {}
    void onTransformUpdate(const Decoration& d, const DecorationTransform& t) override;
    void onTransformEnd(const Decoration& d) override;
    void onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) override;
    void onDelete(const Decoration& d) override;
    void onPaste(const Decoration& d) override;
    void onAnchorModeToggle(const Decoration&, bool) override {}
    void onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) override;
    void onStickyNoteEditCancelled() override;
    // Escape on the layer lets the decoration go on the board too.
    void onSelectionChange(bool selected) override;
    bool onUndoKey(bool redo) override;

    void setLayer(DecorationLayerItem* layer) { layer_ = layer; }

Q_SIGNALS:
    void decorationLayerChanged();

private:
    InfiniteCanvasWidgetState* state() const;

    QPointer<InfiniteCanvasWidget> view_;
    QPointer<DecorationLayerItem> layer_;
    // The layer is being shown the board's state: what it reports back now is the board's own.
    bool syncing_ = false;
};

class CanvasDecorationLayerItem : public DecorationLayerItem {
    Q_OBJECT
public:
    CanvasDecorationLayerItem(QQuickItem* parent, CanvasDecorationHost* host);
    // Only the handles of the selection are the layer's; every other press
    // reaches the board beneath.
    bool contains(const QPointF& point) const override;
    // The board stores a picked colour itself (an empty one takes it away).
    Q_INVOKABLE void pickColor(const QString& hex, int purpose);

private:
    CanvasDecorationHost* host_;
};
