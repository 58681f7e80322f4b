#include "widgets/ink_canvas/ink_canvas_decorations.h"

#include "widgets/decorations/decoration_visuals.h"

#include <QtCore/QDateTime>

namespace tessik::detail_ink_canvas_decorations {

DecorationAnchor freeAt(QPointF p) {
    DecorationAnchor a;
    a.rel = AnchorRelation::free;
    a.dx = p.x();
    a.dy = p.y();
    return a;
}

}  // namespace tessik::detail_ink_canvas_decorations

namespace icd_detail = tessik::detail_ink_canvas_decorations;

InkCanvasDecorationHost::InkCanvasDecorationHost(InkCanvasSurface& surface, QQuickItem* viewport)
    : s_(surface), viewport_(viewport) {}

void InkCanvasDecorationHost::setPage(const QString& paperColorHex, const QString& noteId) {
    if (paperColorHex == paperColorHex_ && noteId == noteId_) return;
    paperColorHex_ = paperColorHex;
    noteId_ = noteId;
    changed();
}

QRectF InkCanvasDecorationHost::canvasBox(const Decoration& d) {
    return QRectF(QPointF(d.anchor.dx, d.anchor.dy), decorationBaseSizeForExport(d) * d.transform.scale);
}

// The layer centres the scaled box on the base box at the anchor; the
// drawing keeps the scaled box's top-left. The anchor handed to the layer
// puts the box where the view matrix shows the canvas box.
Decoration InkCanvasDecorationHost::toView(const Decoration& d) const {
    const InkViewMatrix m = s_.viewport().matrix();
    const QSizeF base = decorationBaseSizeForExport(d);
    const QSizeF scaled = base * (d.transform.scale * m.scale);
    const QPointF at = m.map(QPointF(d.anchor.dx, d.anchor.dy)) - QPointF(base.width() / 2, base.height() / 2) +
                       QPointF(scaled.width() / 2, scaled.height() / 2);
    return d.copyWith({.anchor = icd_detail::freeAt(at)});
}

Decoration InkCanvasDecorationHost::fromView(const Decoration& v) const {
    const InkViewMatrix m = s_.viewport().matrix();
    const QSizeF base = decorationBaseSizeForExport(v);
    const QSizeF scaled = base * (v.transform.scale * m.scale);
    const QPointF topLeft = QPointF(v.anchor.dx, v.anchor.dy) + QPointF(base.width() / 2, base.height() / 2) -
                            QPointF(scaled.width() / 2, scaled.height() / 2);
    const QPointF canvas = m.unmap(topLeft).value_or(topLeft);
    return v.copyWith({.anchor = icd_detail::freeAt(canvas)});
}

DecorationLayerInputs InkCanvasDecorationHost::decorationLayerInputs() const {
    DecorationLayerInputs in;
    for (const Decoration& d : list()) in.decorations << toView(d);
    in.paperColorHex = paperColorHex_;
    in.scale = s_.viewport().matrix().scale;
    in.noteId = noteId_;
    return in;
}

std::optional<DecorationAnchorResolver> InkCanvasDecorationHost::decorationAnchorResolver() const {
    // Free anchors only: no block to find or measure.
    return DecorationAnchorResolver({}, {}, [] { return 0.0; });
}

DecorationEditSink* InkCanvasDecorationHost::decorationEdits() { return s_.readOnly() ? nullptr : this; }

qsizetype InkCanvasDecorationHost::indexOf(const QString& id) const {
    const QList<Decoration>& all = list();
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].id == id) return i;
    return -1;
}

void InkCanvasDecorationHost::report(const QList<Decoration>& next) {
    s_.reportDecorations(next, inGesture_ && gestureReported_);
    if (inGesture_) gestureReported_ = true;
    changed();
}

void InkCanvasDecorationHost::replace(const Decoration& next) {
    const qsizetype i = indexOf(next.id);
    if (i < 0) return;
    QList<Decoration> all = list();
    all[i] = next;
    report(all);
}

QString InkCanvasDecorationHost::add(Decoration d, qint64 nowMicros) {
    if (d.id.isEmpty()) d.id = QStringLiteral("ideco-%1").arg(nowMicros);
    const QSizeF size = decorationBaseSizeForExport(d) * d.transform.scale;
    const InkCanvasAttrs& a = s_.attrs();
    d = d.copyWith({.anchor = icd_detail::freeAt(QPointF(a.width / 2 - size.width() / 2, a.height / 2 - size.height() / 2))});
    report(list() + QList<Decoration>{d});
    return d.id;
}

void InkCanvasDecorationHost::onDragStart(const Decoration&) {
    inGesture_ = true;
    gestureReported_ = false;
}

void InkCanvasDecorationHost::onDragUpdate(const Decoration& d, QPointF delta) {
    const qsizetype i = indexOf(d.id);
    if (i < 0) return;
    const double zoom = s_.viewport().matrix().scale;
    if (zoom <= 0) return;
    const Decoration& stored = list()[i];
    // Canvas units, and no clamping to the canvas.
    replace(stored.copyWith({.anchor = icd_detail::freeAt(QPointF(stored.anchor.dx + delta.x() / zoom, stored.anchor.dy + delta.y() / zoom))}));
}

void InkCanvasDecorationHost::onDragEnd(const Decoration&) {
    inGesture_ = false;
    gestureReported_ = false;
}

void InkCanvasDecorationHost::onTransformUpdate(const Decoration& d, const DecorationTransform& t) {
    const qsizetype i = indexOf(d.id);
    if (i < 0) return;
    if (!inGesture_) {
        inGesture_ = true;
        gestureReported_ = false;
    }
    const Decoration& stored = list()[i];
    replace(stored.copyWith({.transform = stored.transform.copyWith({.scale = t.scale, .rotation = t.rotation, .opacity = t.opacity})}));
}

void InkCanvasDecorationHost::onTransformEnd(const Decoration&) {
    inGesture_ = false;
    gestureReported_ = false;
}

void InkCanvasDecorationHost::onExtrasUpdate(const Decoration& d, const Json& extras, std::optional<DecorationTransform> t) {
    const qsizetype i = indexOf(d.id);
    if (i < 0) return;
    Decoration next = list()[i];
    // An empty map is no extras.
    if (!extras.is_object() || extras.empty()) next = next.copyWith({.clearExtras = true});
    else next = next.copyWith({.extras = extras});
    if (t) next = next.copyWith({.transform = next.transform.copyWith({.scale = t->scale, .rotation = t->rotation, .opacity = t->opacity})});
    replace(next);
}

void InkCanvasDecorationHost::onDelete(const Decoration& d) {
    QList<Decoration> next;
    for (const Decoration& e : list())
        if (e.id != d.id) next << e;
    if (next.size() != list().size()) report(next);
}

void InkCanvasDecorationHost::onPaste(const Decoration& d) {
    Decoration pasted = fromView(d);
    if (pasted.id.isEmpty() || indexOf(pasted.id) >= 0)
        pasted = pasted.copyWith({.id = QStringLiteral("ideco-%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000)});
    report(list() + QList<Decoration>{pasted});
}

void InkCanvasDecorationHost::onLayerOrderChange(const Decoration& d, DecorationZOrderOp op) {
    const qsizetype i = indexOf(d.id);
    if (i < 0) return;
    const Decoration& stored = list()[i];
    const std::optional<int> z = resolveLayerZIndex(list(), op, stored);
    if (!z) return;
    replace(stored.copyWith({.transform = stored.transform.copyWith({.zIndex = *z})}));
}
