#pragma once
// A drawing's own stickers, tape, stamps, sticky notes and photo cards, shown
// and edited by the note page's decoration layer and toolbar: this is their
// host on a drawing. The block keeps them in its attributes with free
// anchors in canvas units (the top-left of the scaled box); the layer works
// in the view's coordinates at the drawing's zoom, so each goes through the
// view matrix both ways. Every change is reported to the editor at once; the
// steps of one drag or handle gesture after its first are reported live, so
// the editor keeps one undo entry for the whole gesture.
//
// Threading: the UI thread.
#include "core/ink/ink_canvas_surface.h"
#include "widgets/decorations/decoration_layer.h"

#include <QtCore/QObject>

// The page's layer over a drawing: the drawing's own chrome (rail, dock,
// status line, minimap) keeps its presses even under a decoration.
class InkDecorationLayerItem : public DecorationLayerItem {
public:
    InkDecorationLayerItem(QQuickItem* parent, std::function<bool(const QPointF&)> chromeAt)
        : DecorationLayerItem(parent), chromeAt_(std::move(chromeAt)) {}
    bool contains(const QPointF& point) const override {
        return !(chromeAt_ && chromeAt_(point)) && DecorationLayerItem::contains(point);
    }

private:
    std::function<bool(const QPointF&)> chromeAt_;
};

class InkCanvasDecorationHost : public QObject, public DecorationLayerHost, public DecorationEditSink {
    Q_OBJECT
public:
    InkCanvasDecorationHost(InkCanvasSurface& surface, QQuickItem* viewport);

    void setPage(const QString& paperColorHex, const QString& noteId);
    // The view or the list changed: the layer lays out again.
    void changed() { emit decorationLayerChanged(); }
    // A new decoration (from the sticker picker): an id when it has none,
    // centred on the block's canvas, reported. Returns its id.
    QString add(Decoration d, qint64 nowMicros);
    // The decoration as the layer places it, and back.
    Decoration toView(const Decoration& d) const;
    Decoration fromView(const Decoration& viewDecoration) const;
    // The box of a decoration in canvas units.
    static QRectF canvasBox(const Decoration& d);

    // ---- DecorationLayerHost ----
    bool showsDecorations() const override { return true; }
    DecorationLayerInputs decorationLayerInputs() const override;
    std::optional<DecorationAnchorResolver> decorationAnchorResolver() const override;
    QQuickItem* decorationViewport() const override { return viewport_; }
    DecorationEditSink* decorationEdits() override;

    // ---- DecorationEditSink ----
    void onDragStart(const Decoration& d) override;
    void onDragUpdate(const Decoration& d, QPointF delta) override;
    void onDragEnd(const Decoration& d) override;
    void onTransformUpdate(const Decoration& d, const DecorationTransform& t) override;
    void onTransformEnd(const Decoration& d) override;
    void onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) override;
    void onDelete(const Decoration& d) override;
    void onPaste(const Decoration& d) override;
    void onAnchorModeToggle(const Decoration&, bool) override {}
    void onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) override;

Q_SIGNALS:
    void decorationLayerChanged();

private:
    const QList<Decoration>& list() const { return s_.attrs().decorations; }
    qsizetype indexOf(const QString& id) const;
    void replace(const Decoration& next);
    // `live` inside a gesture after its first report.
    void report(const QList<Decoration>& next);

    InkCanvasSurface& s_;
    QQuickItem* viewport_;
    QString paperColorHex_;
    QString noteId_;
    // A drag or a handle gesture has reported its first step.
    bool gestureReported_ = false;
    bool inGesture_ = false;
};
