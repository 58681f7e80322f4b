#include "widgets/decorations/decoration_layer.h"

#include "platform/haptics.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/decorations/decoration_layer_interaction.h"
#include "widgets/decorations/decoration_toolbar_logic.h"
#include "widgets/decorations/decoration_visuals.h"
#include "widgets/decorations/user_sticker_images.h"

#include <QtGui/QCursor>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtQuick/QQuickWindow>

#include <algorithm>

QList<PlacedDecoration> placeDecorations(const DecorationLayerInputs& in, const DecorationAnchorResolver* resolver) {
    QList<PlacedDecoration> out;
    for (const Decoration& d : in.decorations) {
        std::optional<QPointF> p;
        if (d.anchor.rel == AnchorRelation::free) p = QPointF(d.anchor.dx, d.anchor.dy);
        else if (resolver) p = resolver->viewportPointFromAnchor(d.anchor);
        if (!p) continue;
        const QSizeF base = decorationBaseSizeForExport(d);
        const QSizeF scaled = base * (d.transform.scale * in.scale);
        const QPointF centre = *p + QPointF(base.width() / 2, base.height() / 2);
        out << PlacedDecoration{d, QRectF(centre - QPointF(scaled.width() / 2, scaled.height() / 2), scaled)};
    }
    // Equal z-indices keep list order: the later one on top.
    std::stable_sort(out.begin(), out.end(), [](const PlacedDecoration& a, const PlacedDecoration& b) {
        return a.decoration.transform.zIndex < b.decoration.transform.zIndex;
    });
    return out;
}

namespace tessik::detail_decoration_layer {

// The stamp panel's live values over the stored extras.
Decoration withStampPreview(const Decoration& d, const QVariantMap& preview) {
    Json extras = d.extras && d.extras->is_object() ? *d.extras : Json::object();
    static const std::pair<const char*, const char*> keys[] = {
        {"text", "text"}, {"shape", "stamp_shape"}, {"font", "stamp_font"}, {"pos", "stamp_text_pos"}, {"ink", "stamp_ink"}};
    for (const auto& [from, to] : keys) {
        const auto it = preview.constFind(QString::fromLatin1(from));
        if (it != preview.constEnd()) extras[to] = json::toStd(it->toString());
    }
    return d.copyWith({.extras = extras});
}

PhotoEdit photoEditOf(const QVariantMap& values) {
    PhotoEdit e;
    if (values.contains(QStringLiteral("caption"))) e.caption = values.value(QStringLiteral("caption")).toString();
    if (values.contains(QStringLiteral("frameOn"))) e.frameOn = values.value(QStringLiteral("frameOn")).toBool();
    if (values.contains(QStringLiteral("filter"))) e.filter = values.value(QStringLiteral("filter")).toString();
    return e;
}

// The photo panel's live values drawn as a commit would store them.
Decoration withPhotoPreview(const Decoration& d, const QVariantMap& preview) {
    const PhotoEditResult r = photoEditResult(d, photoEditOf(preview));
    Decoration::Changes c;
    c.extras = r.extras;
    if (r.transform) c.transform = *r.transform;
    return d.copyWith(c);
}

}  // namespace tessik::detail_decoration_layer

DecorationLayerItem::DecorationLayerItem(QQuickItem* parent)
    : QQuickPaintedItem(parent), interaction_(std::make_unique<DecorationLayerInteraction>(nullptr, Clock::system())) {
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
    connect(&UserStickerImages::instance(), &UserStickerImages::changed, this, &DecorationLayerItem::relayout);
    interaction_->onStateChanged = [this] {
        update();
        emit interactionChanged();
    };
}

DecorationLayerItem::~DecorationLayerItem() {
    // The typed text of a sticky note is the note's, even when the view goes.
    takePending();
    hintTimer_.reset();
    interaction_->onStateChanged = nullptr;
}

void DecorationLayerItem::setHost(QObject* host) {
    if (hostObject_ == host) return;
    if (hostObject_) disconnect(hostObject_, nullptr, this, nullptr);
    hostObject_ = host;
    host_ = dynamic_cast<DecorationLayerHost*>(host);
    if (hostObject_ && host_) {
        connect(hostObject_, SIGNAL(decorationLayerChanged()), this, SLOT(relayout()));
        if (hostObject_->metaObject()->indexOfSignal("decorationCommitRequested()") >= 0) {
            connect(hostObject_, SIGNAL(decorationCommitRequested()), this, SLOT(takePending()));
        }
        interaction_->setClock(host_->decorationClock());
    }
    cache_.clear();
    relayout();
    emit hostChanged();
}

DecorationEditSink* DecorationLayerItem::sink() const {
    return hostObject_ && host_ ? host_->decorationEdits() : nullptr;
}

void DecorationLayerItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

QHash<QString, QRectF> DecorationLayerItem::boxes() const {
    QHash<QString, QRectF> out;
    for (const Drawn& d : drawn_) out.insert(d.id, d.box);
    return out;
}

bool decorationInsideCanvasBlock(const Decoration& d,
                                 const std::function<std::optional<QString>(const QString&)>& blockTypeOf) {
    if (d.anchor.rel != AnchorRelation::after || !(d.anchor.dy < 0) || !d.anchor.blockId || !blockTypeOf) return false;
    const std::optional<QString> type = blockTypeOf(*d.anchor.blockId);
    return type && (*type == u"canvas" || *type == u"ink_canvas");
}

QString DecorationLayerItem::canvasHintText() {
    return bilingual(QStringLiteral("Export position may be off. Move it below the canvas, or add it from the canvas edit mode"),
                     QStringLiteral("导出时位置可能不准。请挪到画板/白板下方，或在画板编辑态内添加"));
}

QVariantList DecorationLayerItem::itemMapParts() const {
    if (hintShown_.isEmpty()) return {};
    for (const Drawn& d : drawn_) {
        if (d.id != hintShown_) continue;
        QVariantMap part;
        part.insert(QStringLiteral("name"), QStringLiteral("decorationCanvasHint"));
        part.insert(QStringLiteral("x"), d.box.x());
        part.insert(QStringLiteral("y"), d.box.bottom());
        part.insert(QStringLiteral("width"), d.box.width());
        part.insert(QStringLiteral("height"), 24.0);
        part.insert(QStringLiteral("text"), canvasHintText());
        return {part};
    }
    return {};
}

void DecorationLayerItem::hoverCanvasHint(std::optional<QPointF> at) {
    QString id;
    if (at)
        for (const Drawn& d : drawn_)
            if (d.canvasHint && d.box.contains(*at)) id = d.id;
    if (id == hintHover_) return;
    hintHover_ = id;
    hintTimer_.reset();
    if (!hintShown_.isEmpty()) {
        hintShown_.clear();
        update();
    }
    if (id.isEmpty()) return;
    QPointer<DecorationLayerItem> self(this);
    hintTimer_ = timers_->startSingleShot(std::chrono::milliseconds(400), [self, id] {
        if (!self || self->hintHover_ != id) return;
        self->hintShown_ = id;
        self->update();
    });
}

void DecorationLayerItem::relayout() {
    using namespace tessik::detail_decoration_layer;
    QList<Drawn> drawn;
    QList<PlacedDecoration> placedHere;
    inputs_ = DecorationLayerInputs{};
    if (hostObject_ && host_ && host_->showsDecorations()) {
        inputs_ = host_->decorationLayerInputs();
        const DecorationLayerInputs& in = inputs_;
        const std::optional<DecorationAnchorResolver> resolver = host_->decorationAnchorResolver();
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // Pictures just outside the view are ready for the next scroll.
        const QRectF near = QRectF(0, 0, width(), height()).adjusted(-200, -400, 200, 400);
        QQuickItem* viewport = host_->decorationViewport();
        const QPointF origin = viewport ? viewport->mapToItem(this, QPointF(0, 0)) : QPointF(0, 0);
        QHash<QString, QImage> kept;
        for (const PlacedDecoration& placed : placeDecorations(in, resolver ? &*resolver : nullptr)) {
            Decoration d = placed.decoration.id == stampPreviewId_ ? withStampPreview(placed.decoration, stampPreview_)
                                                                   : placed.decoration;
            if (d.id == photoPreviewId_) d = withPhotoPreview(d, photoPreview_);
            const DecorationVisual v = buildDecorationVisualForExport(d, in.paperColorHex, in.scale, in.noteId);
            const QRectF box = placed.box.translated(origin);
            placedHere << PlacedDecoration{placed.decoration, box};
            const QRectF bounds = v.bounds().translated(box.topLeft());
            Drawn entry{d.id, QImage(), bounds.topLeft(), box};
            entry.canvasHint = decorationInsideCanvasBlock(
                placed.decoration, [this](const QString& blockId) { return host_->decorationBlockTypeOf(blockId); });
            if (paintsPictures_ && bounds.intersects(near)) {
                const QString key = QStringLiteral("%1|%2|%3|%4|%5").arg(qHash(d)).arg(d.id, in.paperColorHex).arg(in.scale).arg(ratio);
                // A user picture that is still loading is drawn again when it arrives.
                const bool cacheable = !isUserStickerId(d.resourceId);
                entry.image = cacheable ? cache_.value(key) : QImage();
                if (entry.image.isNull()) {
                    entry.image = v.toImage(ratio);
                    entry.image.setDevicePixelRatio(ratio);
                }
                if (cacheable) kept.insert(key, entry.image);
            }
            drawn << entry;
        }
        cache_ = std::move(kept);
    }
    interaction_->setSink(sink());
    interaction_->setPlaced(placedHere);
    // With nothing on the page every press reaches the editor.
    const bool editable = !placedHere.isEmpty() && sink();
    setAcceptedMouseButtons(editable ? Qt::LeftButton : Qt::NoButton);
    setAcceptHoverEvents(editable);
    if (!editable && hasActiveFocus() && !interaction_->editingId()) setFocus(false);
    QSet<QString> live;
    for (const Drawn& d : drawn) {
        live.insert(d.id);
        QQuickItem*& marker = markers_[d.id];
        if (!marker) {
            marker = new QQuickItem(this);
            marker->setObjectName(QStringLiteral("decoration_") + d.id);
        }
        marker->setPosition(d.box.topLeft());
        marker->setSize(d.box.size());
    }
    for (auto it = markers_.begin(); it != markers_.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = markers_.erase(it);
    }
    drawn_ = std::move(drawn);
    update();
    emit interactionChanged();
}

void DecorationLayerItem::paint(QPainter* painter) {
    // Only finished pictures: the layout ran on the UI thread.
    const std::optional<QString> dragging = interaction_->draggingId();
    const std::optional<QString> editing = interaction_->editingId();
    for (const Drawn& d : drawn_) {
        if (d.image.isNull() || d.id == editing) continue;
        // A decoration being moved is dimmed over its own opacity.
        painter->setOpacity(d.id == dragging ? 0.7 : 1.0);
        painter->drawImage(d.at, d.image);
    }
    painter->setOpacity(1.0);
    // The canvas hint: a dashed orange outline just inside the box.
    for (const Drawn& d : drawn_) {
        if (!d.canvasHint || d.id == editing || d.box.width() - 4 <= 0 || d.box.height() - 4 <= 0) continue;
        QPen pen(QColor(0xFFE67A00), 1.5, Qt::CustomDashLine, Qt::RoundCap, Qt::RoundJoin);
        // Dashes of 6 and gaps of 4, in units of the pen's width.
        pen.setDashPattern({6 / 1.5, 4 / 1.5});
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(d.box.adjusted(2, 2, -2, -2), 4, 4);
        painter->restore();
    }
    if (const std::optional<PlacedDecoration> s = interaction_->selection()) paintHandles(painter, s->box);
    for (const Drawn& d : drawn_) {
        if (d.id != hintShown_) continue;
        QFont f;
        f.setPixelSize(14);
        painter->setFont(f);
        const QFontMetricsF fm(f);
        const QString text = fm.elidedText(canvasHintText(), Qt::ElideRight, std::max(60.0, width() - 40));
        const QSizeF size(fm.horizontalAdvance(text) + 32, fm.height() + 8);
        QRectF bubble(QPointF(d.box.center().x() - size.width() / 2, d.box.bottom() + 6), size);
        bubble.moveLeft(std::clamp(bubble.left(), 0.0, std::max(0.0, width() - bubble.width())));
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x61, 0x61, 0x61, int(0.9 * 255)));
        painter->drawRoundedRect(bubble, 4, 4);
        painter->setPen(Qt::white);
        painter->drawText(bubble, Qt::AlignCenter, text);
    }
}

bool DecorationLayerItem::holdsPicture() const { return !drawn_.isEmpty() || interaction_->selection(); }

QSGNode* DecorationLayerItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    // As Qt Quick does for an item of no size; the next update() makes the
    // picture again.
    if (!holdsPicture()) {
        delete old;
        return nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(old, data);
}

void DecorationLayerItem::paintHandles(QPainter* p, const QRectF& box) {
    paintDecorationHandles(*p, box, QVcolorFromHex(inputs_.paperColorHex), interaction_->hoverHandle(),
                           interaction_->handleDragging());
}

// ---- Pointer and keys ----------------------------------------------------------

void DecorationLayerItem::mousePressEvent(QMouseEvent* event) {
    interaction_->setSink(sink());
    if (event->button() != Qt::LeftButton || !interaction_->press(event->position(), event->modifiers())) {
        // Not ours: the editor below takes it.
        event->ignore();
        return;
    }
    if (interaction_->selectedId() || interaction_->handleDragging()) forceActiveFocus(Qt::MouseFocusReason);
    event->accept();
}

void DecorationLayerItem::mouseMoveEvent(QMouseEvent* event) {
    interaction_->setSink(sink());
    interaction_->move(event->position(), event->modifiers());
    updateCursor(event->position());
}

void DecorationLayerItem::mouseReleaseEvent(QMouseEvent* event) {
    interaction_->setSink(sink());
    interaction_->release(event->position(), event->modifiers(), qint64(event->timestamp()));
    if (interaction_->selectedId()) {
        forceActiveFocus(Qt::MouseFocusReason);
        Haptics::instance().selectionClick();
    }
    updateCursor(event->position());
}

void DecorationLayerItem::mouseUngrabEvent() {
    interaction_->setSink(sink());
    // A grab taken away mid-gesture still ends the gesture.
    interaction_->release(QPointF(), {});
}

void DecorationLayerItem::hoverMoveEvent(QHoverEvent* event) {
    hoverCanvasHint(event->position());
    interaction_->hover(event->position());
    updateCursor(event->position());
}

void DecorationLayerItem::hoverLeaveEvent(QHoverEvent*) {
    hoverCanvasHint(std::nullopt);
    interaction_->hover(QPointF(-1e6, -1e6));
    unsetCursor();
}

void DecorationLayerItem::updateCursor(QPointF at) {
    if (const std::optional<Qt::CursorShape> c = interaction_->cursorAt(at)) setCursor(*c);
    else unsetCursor();
}

void DecorationLayerItem::wheelEvent(QWheelEvent* event) {
    interaction_->setSink(sink());
    // The editor scrolls 1 pixel per wheel unit over its own text.
    const double dy = event->pixelDelta().isNull() ? -event->angleDelta().y() : -event->pixelDelta().y();
    if (!interaction_->wheel(event->position(), dy)) event->ignore();
}

void DecorationLayerItem::keyPressEvent(QKeyEvent* event) {
    interaction_->setSink(sink());
    const bool control = event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
    if (control && (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
        const bool redo = event->key() == Qt::Key_Y || event->modifiers().testFlag(Qt::ShiftModifier);
        if (DecorationEditSink* s = sink(); s && s->onUndoKey(redo)) return;
    }
    if (interaction_->key(event->key(), event->modifiers(), hasActiveFocus())) return;
    event->ignore();
}

// ---- What the toolbar reads and does --------------------------------------------

std::optional<Decoration> DecorationLayerItem::selected() const {
    if (std::optional<PlacedDecoration> s = interaction_->selection()) return s->decoration;
    return std::nullopt;
}

QColor DecorationLayerItem::inkColor() const { return QVgetHighContrastInkColor(QVcolorFromHex(inputs_.paperColorHex)); }

bool DecorationLayerItem::hasSelection() const { return interaction_->selection().has_value(); }

QRectF DecorationLayerItem::selectionRect() const {
    const std::optional<PlacedDecoration> s = interaction_->selection();
    return s ? s->box : QRectF();
}

QVariantMap DecorationLayerItem::selectionInfo() const {
    QVariantMap m;
    const std::optional<Decoration> d = selected();
    if (!d) return m;
    const DecorationToolbarButtons b = decorationToolbarButtonsFor(*d);
    m.insert(QStringLiteral("id"), d->id);
    m.insert(QStringLiteral("canEdit"), b.canEdit);
    m.insert(QStringLiteral("showColor"), b.showColorButton);
    m.insert(QStringLiteral("colorIsFilter"), b.colorButtonIsFilter);
    m.insert(QStringLiteral("isStamp"), b.isStamp);
    m.insert(QStringLiteral("isSticky"), d->kind == DecorationKind::stickyNote);
    m.insert(QStringLiteral("isUserSticker"), b.isUserSticker);
    m.insert(QStringLiteral("frameOn"), d->extraText("render") == u"polaroid");
    if (std::optional<QString> f = d->photoFilter()) m.insert(QStringLiteral("filter"), *f);
    m.insert(QStringLiteral("anchored"), b.isAnchored);
    m.insert(QStringLiteral("purpose"), int(b.colorPurpose));
    m.insert(QStringLiteral("opacity"), d->transform.opacity);
    for (const char* key : {"text", "stamp_shape", "stamp_font", "stamp_text_pos", "stamp_ink", "tint_color", "bg_color", "text_color"}) {
        if (std::optional<QString> v = d->extraText(key)) m.insert(QString::fromLatin1(key), *v);
    }
    return m;
}

QPointF DecorationLayerItem::toolbarPos() const { return decorationToolbarBarPos(selectionRect(), size()); }

QPointF DecorationLayerItem::panelPos(double w, double h) const {
    return decorationToolbarPanelPos(selectionRect(), size(), QSizeF(w, h));
}

void DecorationLayerItem::deleteSelected() {
    interaction_->setSink(sink());
    interaction_->deleteSelected();
}
void DecorationLayerItem::bringForward(bool shift) {
    interaction_->setSink(sink());
    interaction_->reorderSelected(true, shift);
}
void DecorationLayerItem::sendBackward(bool shift) {
    interaction_->setSink(sink());
    interaction_->reorderSelected(false, shift);
}
void DecorationLayerItem::toggleAnchor() {
    interaction_->setSink(sink());
    interaction_->toggleAnchorOfSelected();
}
void DecorationLayerItem::setOpacity(double opacity, bool final) {
    interaction_->setSink(sink());
    interaction_->setOpacityOfSelected(opacity, final);
}

void DecorationLayerItem::pickColor(const QString& hex, int purpose) {
    interaction_->setSink(sink());
    const std::optional<Decoration> d = selected();
    if (!d) return;
    Json extras = d->extras && d->extras->is_object() ? *d->extras : Json::object();
    const std::string key = json::toStd(extrasKeyFor(DecorationColorPurpose(std::clamp(purpose, 0, 2))));
    if (hex.isEmpty()) extras.erase(key);
    else extras[key] = json::toStd(hex);
    interaction_->setExtrasOfSelected(extras);
}

bool DecorationLayerItem::isMarkedColor(const QString& hex, int purpose) const {
    const std::optional<Decoration> d = selected();
    if (!d) return false;
    std::optional<QString> current;
    switch (DecorationColorPurpose(std::clamp(purpose, 0, 2))) {
    case DecorationColorPurpose::stickerTint:
        current = d->extraText("tint_color");
        break;
    case DecorationColorPurpose::stickyBg:
        current = d->extraText("bg_color");
        if (!current) current = d->extraText("tint_color");
        break;
    case DecorationColorPurpose::stickyText:
        current = d->extraText("text_color");
        if (!current) current = d->extraText("tint_color");
        break;
    }
    if (hex.isEmpty()) return !current || current->isEmpty();
    return current && current->compare(hex, Qt::CaseInsensitive) == 0;
}

QStringList DecorationLayerItem::paletteHexes() const {
    QStringList out;
    for (const QColor& c : decoration_color::palette()) out << decoration_color::argbToHex(c.rgba());
    return out;
}

void DecorationLayerItem::editSelected() {
    if (const std::optional<Decoration> d = selected()) {
        draft_ = d->extraText("text").value_or(QString());
        interaction_->startEditing(d->id);
    }
}

void DecorationLayerItem::stampCommit(const QVariantMap& values) {
    interaction_->setSink(sink());
    const std::optional<Decoration> d = selected();
    clearStampPreview();
    if (!d) return;
    const Decoration next = tessik::detail_decoration_layer::withStampPreview(*d, values);
    interaction_->setExtrasOfSelected(next.extras.value_or(Json::object()));
}

void DecorationLayerItem::stampPreview(const QVariantMap& values) {
    const std::optional<Decoration> d = selected();
    if (!d) return;
    if (stampPreviewId_ != d->id) stampPreview_.clear();
    stampPreviewId_ = d->id;
    for (auto it = values.cbegin(); it != values.cend(); ++it) stampPreview_.insert(it.key(), it.value());
    relayout();
}

void DecorationLayerItem::clearStampPreview() {
    if (stampPreviewId_.isEmpty()) return;
    stampPreviewId_.clear();
    stampPreview_.clear();
    relayout();
}

void DecorationLayerItem::photoCommit(const QVariantMap& values) {
    interaction_->setSink(sink());
    const std::optional<Decoration> d = selected();
    clearPhotoPreview();
    if (!d) return;
    const PhotoEditResult r = photoEditResult(*d, tessik::detail_decoration_layer::photoEditOf(values));
    interaction_->setExtrasOfSelected(r.extras, r.transform);
}

void DecorationLayerItem::photoPreview(const QVariantMap& values) {
    const std::optional<Decoration> d = selected();
    if (!d) return;
    if (photoPreviewId_ != d->id) photoPreview_.clear();
    photoPreviewId_ = d->id;
    for (auto it = values.cbegin(); it != values.cend(); ++it) photoPreview_.insert(it.key(), it.value());
    relayout();
}

void DecorationLayerItem::clearPhotoPreview() {
    if (photoPreviewId_.isEmpty()) return;
    photoPreviewId_.clear();
    photoPreview_.clear();
    relayout();
}

bool DecorationLayerItem::editing() const { return interaction_->editingId().has_value(); }

QRectF DecorationLayerItem::editingRect() const {
    const std::optional<QString> id = interaction_->editingId();
    const std::optional<PlacedDecoration> p = id ? interaction_->placedById(*id) : std::nullopt;
    return p ? p->box : QRectF();
}

QVariantMap DecorationLayerItem::editingInfo() const {
    QVariantMap m;
    const std::optional<QString> id = interaction_->editingId();
    const std::optional<PlacedDecoration> p = id ? interaction_->placedById(*id) : std::nullopt;
    if (!p) return m;
    m.insert(QStringLiteral("id"), p->decoration.id);
    m.insert(QStringLiteral("text"), p->decoration.extraText("text").value_or(QString()));
    m.insert(QStringLiteral("bg"), stickyNoteBackground(p->decoration));
    m.insert(QStringLiteral("fg"), stickyNoteTextColor(p->decoration));
    m.insert(QStringLiteral("scale"), p->decoration.transform.scale * inputs_.scale);
    return m;
}

void DecorationLayerItem::commitEditing() {
    if (!interaction_->editingId()) return;
    // The host may be gone (the pane closed before its view).
    interaction_->setSink(sink());
    interaction_->commitEditing(draft_);
}

void DecorationLayerItem::cancelEditing() { interaction_->cancelEditing(); }

void DecorationLayerItem::takePending() {
    // Escape already ended the editing: nothing is taken then.
    commitEditing();
    setTextOverlayActive(false);
}

void DecorationLayerItem::setTextOverlayActive(bool active) {
    if (active == textOverlay_) return;
    textOverlay_ = active;
    if (DecorationEditSink* s = sink()) s->onTextOverlayActiveChanged(active);
}
