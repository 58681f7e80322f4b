#include "widgets/decorations/decoration_layer_interaction.h"

#include "core/decoration/decoration_clipboard.h"

#include <algorithm>

namespace tessik::detail_decoration_layer_interaction {

// Left and top edges in, right and bottom out.
bool holds(const QRectF& r, QPointF p) {
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

}  // namespace tessik::detail_decoration_layer_interaction

bool insideDecorationInteractiveZone(const QRectF& box, QPointF point) {
    return box.adjusted(-24, -48, 24, 24).contains(point);
}

std::optional<QString> cycleDecorationPickAt(const QList<PlacedDecoration>& placed, QPointF point,
                                            const std::optional<QString>& selectedId) {
    using tessik::detail_decoration_layer_interaction::holds;
    // Paint order is z then list order: reversed, the topmost comes first.
    QList<QString> stack;
    for (auto it = placed.crbegin(); it != placed.crend(); ++it) {
        if (holds(it->box, point)) stack << it->decoration.id;
    }
    if (stack.size() < 2) return std::nullopt;
    const qsizetype at = selectedId ? stack.indexOf(*selectedId) : -1;
    if (at < 0) return stack.first();
    return stack.at((at + 1) % stack.size());
}

DecorationLayerInteraction::DecorationLayerInteraction(DecorationEditSink* sink, std::shared_ptr<const Clock> clock)
    : sink_(sink), clock_(std::move(clock)) {}

void DecorationLayerInteraction::setPlaced(QList<PlacedDecoration> placed) {
    placed_ = std::move(placed);
    // Ids the list no longer holds leave; an unplaced (but listed) one too.
    auto keep = [this](std::optional<QString>& id) {
        if (id && !placedById(*id)) id.reset();
    };
    const auto before = std::make_tuple(selectedId_, draggingId_, editingId_);
    keep(selectedId_);
    if (!panning_) keep(draggingId_);
    keep(editingId_);
    if (before != std::make_tuple(selectedId_, draggingId_, editingId_)) changed();
}

std::optional<PlacedDecoration> DecorationLayerInteraction::placedById(const QString& id) const {
    for (const PlacedDecoration& p : placed_) {
        if (p.decoration.id == id) return p;
    }
    return std::nullopt;
}

std::optional<Decoration> DecorationLayerInteraction::current(const QString& id) const {
    if (std::optional<PlacedDecoration> p = placedById(id)) return p->decoration;
    return std::nullopt;
}

std::optional<PlacedDecoration> DecorationLayerInteraction::selection() const {
    if (!selectedId_ || draggingId_) return std::nullopt;
    return placedById(*selectedId_);
}

std::optional<PlacedDecoration> DecorationLayerInteraction::topmostAt(QPointF at, bool unlockedOnly) const {
    using tessik::detail_decoration_layer_interaction::holds;
    for (auto it = placed_.crbegin(); it != placed_.crend(); ++it) {
        if (unlockedOnly && it->decoration.locked) continue;
        // The sticky note being edited is the editor's, not the layer's.
        if (editingId_ && it->decoration.id == *editingId_) continue;
        if (holds(it->box, at)) return *it;
    }
    return std::nullopt;
}

bool DecorationLayerInteraction::claims(QPointF at) const {
    if (std::optional<PlacedDecoration> s = selection(); s && decorationHandleAt(at, s->box) != SelectionHandle::none) {
        return true;
    }
    return topmostAt(at, true).has_value();
}

void DecorationLayerInteraction::changed() {
    const bool selected = selectedId_.has_value();
    if (selected != lastReportedSelected_) {
        lastReportedSelected_ = selected;
        if (sink_) sink_->onSelectionChange(selected);
    }
    if (onStateChanged) onStateChanged();
}

void DecorationLayerInteraction::select(const std::optional<QString>& id) {
    if (selectedId_ == id) return;
    selectedId_ = id;
    changed();
}

void DecorationLayerInteraction::pressOutside(QPointF at) {
    const std::optional<PlacedDecoration> s = selection();
    if (!selectedId_) return;
    if (s && insideDecorationInteractiveZone(s->box, at)) return;
    clearSelection();
}

bool DecorationLayerInteraction::press(QPointF at, Qt::KeyboardModifiers mods) {
    (void)mods;
    pressedId_.reset();
    panning_ = false;
    handleDrag_.reset();
    pressAt_ = lastAt_ = at;
    // The handles lie over every decoration.
    if (std::optional<PlacedDecoration> s = selection()) {
        if (auto drag = DecorationHandleDrag::begin(at, s->box, s->decoration.transform.scale, s->decoration.transform.rotation)) {
            handleDrag_ = drag;
            handleDragId_ = s->decoration.id;
            changed();
            return true;
        }
    }
    const std::optional<PlacedDecoration> hit = topmostAt(at, true);
    if (!hit) {
        pressOutside(at);
        return false;
    }
    pressedId_ = hit->decoration.id;
    lastTapPoint_ = at;
    return true;
}

void DecorationLayerInteraction::move(QPointF at, Qt::KeyboardModifiers mods) {
    const QPointF delta = at - lastAt_;
    lastAt_ = at;
    if (handleDrag_) {
        const std::optional<Decoration> d = current(*handleDragId_);
        if (!d || !sink_) return;
        handleDrag_->move(delta);
        DecorationTransform t = d->transform;
        if (handleDrag_->rotates()) t.rotation = handleDrag_->rotation(mods.testFlag(Qt::ShiftModifier));
        else t.scale = handleDrag_->scale();
        if (t != d->transform) sink_->onTransformUpdate(*d, t);
        return;
    }
    if (!pressedId_) return;
    if (!panning_) {
        const QPointF travel = at - pressAt_;
        if (std::abs(travel.x()) < kDragSlop && std::abs(travel.y()) < kDragSlop) return;
        const std::optional<Decoration> d = current(*pressedId_);
        if (!d) return;
        panning_ = true;
        if (sink_) sink_->onDragStart(*d);
        draggingId_ = d->id;
        selectedId_.reset();
        changed();
        // The slop travelled is part of the move.
        if (sink_) sink_->onDragUpdate(*d, at - pressAt_);
        return;
    }
    if (const std::optional<Decoration> d = current(*pressedId_); d && sink_ && !delta.isNull()) {
        sink_->onDragUpdate(*d, delta);
    }
}

void DecorationLayerInteraction::release(QPointF at, Qt::KeyboardModifiers mods, std::optional<qint64> releasedAtMs) {
    if (handleDrag_) {
        handleDrag_.reset();
        const std::optional<Decoration> d = current(*handleDragId_);
        handleDragId_.reset();
        changed();
        if (d && sink_) sink_->onTransformEnd(*d);
        return;
    }
    if (!pressedId_) return;
    const QString id = *pressedId_;
    pressedId_.reset();
    if (panning_) {
        panning_ = false;
        const std::optional<Decoration> d = current(id);
        draggingId_.reset();
        selectedId_ = id;
        changed();
        if (d && sink_) sink_->onDragEnd(*d);
        return;
    }
    (void)at;
    if (const std::optional<PlacedDecoration> hit = placedById(id)) tap(*hit, mods, releasedAtMs);
}

void DecorationLayerInteraction::tap(const PlacedDecoration& hit, Qt::KeyboardModifiers mods,
                                     std::optional<qint64> atMs) {
    if (mods.testFlag(Qt::AltModifier)) {
        const std::optional<QString> other = cycleDecorationPickAt(placed_, lastTapPoint_.value_or(pressAt_), selectedId_);
        if (other && other != selectedId_) {
            select(*other);
            return;
        }
    }
    const Decoration& d = hit.decoration;
    const TapTime now = TapTime::of(atMs, *clock_);
    const auto last = lastTapAt_.constFind(d.id);
    const std::optional<qint64> since = last != lastTapAt_.cend() ? now.since(*last) : std::nullopt;
    if (d.kind == DecorationKind::stickyNote && !d.locked && since && *since <= kDoubleTapMs) {
        lastTapAt_.remove(d.id);
        startEditing(d.id);
        return;
    }
    lastTapAt_.insert(d.id, now);
    select(d.id);
}

void DecorationLayerInteraction::startEditing(const QString& id) {
    const std::optional<Decoration> d = current(id);
    if (!d || d->kind != DecorationKind::stickyNote || d->locked) return;
    selectedId_.reset();
    editingId_ = id;
    changed();
}

void DecorationLayerInteraction::commitEditing(const QString& text) {
    if (!editingId_) return;
    const std::optional<Decoration> d = current(*editingId_);
    editingId_.reset();
    changed();
    if (!d || !sink_) return;
    Json extras = d->extras && d->extras->is_object() ? *d->extras : Json::object();
    extras["text"] = json::toStd(text);
    sink_->onExtrasUpdate(*d, extras, std::nullopt);
}

void DecorationLayerInteraction::cancelEditing() {
    if (!editingId_) return;
    editingId_.reset();
    changed();
    if (sink_) sink_->onStickyNoteEditCancelled();
}

bool DecorationLayerInteraction::key(int key, Qt::KeyboardModifiers mods, bool focused) {
    const bool control = mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::MetaModifier);
    if (control && key == Qt::Key_V) {
        std::optional<Decoration> d = DecorationClipboard::instance().tryPaste();
        if (!d || !sink_) return false;
        sink_->onPaste(*d);
        return true;
    }
    const std::optional<Decoration> selected = selectedId_ ? current(*selectedId_) : std::nullopt;
    if (!selected) return false;
    if (control && key == Qt::Key_C) {
        DecorationClipboard::instance().copy(*selected);
        return true;
    }
    if (!focused) return false;
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        clearSelection();
        if (sink_) sink_->onDelete(*selected);
        return true;
    }
    if (key == Qt::Key_Escape) {
        clearSelection();
        return true;
    }
    return false;
}

bool DecorationLayerInteraction::wheel(QPointF at, double dy) {
    if (!topmostAt(at, true)) return false;
    if (sink_) sink_->onWheel(dy);
    return true;
}

void DecorationLayerInteraction::hover(QPointF at) {
    SelectionHandle h = SelectionHandle::none;
    if (std::optional<PlacedDecoration> s = selection()) h = decorationHandleAt(at, s->box);
    if (h == hover_) return;
    hover_ = h;
    if (onStateChanged) onStateChanged();
}

std::optional<Qt::CursorShape> DecorationLayerInteraction::cursorAt(QPointF at) const {
    if (handleDrag_) return decorationHandleCursor(handleDrag_->handle(), true);
    if (std::optional<PlacedDecoration> s = selection()) {
        if (auto c = decorationHandleCursor(decorationHandleAt(at, s->box), false)) return c;
    }
    if (draggingId_) return Qt::ClosedHandCursor;
    const std::optional<PlacedDecoration> hit = topmostAt(at, true);
    if (!hit) return std::nullopt;
    if (selectedId_ == hit->decoration.id) return Qt::SizeAllCursor;
    return std::nullopt;
}

void DecorationLayerInteraction::deleteSelected() {
    const std::optional<Decoration> d = selectedId_ ? current(*selectedId_) : std::nullopt;
    if (!d) return;
    clearSelection();
    if (sink_) sink_->onDelete(*d);
}

void DecorationLayerInteraction::reorderSelected(bool forward, bool shift) {
    const std::optional<Decoration> d = selectedId_ ? current(*selectedId_) : std::nullopt;
    if (!d || !sink_) return;
    const DecorationZOrderOp op = forward ? (shift ? DecorationZOrderOp::toFront : DecorationZOrderOp::forward)
                                          : (shift ? DecorationZOrderOp::toBack : DecorationZOrderOp::backward);
    sink_->onLayerOrderChange(*d, op);
}

void DecorationLayerInteraction::toggleAnchorOfSelected() {
    const std::optional<Decoration> d = selectedId_ ? current(*selectedId_) : std::nullopt;
    if (!d || !sink_) return;
    // Anchored now: float it; floating: anchor it.
    sink_->onAnchorModeToggle(*d, d->anchor.rel != AnchorRelation::free);
}

void DecorationLayerInteraction::setOpacityOfSelected(double opacity, bool final) {
    const std::optional<Decoration> d = selectedId_ ? current(*selectedId_) : std::nullopt;
    if (!d || !sink_) return;
    DecorationTransform t = d->transform;
    t.opacity = std::clamp(opacity, 0.15, 1.0);
    if (t != d->transform) sink_->onTransformUpdate(*d, t);
    // The slider's release commits, or the change would never be saved.
    if (final) {
        if (const std::optional<Decoration> now = current(d->id)) sink_->onTransformEnd(*now);
    }
}

void DecorationLayerInteraction::setExtrasOfSelected(const Json& extras, std::optional<DecorationTransform> t) {
    const std::optional<Decoration> d = selectedId_ ? current(*selectedId_) : std::nullopt;
    if (!d || !sink_) return;
    sink_->onExtrasUpdate(*d, extras, t);
}
