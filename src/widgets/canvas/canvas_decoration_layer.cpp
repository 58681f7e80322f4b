#include "widgets/canvas/canvas_decoration_layer.h"

#include "widgets/canvas/infinite_canvas_widget.h"
#include "widgets/decorations/decoration_handles.h"
#include "widgets/decorations/decoration_layer_interaction.h"
#include "widgets/decorations/decoration_visuals.h"

#include <QtCore/QScopedValueRollback>

#include <algorithm>

CanvasDecorationHost::CanvasDecorationHost(InfiniteCanvasWidget* view) : QObject(view), view_(view) {}

InfiniteCanvasWidgetState* CanvasDecorationHost::state() const { return view_ ? view_->state() : nullptr; }

Decoration CanvasDecorationHost::toView(const Decoration& d, const InfiniteCanvasWidgetState& s) {
    const QSizeF base = decorationBaseSizeForExport(d);
    const QSizeF scaled = base * (d.transform.scale * s.zoom());
    const QPointF at = s.canvasToScreen(QPointF(d.anchor.dx, d.anchor.dy)) - QPointF(base.width() / 2, base.height() / 2) +
                       QPointF(scaled.width() / 2, scaled.height() / 2);
    DecorationAnchor a;
    a.rel = AnchorRelation::free;
    a.dx = at.x();
    a.dy = at.y();
    return d.copyWith({.anchor = a});
}

bool CanvasDecorationHost::showsDecorations() const {
    const InfiniteCanvasWidgetState* s = state();
    return s && s->showsDecorationLayer();
}

DecorationLayerInputs CanvasDecorationHost::decorationLayerInputs() const {
    DecorationLayerInputs in;
    const InfiniteCanvasWidgetState* s = state();
    if (!s) return in;
    for (const CanvasDecorationPlacement& item : s->buildDecorationLayer().items) in.decorations << toView(item.decoration, *s);
    in.paperColorHex = s->widget().paperColorHex.value_or(QStringLiteral("#FFFFFF"));
    in.scale = s->zoom();
    in.noteId = s->widget().noteId;
    return in;
}

std::optional<DecorationAnchorResolver> CanvasDecorationHost::decorationAnchorResolver() const {
    // Free anchors only: no block to find or measure.
    return DecorationAnchorResolver({}, {}, [] { return 0.0; });
}

QQuickItem* CanvasDecorationHost::decorationViewport() const { return view_; }

DecorationEditSink* CanvasDecorationHost::decorationEdits() {
    const InfiniteCanvasWidgetState* s = state();
    return s && s->decorationsEditable() ? this : nullptr;
}

void CanvasDecorationHost::sync() {
    const QScopedValueRollback<bool> guard(syncing_, true);
    emit decorationLayerChanged();
    InfiniteCanvasWidgetState* s = state();
    if (!s || !layer_) return;
    DecorationLayerInteraction& in = layer_->interaction();
    const std::optional<QString>& editing = s->editingStickyNoteId();
    if (editing) {
        if (in.editingId() != editing) {
            in.select(*editing);
            layer_->editSelected();
        }
        return;
    }
    if (in.editingId()) return;
    const CanvasDecorationLayerBuild build = s->buildDecorationLayer();
    in.select(build.toolbarId);
}

void CanvasDecorationHost::onTransformUpdate(const Decoration& d, const DecorationTransform& t) {
    InfiniteCanvasWidgetState* s = state();
    const Decoration* stored = s ? s->decorationById(d.id) : nullptr;
    if (!stored) return;
    s->holdDecorationReports(true);
    s->updateDecoration(stored->copyWith({.transform = stored->transform.copyWith({.scale = t.scale, .rotation = t.rotation, .opacity = t.opacity})}));
}

void CanvasDecorationHost::onTransformEnd(const Decoration&) {
    if (InfiniteCanvasWidgetState* s = state()) s->holdDecorationReports(false);
}

void CanvasDecorationHost::onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) {
    InfiniteCanvasWidgetState* s = state();
    const Decoration* stored = s ? s->decorationById(d.id) : nullptr;
    if (!stored) return;
    if (s->editingStickyNoteId() == d.id) {
        const auto it = extras.is_object() ? extras.find("text") : extras.end();
        const QString text = it != extras.end() && it->is_string() ? json::toQ(it->get<std::string>()) : QString();
        s->commitStickyNoteEdit(*stored, text);
        return;
    }
    Decoration next = !extras.is_object() || extras.empty() ? stored->copyWith({.clearExtras = true})
                                                            : stored->copyWith({.extras = extras});
    if (t) next = next.copyWith({.transform = next.transform.copyWith({.scale = t->scale, .rotation = t->rotation, .opacity = t->opacity})});
    s->updateDecoration(next);
}

void CanvasDecorationHost::pickColor(const QString& hex, int purpose) {
    InfiniteCanvasWidgetState* s = state();
    if (!s || !layer_) return;
    const std::optional<QString> id = layer_->interaction().selectedId();
    const Decoration* stored = id ? s->decorationById(*id) : nullptr;
    if (!stored) return;
    s->onCanvasDecoColorPicked(*stored, hex, DecorationColorPurpose(std::clamp(purpose, 0, 2)));
}

void CanvasDecorationHost::onDelete(const Decoration& d) {
    if (InfiniteCanvasWidgetState* s = state()) s->deleteDecoration(d.id);
}

void CanvasDecorationHost::onPaste(const Decoration& d) {
    // A pasted one lands in the middle of the view under a new id.
    if (InfiniteCanvasWidgetState* s = state()) s->addCanvasDecoration(d.copyWith({.id = QString()}));
}

void CanvasDecorationHost::onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) {
    if (InfiniteCanvasWidgetState* s = state()) s->changeDecorationLayer(d.id, op);
}

void CanvasDecorationHost::onSelectionChange(bool selected) {
    InfiniteCanvasWidgetState* s = state();
    if (syncing_ || selected || !s || !layer_ || layer_->interaction().editingId()) return;
    if (!s->selectedDecorationIds().isEmpty()) s->clearSelection();
}

void CanvasDecorationHost::onStickyNoteEditCancelled() {
    if (InfiniteCanvasWidgetState* s = state()) s->cancelStickyNoteEdit();
}

bool CanvasDecorationHost::onUndoKey(bool redo) {
    InfiniteCanvasWidgetState* s = state();
    if (!s) return false;
    const auto& undo = redo ? s->widget().onRedo : s->widget().onUndo;
    if (!undo) return false;
    undo();
    return true;
}

CanvasDecorationLayerItem::CanvasDecorationLayerItem(QQuickItem* parent, CanvasDecorationHost* host)
    : DecorationLayerItem(parent), host_(host) {}

bool CanvasDecorationLayerItem::contains(const QPointF& point) const {
    const std::optional<PlacedDecoration> s = const_cast<CanvasDecorationLayerItem*>(this)->interaction().selection();
    return s && decorationHandleAt(point, s->box) != SelectionHandle::none;
}

void CanvasDecorationLayerItem::pickColor(const QString& hex, int purpose) { host_->pickColor(hex, purpose); }
