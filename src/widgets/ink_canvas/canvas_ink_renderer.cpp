#include "widgets/ink_canvas/canvas_ink_renderer.h"

#include "core/ink/ink_canvas_selection.h"
#include "core/ink/ink_canvas_text_edit.h"
#include "core/ink/ink_entity_painter.h"
#include "core/ink/ink_paper.h"
#include "core/ink/ink_stroke_clipboard.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "utils/coro.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "widgets/common/passing_texts.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/frosted_menu.h"
#include "widgets/ink_canvas/ink_pointer_input.h"
#include "widgets/ink_canvas/ink_canvas_settings_panel.h"
#include "widgets/ink_canvas/ink_color_picker.h"
#include "widgets/ink_canvas/ink_layers_panel.h"
#include "widgets/ink_canvas/ink_popover_source.h"
#include "widgets/ink_canvas/ink_size_picker.h"
#include "widgets/ink_canvas/ink_text_edit_overlay.h"
#include "widgets/ink_canvas/ink_canvas_decorations.h"
#include "widgets/decorations/decoration_layer.h"
#include "widgets/decorations/decoration_layer_interaction.h"
#include "widgets/decorations/sticker_panel.h"
#include "widgets/material_icons.h"

#include <QtCore/QDateTime>
#include <QtCore/QtMath>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethod>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPointingDevice>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace tessik::detail_canvas_ink_renderer {

InkCanvasSurface::Inputs surfaceInputs(const CanvasInkRenderer::Inputs& in) {
    InkCanvasSurface::Inputs s;
    s.noteId = in.noteId;
    s.blockId = in.blockId;
    s.attrs = in.attrs;
    s.readOnly = in.readOnly;
    s.onAttrsChanged = in.onAttrsChanged;
    s.onAttrsChangedLive = in.onAttrsChangedLive;
    return s;
}

std::optional<InkKey> keyOf(const QKeyEvent* e, bool release) {
    using N = InkKey::Name;
    InkKey k;
    k.type = release ? InkKey::Type::up : (e->isAutoRepeat() ? InkKey::Type::repeat : InkKey::Type::down);
    k.command = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    k.shift = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
        case Qt::Key_Space: k.name = N::space; break;
        case Qt::Key_Escape: k.name = N::escape; break;
        case Qt::Key_Delete:
        case Qt::Key_Backspace: k.name = N::del; break;
        case Qt::Key_Z: k.name = N::z; break;
        case Qt::Key_Y: k.name = N::y; break;
        case Qt::Key_C: k.name = N::c; break;
        case Qt::Key_X: k.name = N::x; break;
        case Qt::Key_V: k.name = N::v; break;
        case Qt::Key_Equal:
        case Qt::Key_Plus: k.name = N::plus; break;
        case Qt::Key_Minus: k.name = N::minus; break;
        case Qt::Key_0: k.name = N::zero; break;
        default: return std::nullopt;
    }
    return k;
}

void centredText(QPainter* p, const QRectF& r, const QString& text, const QColor& color, double px, bool bold = false) {
    QFont f = p->font();
    f.setPixelSize(int(std::lround(px)));
    f.setBold(bold);
    p->setFont(f);
    p->setPen(color);
    p->drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

}  // namespace tessik::detail_canvas_ink_renderer

namespace cir_detail = tessik::detail_canvas_ink_renderer;

CanvasInkRenderer::CanvasInkRenderer(Inputs inputs, InkStrokeStore* store, QQuickItem* parent)
    : QQuickPaintedItem(parent), in_(std::move(inputs)), surface_(cir_detail::surfaceInputs(in_), store) {
    setObjectName(QStringLiteral("inkCanvas_") + in_.blockId);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
    setOpaquePainting(false);
    setFlag(ItemIsFocusScope, true);
    collector_ = std::make_unique<InkStrokeCollector>(InkStrokeCollector::Config{}, &surface_.collectorController());
    surface_.onChanged = [this] { surfaceChanged(); };
    chrome_.measureText = [](const QString& text) {
        QFont f;
        f.setPixelSize(11);
        return QFontMetricsF(f).horizontalAdvance(text);
    };
    surface_.textEdit().measureHeight = inkTextLayoutHeight;
    surface_.onLiveStrokeChanged = [this] { QQuickPaintedItem::update(); };
    surface_.onMessage = [this](const QString& message) { showToast(message, std::chrono::milliseconds(2000)); };
    // Made with a parent already in a scene, no scene change comes.
    watchWindow(window());
    auto loading = surface_.loadInitial();
}

CanvasInkRenderer::~CanvasInkRenderer() {
    *alive_ = false;
    tooltipTimer_.reset();
    toastTimer_.reset();
    longPressTimer_.reset();
    delete placeholder_.data();
    if (fullscreenHost_) fullscreenHost_->deleteLater();
    surface_.onChanged = nullptr;
    surface_.onLiveStrokeChanged = nullptr;
    surface_.onMessage = nullptr;
    if (watched_) watched_->removeEventFilter(this);
    // The field and the layer go while the surface they report to is still here.
    delete textLayer_.data();
    delete decoOverlay_.data();
    delete decoLayer_.data();
    decoHost_.reset();
    // Pending writes go out now (an open text edit kept first); the store
    // outlives every surface.
    auto closing = surface_.close();
    if (hadFocus_ && in_.onEmbeddedFocusReturn) in_.onEmbeddedFocusReturn();
}

void CanvasInkRenderer::setInputs(const Inputs& inputs) {
    const InkCanvasAttrs before = surface_.attrs();
    in_ = inputs;
    if (previewAttrs_ && InkCanvasLook::of(*previewAttrs_) == InkCanvasLook::of(inputs.attrs)) previewAttrs_.reset();
    surface_.setReadOnly(inputs.readOnly);
    surface_.setAttrs(inputs.attrs);
    // Our own reports come back equal; other attributes were written by
    // someone else. Taken after the editor's rebuild, which this is part of.
    if (InkCanvasSurface::pointsElsewhere(before, surface_.attrs())) {
        const std::weak_ptr<bool> alive = alive_;
        QMetaObject::invokeMethod(
            this,
            [this, alive, before] {
                if (alive.expired()) return;
                auto taking = surface_.takeStoredChange(before);
            },
            Qt::QueuedConnection);
    }
    QQuickPaintedItem::update();
}

void CanvasInkRenderer::surfaceChanged() {
    everyMove_.set(surface_.editing());
    layOutChrome();
    syncFullscreenButton();
    syncTextOverlay();
    syncDecorationLayer();
    if (placeholder_) placeholder_->update();
    QQuickPaintedItem::update();
    emit changed();
}

QColor CanvasInkRenderer::paperColor() const {
    return in_.pagePaperColorHex.isEmpty() ? QColor(Qt::white) : QVcolorFromHex(in_.pagePaperColorHex);
}

QColor CanvasInkRenderer::inkColor() const { return QVgetHighContrastInkColor(paperColor()); }

QString CanvasInkRenderer::stateText() const {
    switch (surface_.loadPhase()) {
        case InkLoadPhase::loading: return bilingual(QStringLiteral("Loading drawing…"), QStringLiteral("画板加载中…"));
        case InkLoadPhase::locked:
            return bilingual(QStringLiteral("Unlock the note to draw here"), QStringLiteral("请先解锁笔记以开始书写"));
        case InkLoadPhase::error:
            return bilingual(QStringLiteral("Failed to load drawing: %1"), QStringLiteral("画板加载失败：%1"))
                .arg(surface_.loadError());
        case InkLoadPhase::ready: break;
    }
    return {};
}

void CanvasInkRenderer::enterEditMode() {
    if (in_.readOnly || surface_.loadPhase() != InkLoadPhase::ready) return;
    surface_.enterEditMode();
    if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
}

QVariantList CanvasInkRenderer::itemMapParts() const {
    QVariantMap part;
    part.insert(QStringLiteral("name"), QStringLiteral("inkCanvasState_") + in_.blockId);
    part.insert(QStringLiteral("x"), 0.0);
    part.insert(QStringLiteral("y"), 0.0);
    part.insert(QStringLiteral("width"), width());
    part.insert(QStringLiteral("height"), height());
    part.insert(QStringLiteral("kind"), surface_.editing() ? QStringLiteral("editing") : QStringLiteral("preview"));
    const QString state = stateText();
    part.insert(QStringLiteral("text"), state.isEmpty() ? QStringLiteral("strokes %1 zoom %2")
                                                              .arg(surface_.strokes().size())
                                                              .arg(qRound(surface_.viewport().matrix().scale * 1000))
                                                        : state);
    QVariantList parts{part};
    if (!toast_.isEmpty()) {
        QVariantMap t;
        t.insert(QStringLiteral("name"), QStringLiteral("inkToast"));
        t.insert(QStringLiteral("x"), 0.0);
        t.insert(QStringLiteral("y"), 0.0);
        t.insert(QStringLiteral("width"), 1.0);
        t.insert(QStringLiteral("height"), 1.0);
        t.insert(QStringLiteral("text"), toast_);
        parts << t;
    }
    // The fills and text boxes of the drawing, counted.
    if (!surface_.extraEntities().isEmpty()) {
        int fills = 0, texts = 0;
        for (const InkEntityPtr& e : surface_.extraEntities()) {
            if (e && e->kind() == InkEntityKind::shapeFill) ++fills;
            if (e && e->kind() == InkEntityKind::textBox) ++texts;
        }
        QVariantMap m;
        m.insert(QStringLiteral("name"), QStringLiteral("inkEntities"));
        m.insert(QStringLiteral("x"), 0.0);
        m.insert(QStringLiteral("y"), 0.0);
        m.insert(QStringLiteral("width"), 1.0);
        m.insert(QStringLiteral("height"), 1.0);
        m.insert(QStringLiteral("text"), QStringLiteral("fills %1 texts %2").arg(fills).arg(texts));
        parts << m;
    }
    // Where each decoration stands in canvas units: "id x,y" lines.
    if (!surface_.attrs().decorations.isEmpty()) {
        QStringList where;
        for (const Decoration& d : surface_.attrs().decorations)
            where << QStringLiteral("%1 %2,%3").arg(d.id).arg(qRound(d.anchor.dx)).arg(qRound(d.anchor.dy));
        QVariantMap m;
        m.insert(QStringLiteral("name"), QStringLiteral("inkDecorations"));
        m.insert(QStringLiteral("x"), 0.0);
        m.insert(QStringLiteral("y"), 0.0);
        m.insert(QStringLiteral("width"), 1.0);
        m.insert(QStringLiteral("height"), 1.0);
        m.insert(QStringLiteral("text"), where.join(QLatin1Char('\n')));
        parts << m;
    }
    if (!surface_.editing()) return parts;
    auto add = [&](const QString& name, const QRectF& r, const QString& kind, const QString& text) {
        QVariantMap m;
        m.insert(QStringLiteral("name"), name);
        m.insert(QStringLiteral("x"), r.x());
        m.insert(QStringLiteral("y"), r.y());
        m.insert(QStringLiteral("width"), r.width());
        m.insert(QStringLiteral("height"), r.height());
        m.insert(QStringLiteral("kind"), kind);
        m.insert(QStringLiteral("text"), text);
        parts << m;
    };
    const QRectF frame = chrome_.frame();
    add(chrome_.layout() == InkChromeLayout::rail ? QStringLiteral("inkRail") : QStringLiteral("inkDock"), frame,
        chrome_.dockExpanded() ? QStringLiteral("expanded") : QString(), QString());
    // Scrolled out of the frame, a control is not there to click.
    for (const InkChromeControl& c : chrome_.controls()) {
        if (c.kind == InkChromeControl::Kind::divider) continue;
        const QRectF shown = c.rect.intersected(frame);
        if (shown.height() < c.rect.height() / 2 || shown.width() < c.rect.width() / 2) continue;
        add(QStringLiteral("inkTool_") + c.id, shown,
            c.active ? QStringLiteral("active") : (c.enabled ? QStringLiteral("idle") : QStringLiteral("disabled")),
            c.tooltip);
    }
    if (!chrome_.statusRect().isEmpty())
        add(QStringLiteral("inkStatus"), chrome_.statusRect(), QString(), chrome_.statusText());
    // The selection's box, its rotate knob and its bar's buttons, in item
    // coordinates.
    const InkCanvasSelection& sel = surface_.selection();
    if (surface_.tool() == InkTool::select && sel.hasSelection()) {
        const InkViewMatrix m = surface_.viewport().matrix();
        auto toItem = [&](const QRectF& r) { return QRectF(m.map(r.topLeft()), m.map(r.bottomRight())); };
        if (const auto box = sel.box()) {
            add(QStringLiteral("inkSelection"), toItem(*box), QString(),
                QStringLiteral("%1 strokes %2 entities").arg(sel.strokeIds().size()).arg(sel.entityIds().size()));
            const QPointF knob = m.map(handlePosition(SelectionHandle::rotate, *box));
            add(QStringLiteral("inkSelectionRotate"), QRectF(knob - QPointF(4, 4), QSizeF(8, 8)), QString(), QString());
        }
        if (const auto bar = sel.actionBarRect(surface_.canvasSize())) {
            const char* names[] = {"copy", "cut", "delete", "paste"};
            for (int i = 0; i < 4; ++i) {
                const QRectF b(bar->left() + i * 36, bar->top(), 36, 36);
                const bool on = i < 3 || InkStrokeClipboard::hasContent();
                add(QStringLiteral("inkSelAction_") + QLatin1String(names[i]), toItem(b),
                    on ? QStringLiteral("idle") : QStringLiteral("disabled"), QString());
            }
        }
    }
    if (!tooltipShown_.isEmpty()) add(QStringLiteral("inkTooltip"), QRectF(0, 0, 1, 1), QString(), tooltipShown_);
    if (textOverlay_) parts << textOverlay_->itemMapParts();
    if (eyedropper_)
        add(QStringLiteral("inkEyedropperHint"), QRectF(8, 8, std::max(1.0, width() - 16), 26), QString(),
            bilingual(QStringLiteral("Tap the drawing to pick a colour · Esc to cancel"), QStringLiteral("点按画布任意处取色 · Esc 取消")));
    return parts;
}

InkTextEditOverlay* CanvasInkRenderer::textOverlay() const { return textOverlay_.data(); }

DecorationLayerItem* CanvasInkRenderer::decorationLayer() const { return decoLayer_.data(); }

void CanvasInkRenderer::syncDecorationLayer() {
    if (!decoHost_ && surface_.attrs().decorations.isEmpty()) return;
    ensureDecorationLayer();
}

void CanvasInkRenderer::ensureDecorationLayer() {
    if (!decoHost_) {
        decoHost_ = std::make_unique<InkCanvasDecorationHost>(surface_, this);
        decoHost_->setPage(in_.pagePaperColorHex, in_.noteId);
        const QPointer<CanvasInkRenderer> self(this);
        auto* layer = new InkDecorationLayerItem(this, [self](const QPointF& p) {
            return self && self->surface_.editing() && (self->chrome_.covers(p) || self->minimapRect().contains(p));
        });
        layer->setObjectName(QStringLiteral("inkDecorationLayer"));
        layer->setZ(3);
        layer->setClip(true);
        layer->setSize(size());
        layer->setHost(decoHost_.get());
        decoLayer_ = layer;
        // Its toolbar and panels, as on the page.
        if (QQuickItem* context = ink_popover::engineItem(this); context && qmlEngine(context)) {
            QQmlComponent component(qmlEngine(context));
            component.setData("import QtQuick\nimport Tessik\nDecorationEditOverlay { canAnchor: false }\n",
                              QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/decoration_overlay.qml")));
            auto* overlay = qobject_cast<QQuickItem*>(component.create(qmlContext(context)));
            if (overlay) {
                QQmlEngine::setObjectOwnership(overlay, QQmlEngine::CppOwnership);
                overlay->setParentItem(this);
                overlay->setZ(4);
                overlay->setProperty("layerItem", QVariant::fromValue(static_cast<QObject*>(layer)));
                overlay->setProperty("chinese", interfaceIsChinese());
                decoOverlay_ = overlay;
            } else {
                qWarning("[InkCanvas] decoration toolbar: %s", qPrintable(component.errorString()));
            }
        }
    }
    decoLayer_->setSize(size());
    if (decoOverlay_) decoOverlay_->setSize(size());
    decoHost_->setPage(in_.pagePaperColorHex, in_.noteId);
    decoHost_->changed();
}

QString CanvasInkRenderer::addDecoration(const Decoration& d) {
    if (in_.readOnly) return {};
    ensureDecorationLayer();
    const QString id = decoHost_->add(d, QDateTime::currentMSecsSinceEpoch() * 1000);
    if (decoLayer_) decoLayer_->interaction().select(id);
    return id;
}

QCoro::Task<void> CanvasInkRenderer::openStickerPanel() {
    QQuickItem* context = ink_popover::engineItem(this);
    if (!context || in_.readOnly) co_return;
    const std::weak_ptr<bool> alive = alive_;
    // The picker is no press outside the block.
    ++popoversOpen_;
    const std::optional<Decoration> picked = co_await pickDecorationFromStickerPanel(context, in_.pagePaperColorHex);
    if (alive.expired()) co_return;
    --popoversOpen_;
    if (picked) addDecoration(*picked);
}

void CanvasInkRenderer::syncTextOverlay() {
    const bool wanted = surface_.editing() && surface_.tool() == InkTool::text && surface_.textEdit().editing();
    if (!wanted && !textOverlay_) return;
    if (!textLayer_) {
        textLayer_ = new QQuickItem(this);
        textLayer_->setObjectName(QStringLiteral("inkTextLayer"));
        textLayer_->setClip(true);
        textOverlay_ = new InkTextEditOverlay(this, surface_, textLayer_);
    }
    textLayer_->setSize(size());
    textOverlay_->setSize(size());
    textOverlay_->sync();
}

// ---- Painting ---------------------------------------------------------------------------

void CanvasInkRenderer::paint(QPainter* p) {
    using namespace cir_detail;
    const QRectF box = boundingRect();
    const QColor paper = paperColor();
    const QColor ink = inkColor();
    p->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath frame;
    if (surface_.fullscreen()) frame.addRect(box);
    else frame.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p->fillPath(frame, paper);
    const bool editing = surface_.editing();
    if (surface_.loadPhase() == InkLoadPhase::ready) {
        p->save();
        p->setClipPath(frame);
        const InkViewMatrix m = surface_.viewport().matrix();
        p->translate(m.tx, m.ty);
        p->scale(m.scale, m.scale);
        const QSizeF canvas = surface_.canvasSize();
        const InkCanvasAttrs& a = previewAttrs_ ? *previewAttrs_ : surface_.attrs();
        PaperBackground bg;
        bg.paperStyle = a.paperStyle;
        bg.paperColorHex = in_.pagePaperColorHex;
        bg.lineColor = a.lineColorHex;
        bg.lineStyle = a.lineStyle;
        bg.lineHeight = a.lineHeight;
        bg.showRows = true;
        bg.paint(p, canvas);
        InkCanvasPainter painter;
        // A moving selection is drawn apart, at the pointer, over the rest.
        const InkCanvasSelection& sel = surface_.selection();
        const bool moving = editing && surface_.tool() == InkTool::select && sel.moving();
        painter.strokes = moving ? sel.stillStrokes() : surface_.visibleStrokes();
        painter.extraEntities = moving ? sel.stillExtras() : surface_.visibleExtras();
        painter.canvasSize = canvas;
        painter.backgroundColor = paper;
        painter.layerOrder = surface_.paintLayerOrder();
        painter.layerOpacity = surface_.paintLayerOpacity();
        painter.tileCache = painter.layerOrder.isEmpty() ? &surface_.tileCache() : nullptr;
        if (auto a0 = m.unmap(box.topLeft()), a1 = m.unmap(box.bottomRight()); a0 && a1)
            painter.visibleRect = QRectF(*a0, *a1).normalized().intersected(QRectF(QPointF(0, 0), canvas));
        painter.paint(p, canvas);
        if (moving) movingItems_.paint(p, sel.movingStrokes(), sel.movingExtras(), sel.moveDelta());
        else movingItems_.clear();
        ActiveStrokePainter live;
        live.liveStroke = std::make_shared<const std::optional<InkStroke>>(surface_.liveStroke());
        live.paint(p, canvas);
        if (editing && surface_.tool() == InkTool::select) paintSelection(p);
        p->restore();
        if (surface_.attrs().strokeCount == 0 && surface_.strokes().isEmpty() && !editing) {
            centredText(p, box.adjusted(16, 0, -16, -24), bilingual(QStringLiteral("Empty drawing"), QStringLiteral("空白画板")),
                        QVwithOpacity(ink, 0.7), 13, true);
            centredText(p, box.adjusted(16, 28, -16, 0),
                        bilingual(QStringLiteral("Double-tap to enter edit mode and start drawing"),
                                  QStringLiteral("双击进入编辑模式开始书写")),
                        QVwithOpacity(ink, 0.45), 11.5);
        }
    } else {
        const bool error = surface_.loadPhase() == InkLoadPhase::error;
        const double alpha = surface_.loadPhase() == InkLoadPhase::loading ? 0.75 : 0.55;
        centredText(p, box.adjusted(16, 0, -16, 0), stateText(), error ? QColor(0xFFE53935) : QVwithOpacity(ink, alpha), 13);
    }
    if (!editing && hovering_ && !in_.readOnly && surface_.loadPhase() == InkLoadPhase::ready) {
        const QString hint = bilingual(QStringLiteral("Double-tap to edit"), QStringLiteral("双击进入编辑"));
        QFont f = p->font();
        f.setPixelSize(12);
        f.setBold(false);
        p->setFont(f);
        const QSizeF size(p->fontMetrics().horizontalAdvance(hint) + 16, 22);
        const QRectF chip(box.center().x() - size.width() / 2, box.bottom() - 8 - size.height(), size.width(), size.height());
        p->setPen(QPen(QVwithOpacity(ink, 0.1), 1));
        p->setBrush(QVwithOpacity(paper, 0.85));
        p->drawRoundedRect(chip, 4, 4);
        p->setPen(QVwithOpacity(ink, 0.45));
        p->drawText(chip, Qt::AlignCenter, hint);
    }
    if (editing) paintMinimap(p);
    if (editing) paintChrome(p);
    if (editing && eyedropper_) paintEyedropperHint(p);
    paintToast(p);
    paintResizeHandle(p);
    const double borderAlpha = surface_.fullscreen() ? 0 : (editing ? 0.18 : (hovering_ ? 0.30 : 0));
    if (borderAlpha > 0) {
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(QVwithOpacity(ink, borderAlpha), 1));
        p->drawPath(frame);
    }
}

QRectF CanvasInkRenderer::minimapRect() const {
    if (!surface_.editing()) return {};
    const QSizeF map = InkCanvasViewport::minimapSize(surface_.canvasSize());
    const QRectF box = boundingRect();
    // A block too small for it shows none.
    if (box.width() < map.width() + 40 || box.height() < map.height() + 40) return {};
    // Above the dock, which spans the bottom edge.
    const double bottom = chrome_.layout() == InkChromeLayout::dock ? chrome_.frame().top() : box.bottom();
    if (bottom - box.top() < map.height() + 40) return {};
    return QRectF(box.right() - 10 - map.width(), bottom - 10 - map.height(), map.width(), map.height());
}

void CanvasInkRenderer::navigateMinimap(const QPointF& local) {
    const QRectF r = minimapRect();
    if (r.isEmpty()) return;
    const QSizeF canvas = surface_.canvasSize();
    // The tapped point comes to the middle of the view the user looks at; a
    // region of the canvas's own size put it off screen in a smaller block.
    surface_.viewport().centerOnCanvasPoint(InkCanvasViewport::minimapCanvasPoint(local - r.topLeft(), r.size(), canvas),
                                            size());
}

void CanvasInkRenderer::paintMinimap(QPainter* p) {
    const QSizeF canvas = surface_.canvasSize();
    const QRectF r = minimapRect();
    if (r.isEmpty()) return;
    const QSizeF map = r.size();
    const QColor paper = paperColor(), ink = inkColor();
    p->save();
    p->setPen(QPen(QVwithOpacity(ink, 0.22), 1));
    p->setBrush(paper);
    p->drawRoundedRect(r.adjusted(-1, -1, 1, 1), 6, 6);
    p->setClipRect(r);
    p->translate(r.topLeft());
    const QList<InkStroke> strokes = surface_.visibleStrokes();
    if (!minimap_.drawn || !minimap_.strokes.isSharedWith(strokes) || minimap_.canvas != canvas ||
        minimap_.paper != paper || minimap_.image.size() != map.toSize()) {
        minimap_.drawn = true;
        minimap_.strokes = strokes;
        minimap_.canvas = canvas;
        minimap_.paper = paper;
        minimap_.image = QImage(map.toSize(), QImage::Format_ARGB32_Premultiplied);
        minimap_.image.fill(paper);
        QPainter mp(&minimap_.image);
        mp.setRenderHint(QPainter::Antialiasing, true);
        mp.scale(map.width() / canvas.width(), map.height() / canvas.height());
        for (const InkStroke& s : strokes) {
            if (s.points.isEmpty()) continue;
            QPen pen(QColor::fromRgba(s.color), std::clamp(s.width * 0.8, 0.6, 32.0), Qt::SolidLine, Qt::RoundCap,
                     Qt::RoundJoin);
            mp.setPen(pen);
            if (s.points.size() == 1) {
                mp.drawPoint(QPointF(s.points[0].x(), s.points[0].y()));
                continue;
            }
            QPolygonF line;
            for (const InkPoint& pt : s.points) line << QPointF(pt.x(), pt.y());
            mp.drawPolyline(line);
        }
    }
    p->drawImage(QPointF(0, 0), minimap_.image);
    if (auto view = InkCanvasViewport::minimapViewRect(surface_.viewport().matrix(), map, canvas)) {
        p->setPen(QPen(QVwithOpacity(ink, 0.75), 1.2));
        p->setBrush(QVwithOpacity(ink, 0.08));
        p->drawRect(*view);
    }
    p->restore();
}

// ---- Input ------------------------------------------------------------------------------

InkPointerEvent CanvasInkRenderer::toCanvas(InkPointerEvent e) const {
    if (auto c = surface_.viewport().matrix().unmap(e.position)) e.position = *c;
    return e;
}

void CanvasInkRenderer::rebuildCollector() {
    if (collector_->isDrawing()) return;
    if (auto cfg = surface_.collectorConfig()) collector_->setConfig(*cfg);
}

bool CanvasInkRenderer::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            if (tabletEvent(static_cast<QTabletEvent*>(e))) return true;
            break;
        default: break;
    }
    return QQuickPaintedItem::event(e);
}

bool CanvasInkRenderer::tabletEvent(QTabletEvent* e) {
    if (in_.readOnly || !surface_.editing()) return false;
    const QPointF local = e->points().isEmpty() ? e->position() : mapFromScene(e->points().first().scenePosition());
    const bool inside = boundingRect().contains(local);
    if (e->type() == QEvent::TabletPress && !inside) return false;
    if (e->type() != QEvent::TabletPress && !tabletDown_) return false;
    tabletSeen_ = true;
    tabletDown_ = e->type() != QEvent::TabletRelease;
    const InkPointerEvent p = tessik::ink_pointer_input::fromTablet(e, local);
    // Accepted, so no mouse press is made of it to draw the stroke twice.
    e->accept();
    if (e->type() == QEvent::TabletPress && chrome_.covers(local)) {
        if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
        chromePress(local, e->globalPosition());
        return true;
    }
    if (chromePressed_) {
        if (e->type() == QEvent::TabletRelease) chromeRelease(local);
        return true;
    }
    if (e->type() == QEvent::TabletPress && pointPress(local)) {
        if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
        tabletPoint_ = true;
        return true;
    }
    if (tabletPoint_) {
        if (e->type() == QEvent::TabletMove) pointMove(local, e->modifiers() & Qt::ShiftModifier);
        if (e->type() == QEvent::TabletRelease) {
            tabletPoint_ = false;
            pointRelease(local, e->modifiers() & Qt::ShiftModifier);
        }
        return true;
    }
    switch (e->type()) {
        case QEvent::TabletPress:
            if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
            surface_.gestures().onPointerDown(p);
            rebuildCollector();
            if (surface_.collectorConfig()) collector_->pointerDown(toCanvas(p));
            break;
        case QEvent::TabletMove:
            surface_.gestures().onPointerMove(p);
            collector_->pointerMove(toCanvas(p));
            break;
        default:
            surface_.gestures().onPointerUp(p);
            collector_->pointerUp(toCanvas(p));
            break;
    }
    return true;
}

bool CanvasInkRenderer::pointPress(const QPointF& local) {
    InkPointerEvent at;
    at.position = local;
    const QPointF c = toCanvas(at).position;
    if (eyedropper_) {
        eyedropperPressed_ = true;
        return true;
    }
    switch (surface_.tool()) {
        case InkTool::select: {
            // The bar keeps its presses: a press there acts and selects nothing.
            // A handle under the bar (a selection near the top) is the handle's.
            const auto box = surface_.selection().box();
            const bool onHandle = box && surface_.selection().hasSelection() &&
                                  hitHandle(c, *box, InkCanvasSelection::kHandleRadius) != SelectionHandle::none;
            if (const QString action = onHandle ? QString() : selectionActionAt(c); !action.isEmpty()) {
                runSelectionAction(action);
                return true;
            }
            selectDrag_ = true;
            surface_.selection().press(c);
            return true;
        }
        case InkTool::fill: fillPressed_ = true; return true;
        case InkTool::text: textPressed_ = true; return true;
        default: return false;
    }
}

void CanvasInkRenderer::pointMove(const QPointF& local, bool shift) {
    if (!selectDrag_) return;
    InkPointerEvent at;
    at.position = local;
    surface_.selection().move(toCanvas(at).position, shift);
}

bool CanvasInkRenderer::pointRelease(const QPointF& local, bool shift) {
    InkPointerEvent at;
    at.position = local;
    const QPointF c = toCanvas(at).position;
    if (eyedropperPressed_) {
        eyedropperPressed_ = false;
        sampleAt(c);
        return true;
    }
    if (fillPressed_) {
        fillPressed_ = false;
        const QString message = surface_.fillAt(c);
        if (!message.isEmpty()) showToast(message, std::chrono::milliseconds(2000));
        return true;
    }
    if (selectDrag_) {
        selectDrag_ = false;
        surface_.selection().move(c, shift);
        surface_.selection().release();
        return true;
    }
    if (textPressed_) {
        textPressed_ = false;
        const QString message = surface_.textEdit().tap(c);
        if (!message.isEmpty()) showToast(message, std::chrono::milliseconds(2000));
        return true;
    }
    return false;
}

void CanvasInkRenderer::pointCancel() {
    fillPressed_ = false;
    textPressed_ = false;
    eyedropperPressed_ = false;
    if (selectDrag_) {
        selectDrag_ = false;
        surface_.selection().cancel();
    }
}

void CanvasInkRenderer::mousePressEvent(QMouseEvent* e) {
    if (in_.readOnly) {
        e->ignore();
        return;
    }
    // A stylus already drew this press through its tablet events.
    if (tabletSeen_ && e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::Stylus) {
        e->accept();
        return;
    }
    e->accept();
    if (e->button() == Qt::RightButton) {
        if (in_.onSecondaryClickHandled) in_.onSecondaryClickHandled();
        showContextMenuAt(e->globalPosition());
        return;
    }
    if (e->button() == Qt::LeftButton && resizeHandleShown() && resizeHandleRect().contains(e->position())) {
        resizing_ = true;
        setKeepMouseGrab(true);
        surface_.beginInlineResize(e->globalPosition().y());
        QQuickPaintedItem::update();
        return;
    }
    if (!surface_.editing()) {
        // A tap on the preview puts the keyboard away (the caret in the
        // note's text, the on-screen keyboard); the second tap of a double
        // tap then starts editing.
        if (e->button() == Qt::LeftButton) releaseKeyboard();
        return;
    }
    if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
    setKeepMouseGrab(true);
    if (chrome_.covers(e->position())) {
        if (e->button() == Qt::LeftButton) chromePress(e->position(), e->globalPosition());
        else chromePressed_ = QString();
        return;
    }
    if (eyedropper_) {
        if (e->button() == Qt::LeftButton) pointPress(e->position());
        return;
    }
    if (e->button() == Qt::LeftButton && minimapRect().contains(e->position())) {
        minimapDrag_ = true;
        navigateMinimap(e->position());
        return;
    }
    // The middle button pans; so does the primary one while Space is held
    // or the pan mode is on.
    if (e->button() == Qt::MiddleButton ||
        (e->button() == Qt::LeftButton && (surface_.spaceHeld() || surface_.navMode()))) {
        middlePanLast_ = e->position();
        return;
    }
    if (surface_.tool() == InkTool::select || surface_.tool() == InkTool::fill || surface_.tool() == InkTool::text) {
        if (e->button() == Qt::LeftButton) pointPress(e->position());
        return;
    }
    InkPointerEvent p = tessik::ink_pointer_input::fromSinglePoint(e, InkPointerKind::mouse);
    p.primaryButton = e->button() == Qt::LeftButton;
    rebuildCollector();
    if (surface_.collectorConfig()) collector_->pointerDown(toCanvas(p));
}

void CanvasInkRenderer::releaseKeyboard() {
    if (QQuickWindow* w = window()) {
        if (QQuickItem* holder = w->activeFocusItem(); holder && holder != this) holder->setFocus(false);
    }
    if (QInputMethod* im = QGuiApplication::inputMethod()) im->hide();
}

void CanvasInkRenderer::mouseMoveEvent(QMouseEvent* e) {
    if (resizing_) {
        // The block grows under the pointer: its global position, not one in
        // an item that moves with the drag.
        surface_.moveInlineResize(e->globalPosition().y());
        return;
    }
    if (chromePressed_) return;
    if (minimapDrag_) {
        navigateMinimap(e->position());
        return;
    }
    if (middlePanLast_) {
        surface_.viewport().panByDelta(e->position() - *middlePanLast_);
        middlePanLast_ = e->position();
        return;
    }
    if (selectDrag_) {
        pointMove(e->position(), e->modifiers() & Qt::ShiftModifier);
        return;
    }
    collector_->pointerMove(toCanvas(tessik::ink_pointer_input::fromSinglePoint(e, InkPointerKind::mouse)));
}

void CanvasInkRenderer::mouseReleaseEvent(QMouseEvent* e) {
    if (resizing_) {
        resizing_ = false;
        surface_.endInlineResize();
        setKeepMouseGrab(false);
        QQuickPaintedItem::update();
        return;
    }
    if (chromePressed_) {
        chromeRelease(e->position());
        setKeepMouseGrab(false);
        return;
    }
    if (minimapDrag_) {
        minimapDrag_ = false;
        setKeepMouseGrab(false);
        return;
    }
    if (middlePanLast_) {
        middlePanLast_.reset();
        setKeepMouseGrab(false);
        return;
    }
    if (pointRelease(e->position(), e->modifiers() & Qt::ShiftModifier)) {
        setKeepMouseGrab(false);
        return;
    }
    collector_->pointerUp(toCanvas(tessik::ink_pointer_input::fromSinglePoint(e, InkPointerKind::mouse)));
    setKeepMouseGrab(false);
}

void CanvasInkRenderer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (in_.readOnly) {
        e->ignore();
        return;
    }
    e->accept();
    if (!surface_.editing()) {
        if (e->button() == Qt::LeftButton) enterEditMode();
        return;
    }
    // A double click on the status line toggles full screen.
    if (e->button() == Qt::LeftButton && chrome_.statusRect().contains(e->position())) {
        chromePressed_.reset();
        toggleFullscreen();
        return;
    }
    // While editing the second press of a double click draws as any press.
    mousePressEvent(e);
}

void CanvasInkRenderer::mouseUngrabEvent() {
    if (resizing_) {
        resizing_ = false;
        surface_.endInlineResize();
    }
    longPressTimer_.reset();
    if (!tabletPoint_ && !touchPoint_) pointCancel();
    chromePressed_.reset();
    middlePanLast_.reset();
    minimapDrag_ = false;
    if (collector_->isDrawing()) surface_.collectorController().cancelActiveStroke();
}

void CanvasInkRenderer::touchEvent(QTouchEvent* e) {
    if (in_.readOnly || !surface_.editing()) {
        e->ignore();
        return;
    }
    e->accept();
    setKeepTouchGrab(true);
    for (const QEventPoint& pt : e->points()) {
        const InkPointerEvent p = tessik::ink_pointer_input::fromTouchPoint(e, pt);
        // One finger on the chrome taps it and draws nothing.
        if (pt.state() == QEventPoint::Pressed && chrome_.covers(pt.position()) && !chromePressed_ &&
            surface_.gestures().trackedFingers() == 0) {
            chromeTouch_ = pt.id();
            chromePress(pt.position(), pt.globalPosition());
            continue;
        }
        if (chromeTouch_ && *chromeTouch_ == pt.id()) {
            if (pt.state() == QEventPoint::Released) {
                chromeTouch_.reset();
                if (chromePressed_) chromeRelease(pt.position());
            }
            continue;
        }
        if (touchPoint_ && *touchPoint_ == pt.id()) {
            if (pt.state() == QEventPoint::Updated) pointMove(pt.position(), false);
            if (pt.state() == QEventPoint::Released) {
                touchPoint_.reset();
                pointRelease(pt.position(), false);
            }
            continue;
        }
        if (pt.state() == QEventPoint::Pressed && touchPoint_) {
            // A second finger makes a gesture: the first one's tool lets go.
            touchPoint_.reset();
            pointCancel();
        } else if (pt.state() == QEventPoint::Pressed && surface_.gestures().trackedFingers() == 0 && pointPress(pt.position())) {
            touchPoint_ = pt.id();
            continue;
        }
        switch (pt.state()) {
            case QEventPoint::Pressed:
                surface_.gestures().onPointerDown(p);
                rebuildCollector();
                // A second finger makes a gesture: it cancelled the first
                // finger's stroke and starts none of its own.
                if (surface_.gestures().trackedFingers() < 2 && surface_.collectorConfig())
                    collector_->pointerDown(toCanvas(p));
                break;
            case QEventPoint::Updated:
                surface_.gestures().onPointerMove(p);
                collector_->pointerMove(toCanvas(p));
                break;
            case QEventPoint::Released:
                surface_.gestures().onPointerUp(p);
                collector_->pointerUp(toCanvas(p));
                break;
            default: break;
        }
    }
    if (e->type() == QEvent::TouchEnd) setKeepTouchGrab(false);
}

void CanvasInkRenderer::touchUngrabEvent() {
    chromeTouch_.reset();
    if (touchPoint_) {
        touchPoint_.reset();
        pointCancel();
    }
    chromePressed_.reset();
    if (collector_->isDrawing()) surface_.collectorController().cancelActiveStroke();
}

void CanvasInkRenderer::wheelEvent(QWheelEvent* e) {
    // Over the rail or the dock the wheel scrolls their controls.
    if (surface_.editing() && chrome_.covers(e->position())) {
        const QPoint d = e->angleDelta();
        chrome_.scroll(e->position(), -(std::abs(d.y()) >= std::abs(d.x()) ? d.y() : d.x()) / 3.0);
        QQuickPaintedItem::update();
        e->accept();
        return;
    }
    // Wheel up (a positive angle) zooms in; outside edit mode the editor scrolls.
    if (surface_.wheel(e->position(), -e->angleDelta().y())) e->accept();
    else e->ignore();
}

void CanvasInkRenderer::hoverEnterEvent(QHoverEvent*) {
    if (hovering_) return;
    hovering_ = true;
    QQuickPaintedItem::update();
}

void CanvasInkRenderer::hoverMoveEvent(QHoverEvent* e) {
    hoverChrome(e->position());
    const bool overHandle = resizeHandleShown() && resizeHandleRect().contains(e->position());
    if (overHandle) setCursor(Qt::SizeVerCursor);
    else unsetCursor();
}

void CanvasInkRenderer::hoverLeaveEvent(QHoverEvent*) {
    hoverChrome(std::nullopt);
    if (!hovering_) return;
    hovering_ = false;
    QQuickPaintedItem::update();
}

bool CanvasInkRenderer::handleKey(QKeyEvent* e, bool release) {
    // A selected decoration takes Escape and Delete before the drawing.
    if (!release && decoLayer_ && decoLayer_->hasSelection()) {
        if (e->key() == Qt::Key_Escape) {
            decoLayer_->interaction().clearSelection();
            return true;
        }
        if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) && !in_.readOnly) {
            decoLayer_->deleteSelected();
            return true;
        }
    }
    const auto key = cir_detail::keyOf(e, release);
    if (!key) return false;
    const bool wasEditing = surface_.editing();
    const bool handled = surface_.handleKey(*key);
    if (wasEditing && !surface_.editing()) setFocus(false);
    return handled;
}

void CanvasInkRenderer::keyPressEvent(QKeyEvent* e) {
    if (eyedropper_ && e->key() == Qt::Key_Escape) {
        cancelEyedropper();
        e->accept();
        return;
    }
    // In full screen Escape brings the drawing back, still in edit mode.
    if (surface_.fullscreen() && e->key() == Qt::Key_Escape &&
        !(surface_.tool() == InkTool::select && surface_.selection().hasState())) {
        if (!e->isAutoRepeat()) toggleFullscreen();
        e->accept();
        return;
    }
    if (handleKey(e, false)) e->accept();
    else e->ignore();
}

void CanvasInkRenderer::keyReleaseEvent(QKeyEvent* e) {
    if (handleKey(e, true)) e->accept();
    else e->ignore();
}

void CanvasInkRenderer::focusInEvent(QFocusEvent* e) {
    QQuickPaintedItem::focusInEvent(e);
    if (hadFocus_) return;
    hadFocus_ = true;
    if (in_.onEmbeddedFocus) in_.onEmbeddedFocus();
}

void CanvasInkRenderer::focusOutEvent(QFocusEvent* e) {
    QQuickPaintedItem::focusOutEvent(e);
    if (!hadFocus_) return;
    hadFocus_ = false;
    if (in_.onEmbeddedFocusReturn) in_.onEmbeddedFocusReturn();
}

void CanvasInkRenderer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() == oldGeometry.size() || newGeometry.isEmpty()) return;
    layOutChrome();
    // The layers over the drawing cover it.
    for (QQuickItem* over : {static_cast<QQuickItem*>(textLayer_.data()), static_cast<QQuickItem*>(textOverlay_.data()),
                             static_cast<QQuickItem*>(decoLayer_.data()), decoOverlay_.data()})
        if (over) over->setSize(newGeometry.size());
    // After the layout: a fit may ask the editor for another block height.
    const std::weak_ptr<bool> alive = alive_;
    const QSizeF size = newGeometry.size();
    QMetaObject::invokeMethod(
        this,
        [this, alive, size] {
            if (alive.expired() || size != this->size()) return;
            surface_.viewportLaidOut(size);
        },
        Qt::QueuedConnection);
}

void CanvasInkRenderer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) watchWindow(value.window);
}

void CanvasInkRenderer::watchWindow(QQuickWindow* w) {
    if (watched_ == w) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = w;
    if (watched_) watched_->installEventFilter(this);
}

bool CanvasInkRenderer::eventFilter(QObject* watched, QEvent* e) {
    if (watched != watched_ || !surface_.editing()) return false;
    // Tablet events reach items only through handlers; the window's are
    // taken here, within the canvas and while the pen is down.
    if (e->type() == QEvent::TabletPress || e->type() == QEvent::TabletMove || e->type() == QEvent::TabletRelease) {
        if (tabletEvent(static_cast<QTabletEvent*>(e))) return true;
    }
    std::optional<QPointF> at;
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::TouchBegin || e->type() == QEvent::TabletPress) {
        const auto* pe = static_cast<QPointerEvent*>(e);
        if (!pe->points().isEmpty()) at = pe->points().first().scenePosition();
    }
    if (!at) return false;
    if (mapRectToScene(boundingRect()).contains(*at)) return false;
    // A press in a menu or popover of the chrome is no press outside.
    if (popoversOpen_ > 0) return false;
    // A press outside the block ends editing; the press goes on as it would.
    setFocus(false);
    surface_.leaveEditMode(true);
    return false;
}

// ---- Tool chrome ------------------------------------------------------------------------

namespace tessik::detail_canvas_ink_renderer {

// A menu needs an item QML made (for its engine): the surface is made in
// C++, so the nearest such item above it.
// Where a panel of this size opens at `global` so that it stays inside the
// window, 8 from its edges (its left and top edge first).
QPointF keepInside(const QQuickWindow* w, const QPointF& global, const QSizeF& panel) {
    QPointF at = w->mapFromGlobal(global);
    const QSizeF room = w->size();
    if (at.x() + panel.width() + 8 > room.width())
        at.setX(std::clamp(room.width() - panel.width() - 8, 8.0, std::max(8.0, room.width())));
    if (at.y() + panel.height() + 8 > room.height())
        at.setY(std::clamp(room.height() - panel.height() - 8, 8.0, std::max(8.0, room.height())));
    return w->mapToGlobal(at);
}

// The question before a layer merge or delete; true for its confirm button.
QCoro::Task<bool> askLayers(CanvasInkRenderer* self, std::weak_ptr<bool> alive, QString title, QString text,
                            QString confirm) {
    ConfirmDialogOptions q;
    q.surface = self->paperColor();
    q.ink = QVgetHighContrastInkColor(q.surface);
    q.title = std::move(title);
    q.text = std::move(text);
    q.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 {QStringLiteral("confirm"), std::move(confirm), QStringLiteral("danger")}};
    auto asking = showConfirmDialog(ink_popover::engineItem(self), q);
    const QString answer = co_await std::move(asking);
    co_return !alive.expired() && answer == u"confirm";
}

using ink_popover::qmlString;

QString widthText(double w) {
    return (std::abs(w - std::round(w)) < 1e-9 ? QString::number(qint64(std::round(w))) : QString::number(w, 'f', 1)) +
           QStringLiteral("px");
}

}  // namespace tessik::detail_canvas_ink_renderer

void CanvasInkRenderer::layOutChrome() {
    chrome_.layOut(size(), width());
    if (!hoveredControl_.isEmpty() && !chrome_.control(hoveredControl_)) hoverChrome(std::nullopt);
}

QString CanvasInkRenderer::shownTooltip() const { return tooltipShown_; }

void CanvasInkRenderer::hoverChrome(const std::optional<QPointF>& local) {
    QString id;
    if (local && surface_.editing())
        if (const InkChromeControl* c = chrome_.controlAt(*local)) id = c->id;
    if (id == hoveredControl_) return;
    hoveredControl_ = id;
    tooltipTimer_.reset();
    if (!tooltipShown_.isEmpty()) {
        tooltipShown_.clear();
        QQuickPaintedItem::update();
        emit changed();
    }
    if (id.isEmpty()) return;
    const std::weak_ptr<bool> alive = alive_;
    tooltipTimer_ = timers_->startSingleShot(std::chrono::milliseconds(400), [this, alive, id] {
        if (alive.expired() || hoveredControl_ != id) return;
        const InkChromeControl* c = chrome_.control(id);
        if (!c) return;
        tooltipShown_ = c->tooltip;
        QQuickPaintedItem::update();
        emit changed();
    });
}

bool CanvasInkRenderer::chromePress(const QPointF& local, const QPointF& global) {
    // A press puts the tooltip away; the next hover brings it again.
    tooltipTimer_.reset();
    if (!tooltipShown_.isEmpty()) {
        tooltipShown_.clear();
        QQuickPaintedItem::update();
    }
    const InkChromeControl* c = chrome_.controlAt(local);
    chromePressed_ = c ? c->id : QString();
    longPressTimer_.reset();
    if (!c || !c->enabled) return true;
    if (c->kind == InkChromeControl::Kind::button && InkCanvasChrome::isPenButton(c->id)) {
        // Held, a pen button opens its nib menu and the release selects nothing.
        const std::weak_ptr<bool> alive = alive_;
        const QString id = c->id;
        longPressTimer_ = timers_->startSingleShot(std::chrono::milliseconds(500), [this, alive, id] {
            if (alive.expired() || chromePressed_ != id) return;
            chromePressed_ = QString();
            openNibMenu(id);
        });
    }
    if (c->kind == InkChromeControl::Kind::colorChip || c->kind == InkChromeControl::Kind::widthChip ||
        c->kind == InkChromeControl::Kind::popoverButton) {
        // Popovers open on the press, at the pointer.
        chromePressed_ = QString();
        runChromeRequest(chrome_.tap(c->id), global);
    }
    return true;
}

bool CanvasInkRenderer::chromeRelease(const QPointF& local) {
    longPressTimer_.reset();
    const QString pressed = chromePressed_.value_or(QString());
    chromePressed_.reset();
    const InkChromeControl* c = chrome_.controlAt(local);
    if (pressed.isEmpty() || !c || c->id != pressed) return true;
    const QRectF r = c->rect;
    runChromeRequest(chrome_.tap(pressed), mapToGlobal(QPointF(r.right(), r.top())));
    QQuickPaintedItem::update();
    emit changed();
    return true;
}

void CanvasInkRenderer::runChromeRequest(InkChromeRequest request, const QPointF& global) {
    switch (request) {
        case InkChromeRequest::none: break;
        case InkChromeRequest::morePensMenu: openMorePensMenu(global); break;
        case InkChromeRequest::colorPopover: openColorPopover(global); break;
        case InkChromeRequest::widthPopover: openWidthPopover(global); break;
        case InkChromeRequest::canvasSettingsPopover: openCanvasSettingsPopover(global); break;
        case InkChromeRequest::moreActionsPopover: openMoreActionsPopover(global); break;
        case InkChromeRequest::layersPopover: openLayersPopover(global); break;
        case InkChromeRequest::stickerPanel: {
            auto picking = openStickerPanel();
            break;
        }
    }
}

void CanvasInkRenderer::openCanvasSettingsPopover(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    const std::weak_ptr<bool> alive = alive_;
    InkCanvasSettingsPanel::Opening& opening = InkCanvasSettingsPanel::opening();
    opening.look = InkCanvasLook::of(previewAttrs_ ? *previewAttrs_ : in_.attrs);
    opening.page = {in_.pagePaperStyle, in_.pageLineStyle, in_.pageLineColorHex};
    // Each change shows at once and goes to the block.
    opening.listener = [this, alive](const InkCanvasLook& look) {
        if (alive.expired()) return;
        const InkCanvasAttrs next = look.appliedTo(in_.attrs);
        previewAttrs_ = next;
        QQuickPaintedItem::update();
        if (!(next == in_.attrs) && in_.onAttrsChanged) in_.onAttrsChanged(next);
    };
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source = QStringLiteral("import QtQuick\nimport Tessik\nInkCanvasSettingsPopover { ink: %1 }\n")
                               .arg(qmlString(inkColor().name(QColor::HexArgb)));
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/settings_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = keepInside(window(), global, QSizeF(280, 500));
    o.width = 280;
    ++popoversOpen_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive, global](const QVariant& value) {
        InkCanvasSettingsPanel::opening().listener = nullptr;
        if (alive.expired()) return;
        --popoversOpen_;
        // The size row: the size popover where this one was, once this
        // one has gone.
        if (value.toString() == u"size")
            QMetaObject::invokeMethod(
                this,
                [this, alive, global] {
                    if (!alive.expired()) openSizePopover(global);
                },
                Qt::QueuedConnection);
    });
}

void CanvasInkRenderer::openLayersPopover(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    const std::weak_ptr<bool> alive = alive_;
    InkLayersPanel::Opening& opening = InkLayersPanel::opening();
    opening.layers = surface_.effectiveLayers();
    opening.activeLayerId = surface_.effectiveActiveLayerId();
    opening.allocateLayerId = [this, alive]() -> std::optional<int> {
        if (alive.expired()) return std::nullopt;
        return surface_.allocateLayerId();
    };
    // Each change goes to the drawing while the popover is open.
    opening.onChanged = [this, alive](const InkLayersChange& change) {
        if (alive.expired()) return;
        surface_.applyLayersChange(change);
        layOutChrome();
        QQuickPaintedItem::update();
        emit changed();
    };
    opening.confirm = [this, alive](QString title, QString text, QString confirm) -> QCoro::Task<bool> {
        return askLayers(this, alive, std::move(title), std::move(text), std::move(confirm));
    };
    const double room = window()->width();
    const double width = std::clamp(room - 32, 240.0, 380.0);
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source = QStringLiteral("import QtQuick\nimport Tessik\nInkLayersPopover { ink: %1; paper: %2; width: %3 }\n")
                               .arg(qmlString(inkColor().name(QColor::HexArgb)), qmlString(paperColor().name(QColor::HexArgb)))
                               .arg(width - 20);
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/layers_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = keepInside(window(), global, QSizeF(width, 360));
    o.width = width;
    ++popoversOpen_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive](const QVariant&) {
        InkLayersPanel::opening() = {};
        if (alive.expired()) return;
        --popoversOpen_;
    });
}

void CanvasInkRenderer::openMoreActionsPopover(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    // Text boxes and fills alone are nothing to export or clear here.
    const bool content = !surface_.strokes().isEmpty();
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source =
        QStringLiteral("import QtQuick\nimport Tessik\nInkMorePopover { ink: %1; title: %2; exportLabel: %3; "
                       "clearLabel: %4; canExport: %5; canClear: %5 }\n")
            .arg(qmlString(inkColor().name(QColor::HexArgb)),
                 qmlString(bilingual(QStringLiteral("More"), QStringLiteral("更多"))),
                 qmlString(bilingual(QStringLiteral("Export drawing"), QStringLiteral("导出画板"))),
                 qmlString(bilingual(QStringLiteral("Clear"), QStringLiteral("清空"))),
                 content ? QStringLiteral("true") : QStringLiteral("false"));
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/more_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = keepInside(window(), global, QSizeF(220, 132));
    o.width = 220;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive, global](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        const QString chosen = value.toString();
        if (chosen.isEmpty()) return;
        // The panel is gone before the question or the export menu opens.
        QMetaObject::invokeMethod(
            this,
            [this, alive, global, chosen] {
                if (alive.expired()) return;
                if (chosen == u"export") openExportMenuAt(global);
                else if (chosen == u"clear") confirmClear();
            },
            Qt::QueuedConnection);
    });
}

void CanvasInkRenderer::openExportMenuAt(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    struct Format {
        const char* value;
        const char* glyph;
        QString label;
        QString description;
    };
    const QList<Format> formats = {
        {"svg", "data_object", bilingual(QStringLiteral("Vector SVG"), QStringLiteral("矢量 SVG")),
         bilingual(QStringLiteral("Lossless at any zoom; edit in any vector drawing app"),
                   QStringLiteral("缩放无损，适合在矢量绘图软件中继续编辑"))},
        {"png", "image_outlined", bilingual(QStringLiteral("PNG image"), QStringLiteral("PNG 图片")),
         bilingual(QStringLiteral("On its paper; good for slides and docs"), QStringLiteral("带纸张背景，适合嵌入幻灯片或文档"))},
        {"jpg", "photo_outlined", bilingual(QStringLiteral("JPG image"), QStringLiteral("JPG 图片")),
         bilingual(QStringLiteral("White-backed, small file; best for quick sharing"), QStringLiteral("白底体积小，适合快速分享"))},
    };
    QStringList rows;
    for (const Format& f : formats)
        rows << QStringLiteral("{ value: %1, glyph: %2, label: %3, description: %4 }")
                    .arg(qmlString(QString::fromLatin1(f.value)), qmlString(QString::fromLatin1(f.glyph)),
                         qmlString(f.label), qmlString(f.description));
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source = QStringLiteral("import QtQuick\nimport Tessik\nInkExportMenu { ink: %1; entries: [%2] }\n")
                               .arg(qmlString(inkColor().name(QColor::HexArgb)), rows.join(QStringLiteral(", ")));
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/export_menu.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = keepInside(window(), global, QSizeF(240, 130));
    o.width = 240;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        const QString format = value.toString();
        if (format == u"svg" || format == u"png" || format == u"jpg") runExport(format);
    });
}

void CanvasInkRenderer::openSizePopover(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    const InkCanvasAttrs& a = in_.attrs;
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source =
        QStringLiteral("import QtQuick\nimport Tessik\nInkSizePopover { ink: %1; startWidth: %2; startHeight: %3; "
                       "startPageMode: %4 }\n")
            .arg(qmlString(inkColor().name(QColor::HexArgb)))
            .arg(a.width, 0, 'f', 3)
            .arg(a.height, 0, 'f', 3)
            .arg(qmlString(a.pageMode));
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/size_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = keepInside(window(), global, QSizeF(300, 690));
    o.width = 300;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        const std::optional<InkSizeChoice> choice = InkSizePicker::fromVariant(value);
        if (!choice) return;
        // Compared with the block's own attributes, not the previewed look.
        const InkCanvasAttrs& now = in_.attrs;
        if (choice->width == now.width && choice->height == now.height && choice->pageMode == now.pageMode) return;
        InkCanvasAttrs next = now;
        next.width = choice->width;
        next.height = choice->height;
        next.pageMode = choice->pageMode;
        if (in_.onAttrsChanged) in_.onAttrsChanged(next);
    });
}

void CanvasInkRenderer::openMorePensMenu(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    if (!context || !window()) return;
    const QColor paper = paperColor(), ink = inkColor();
    QList<FrostedMenuEntry*> entries;
    for (const InkPenPreset& p : InkPenPreset::builtIn()) {
        auto* e = new FrostedMenuEntry;
        e->value = p.id;
        e->label = p.displayName();
        e->icon = inkToolGlyph(p.tool);
        e->iconColor = QColor::fromRgba(p.color);
        e->shortcut = widthText(p.width);
        e->checked = chrome_.presetIsCurrent(p);
        entries << e;
    }
    FrostedMenuController::Options o;
    o.globalPosition = global;
    o.width = 240;
    o.menuMaxHeight = std::clamp(window()->height() * 0.7, 180.0, 520.0);
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, entries, ink, paper, o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        if (!value.isValid()) return;
        chrome_.pickPreset(InkCanvasChrome::presetById(value.toString()));
        QQuickPaintedItem::update();
        emit changed();
    });
}

void CanvasInkRenderer::paintGlyph(QPainter* p, const QRectF& r, const QString& name, double px, const QColor& color) {
    const QString g = material_icons::glyph(name);
    if (g.isEmpty()) return;
    QFont f(material_icons::fontFamily());
    f.setPixelSize(int(std::lround(px)));
    p->setFont(f);
    p->setPen(color);
    p->drawText(r, Qt::AlignCenter, g);
}

void CanvasInkRenderer::paintChrome(QPainter* p) {
    using K = InkChromeControl::Kind;
    const QColor paper = paperColor(), ink = inkColor();
    const double activeAlpha = inkActiveAlphaForPaper(paper);
    const QRectF frame = chrome_.frame();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // The frosted chrome's tint over the drawing; the dock's bottom corners
    // are square.
    QPainterPath shape;
    if (chrome_.layout() == InkChromeLayout::rail) {
        shape.addRoundedRect(frame, 12, 12);
    } else {
        shape.addRoundedRect(frame, 12, 12);
        QPainterPath bottom;
        bottom.addRect(QRectF(frame.left(), frame.center().y(), frame.width(), frame.height() / 2));
        shape = shape.united(bottom);
    }
    p->setPen(QPen(QVwithOpacity(ink, 0.10), 1));
    p->setBrush(QVwithOpacity(paper, 0.92));
    p->drawPath(shape);
    p->setClipPath(shape);
    for (const InkChromeControl& c : chrome_.controls()) {
        const QRectF r = c.rect;
        if (c.kind == K::divider) {
            p->fillRect(r, QVwithOpacity(ink, 0.22));
            continue;
        }
        if (c.kind == K::colorChip || c.kind == K::widthChip) {
            p->setOpacity(c.enabled ? 1 : 0.45);
            const QRectF chip(r.center().x() - 14, r.center().y() - 14, 28, 28);
            const QColor colour = QColor::fromRgba(chrome_.chipColor());
            if (c.kind == K::colorChip) {
                p->setPen(QPen(QVwithOpacity(ink, 0.35), 1));
                p->setBrush(colour);
                p->drawEllipse(chip.adjusted(4, 4, -4, -4));
            } else {
                p->setPen(QPen(colour, std::clamp(chrome_.chipWidth(), 0.5, 16.0), Qt::SolidLine, Qt::RoundCap));
                p->drawLine(QPointF(chip.left() + 6, chip.center().y()), QPointF(chip.right() - 6, chip.center().y()));
            }
            p->setOpacity(1);
            paintGlyph(p, QRectF(r.right() - 14, r.bottom() - 14, 12, 12), QStringLiteral("arrow_drop_down"), 12,
                       QVwithOpacity(ink, c.enabled ? 0.65 : 0.28));
            continue;
        }
        if (c.active) {
            p->setPen(Qt::NoPen);
            p->setBrush(QVwithOpacity(ink, activeAlpha));
            p->drawRoundedRect(r, 6, 6);
        }
        const QColor glyph = QVwithOpacity(ink, !c.enabled ? 0.28 : (c.active ? 0.95 : 0.75));
        paintGlyph(p, r, c.glyph, 18, glyph);
        if (c.kind == K::popoverButton)
            paintGlyph(p, QRectF(r.right() - 14, r.bottom() - 14, 12, 12), QStringLiteral("arrow_drop_down"), 12, glyph);
        if (c.badge) {
            const QRectF badge(r.center().x() + 9 - 5.5 + 1, r.center().y() + 9 - 5.5 + 1, 11, 11);
            p->setPen(QPen(glyph, 0.8));
            p->setBrush(paper);
            p->drawEllipse(badge);
            paintGlyph(p, badge, QStringLiteral("add"), 8, glyph);
        }
    }
    p->setClipping(false);
    const QRectF status = chrome_.statusRect();
    if (!status.isEmpty()) {
        p->setPen(QPen(QVwithOpacity(ink, 0.10), 1));
        p->setBrush(QVwithOpacity(paper, 0.92));
        p->drawRoundedRect(status, 12, 12);
        const QColor text = QVwithOpacity(ink, 0.65);
        paintGlyph(p, QRectF(status.left() + 10, status.top(), 13, status.height()), inkToolGlyph(surface_.tool()), 13, text);
        QFont f = p->font();
        f.setFamilies({});
        f = QFont();
        f.setPixelSize(11);
        p->setFont(f);
        p->setPen(text);
        const QRectF line(status.left() + 29, status.top(), status.width() - 39, status.height());
        p->drawText(line, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(f).elidedText(chrome_.statusText(), Qt::ElideRight, 320));
    }
    if (!tooltipShown_.isEmpty()) {
        if (const InkChromeControl* c = chrome_.control(hoveredControl_)) {
            QFont f;
            f.setPixelSize(14);
            p->setFont(f);
            const QSizeF size(QFontMetricsF(f).horizontalAdvance(tooltipShown_) + 32, QFontMetricsF(f).height() + 8);
            // Beside the rail, above the dock.
            QRectF bubble = chrome_.layout() == InkChromeLayout::rail
                                ? QRectF(QPointF(c->rect.right() + 6, c->rect.center().y() - size.height() / 2), size)
                                : QRectF(QPointF(c->rect.center().x() - size.width() / 2, frame.top() - 6 - size.height()), size);
            bubble.moveLeft(std::clamp(bubble.left(), 0.0, std::max(0.0, width() - bubble.width())));
            p->setPen(Qt::NoPen);
            p->setBrush(QVwithOpacity(QColor(0xFF616161), 0.9));
            p->drawRoundedRect(bubble, 4, 4);
            p->setPen(Qt::white);
            p->drawText(bubble, Qt::AlignCenter, tooltipShown_);
        }
    }
    p->restore();
}

void CanvasInkRenderer::openColorPopover(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    InkColorPicker::hydrateRecentColors();
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source = ink_popover::colorSource(inkColor(), chrome_.chipColor(), true);
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/color_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = global;
    o.width = 280;
    const std::weak_ptr<bool> alive = alive_;
    // The tool takes each colour the popover applies while open.
    auto take = [this, alive](quint32 argb, bool always) {
        if (alive.expired()) return;
        const InkTool tool = surface_.tool();
        if (surface_.hasPrefs(tool)) {
            InkToolPrefs p = surface_.prefsOf(tool);
            p.color = argb;
            surface_.setPrefs(tool, p);
        } else if (!always) {
            return;
        }
        QQuickPaintedItem::update();
        emit changed();
    };
    InkColorPicker::liveListener() = [take](quint32 argb) { take(argb, false); };
    ++popoversOpen_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive, take](const QVariant& value) {
        InkColorPicker::liveListener() = nullptr;
        if (alive.expired()) return;
        --popoversOpen_;
        if (value.typeId() == QMetaType::QString) {
            // The popover is gone before the drawing takes the taps.
            if (value.toString() == u"eyedropper") activateEyedropper();
            return;
        }
        if (!value.isValid() || !value.canConvert<double>()) return;
        const quint32 argb = quint32(qint64(value.toDouble()));
        InkColorPicker::rememberColor(argb);
        take(argb, true);
    });
}

void CanvasInkRenderer::openWidthPopover(const QPointF& global) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window()) return;
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source =
        ink_popover::widthSource(inkColor(), QColor::fromRgba(chrome_.chipColor()), chrome_.chipWidth());
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/width_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = global;
    o.width = 280;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        if (!value.isValid() || !value.canConvert<double>()) return;
        const InkTool tool = surface_.tool();
        if (surface_.hasPrefs(tool)) {
            InkToolPrefs p = surface_.prefsOf(tool);
            p.width = value.toDouble();
            surface_.setPrefs(tool, p);
        }
        QQuickPaintedItem::update();
        emit changed();
    });
}

// ---- Context menu, export and clipboard --------------------------------------------------

InkContextMenuState CanvasInkRenderer::menuState() const {
    InkContextMenuState st;
    st.readOnly = in_.readOnly;
    st.canUndo = surface_.canUndo();
    st.canRedo = surface_.canRedo();
    st.hasStrokes = !surface_.strokes().isEmpty();
    st.canResetView = !(surface_.viewport().matrix() == surface_.viewport().fitAndCenterMatrix());
    st.navMode = surface_.navMode();
    st.hasSelection = surface_.selection().hasSelection();
    st.canPaste = InkStrokeClipboard::hasContent();
    return st;
}

void CanvasInkRenderer::showContextMenuAt(const QPointF& global) {
    QQuickItem* context = ink_popover::engineItem(this);
    if (!context || !window()) return;
    const QList<InkContextEntry> rows =
        surface_.editing() ? inkContextMenuEntries(menuState()) : inkBlockMenuEntries(menuState());
    QList<FrostedMenuEntry*> entries;
    for (const InkContextEntry& r : rows) {
        if (r.divider()) {
            entries << FrostedMenuEntry::divider();
            continue;
        }
        auto* e = new FrostedMenuEntry;
        e->value = int(*r.action);
        e->label = r.label;
        e->icon = r.icon;
        e->enabled = r.enabled;
        e->checked = r.checked;
        if (r.destructive) e->color = QColor(0xFFE53935);
        entries << e;
    }
    FrostedMenuController::Options o;
    o.globalPosition = global;
    o.width = 220;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, entries, inkColor(), paperColor(), o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        if (value.isValid()) runContextAction(InkContextAction(value.toInt()));
    });
}

void CanvasInkRenderer::runContextAction(InkContextAction action) {
    using A = InkContextAction;
    switch (action) {
        case A::toggleEditing:
            if (in_.readOnly) break;
            if (surface_.editing()) {
                setFocus(false);
                surface_.leaveEditMode(false);
            } else {
                enterEditMode();
            }
            break;
        case A::undo: surface_.undo(); break;
        case A::redo: surface_.redo(); break;
        case A::toggleNavMode: surface_.setNavMode(!surface_.navMode()); break;
        case A::resetView: surface_.resetView(); break;
        case A::copyPng: copyPngToClipboard(); break;
        case A::exportPng: runExport(QStringLiteral("png")); break;
        case A::exportJpg: runExport(QStringLiteral("jpg")); break;
        case A::exportSvg: runExport(QStringLiteral("svg")); break;
        case A::clear: confirmClear(); break;
        case A::deleteBlock: confirmDeleteBlock(); break;
        case A::selectionCut: runSelectionAction(QStringLiteral("cut")); break;
        case A::selectionCopy: runSelectionAction(QStringLiteral("copy")); break;
        case A::selectionDelete: runSelectionAction(QStringLiteral("delete")); break;
        case A::paste: runSelectionAction(QStringLiteral("paste")); break;
    }
}

InkExportInput CanvasInkRenderer::exportInput() const {
    InkExportInput x;
    // The stored size: an auto page is written at its stored height.
    x.attrs = surface_.attrs();
    x.decorations = surface_.attrs().decorations;
    x.extraEntities = surface_.visibleExtras();
    x.paperColor = paperColor();
    x.strokes = surface_.visibleStrokes();
    return x;
}

void CanvasInkRenderer::copyPngToClipboard() {
    auto run = [](CanvasInkRenderer* self, std::weak_ptr<bool> alive, InkExportInput input) -> QCoro::Task<void> {
        // Rendering and encoding a large drawing takes most of a second: a
        // worker does it while the window goes on drawing.
        auto encode = [input = std::move(input)] { return inkClipboardPng(input); };
        auto encoding = coro::inBackground(std::move(encode));
        const InkExportResult png = co_await std::move(encoding);
        if (alive.expired()) co_return;
        const QString failed = bilingual(QStringLiteral("Export failed: "), QStringLiteral("导出失败: "));
        if (!png.ok()) {
            self->showToast(failed + png.error, std::chrono::milliseconds(3000));
            co_return;
        }
        if (!Clipboard::instance().setPng(png.bytes)) {
            self->showToast(failed + bilingual(QStringLiteral("the clipboard took no picture"),
                                               QStringLiteral("剪贴板未接受图片")),
                            std::chrono::milliseconds(3000));
            co_return;
        }
        self->showToast(bilingual(QStringLiteral("Copied to clipboard"), QStringLiteral("已复制到剪贴板")),
                        std::chrono::milliseconds(2000));
    };
    auto running = run(this, alive_, exportInput());
}

void CanvasInkRenderer::runExport(const QString& format) {
    // Taken now: the drawing as it is when the user asked.
    const InkExportInput input = exportInput();
    const QString name = inkExportFileName(QDateTime::currentMSecsSinceEpoch(), format);
    const std::weak_ptr<bool> alive = alive_;
    auto run = [](CanvasInkRenderer* self, std::weak_ptr<bool> alive, QString format, QString name,
                  InkExportInput input) -> QCoro::Task<void> {
        const QString failed = bilingual(QStringLiteral("Export failed: "), QStringLiteral("导出失败: "));
        if (!FileOpenDialog::hasInstance()) {
            self->showToast(failed + bilingual(QStringLiteral("no save dialog"), QStringLiteral("无法打开保存对话框")),
                            std::chrono::milliseconds(3000));
            co_return;
        }
        ++self->popoversOpen_;
        std::optional<QString> path;
        QString dialogError;
        try {
            auto asking = FileOpenDialog::instance().pickSaveFile(
                bilingual(QStringLiteral("Export drawing"), QStringLiteral("导出画板")), name,
                FileKinds{format.toUpper(), {format}});
            path = co_await std::move(asking);
        } catch (const std::exception& e) {
            dialogError = QString::fromUtf8(e.what());
        }
        if (alive.expired()) co_return;
        --self->popoversOpen_;
        if (!dialogError.isEmpty()) {
            self->showToast(failed + dialogError, std::chrono::milliseconds(3000));
            co_return;
        }
        if (!path || path->isEmpty()) co_return;
        auto write = [path = *path, format, input = std::move(input)] { return writeInkExportFile(path, format, input); };
        auto writing = coro::inBackground(std::move(write));
        const QString error = co_await std::move(writing);
        if (alive.expired()) co_return;
        if (!error.isEmpty()) self->showToast(failed + error, std::chrono::milliseconds(3000));
        else self->showToast(bilingual(QStringLiteral("Exported to "), QStringLiteral("已导出到 ")) + *path,
                             std::chrono::milliseconds(3000));
    };
    auto running = run(this, alive, format, name, input);
}

void CanvasInkRenderer::confirmClear() {
    auto run = [](CanvasInkRenderer* self, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
        ConfirmDialogOptions q;
        q.surface = self->paperColor();
        q.ink = self->inkColor();
        q.title = bilingual(QStringLiteral("Clear all strokes?"), QStringLiteral("清空所有笔迹？"));
        q.text = bilingual(QStringLiteral("This removes every stroke on this drawing. You can undo once afterwards."),
                           QStringLiteral("此操作会清除画板上所有笔迹，清空后可撤销一次。"));
        q.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                     {QStringLiteral("clear"), bilingual(QStringLiteral("Clear"), QStringLiteral("清空")), QStringLiteral("danger")}};
        ++self->popoversOpen_;
        auto asking = showConfirmDialog(ink_popover::engineItem(self), q);
        const QString answer = co_await std::move(asking);
        if (alive.expired()) co_return;
        --self->popoversOpen_;
        if (answer == u"clear") self->surface_.clearDrawing();
        // The keys go back to the drawing the dialog took them from.
        if (self->surface_.editing() && !self->hasActiveFocus()) self->forceActiveFocus(Qt::OtherFocusReason);
    };
    auto running = run(this, alive_);
}

void CanvasInkRenderer::confirmDeleteBlock() {
    // The block's delete as it is now, before asking.
    const std::function<void()> remove = in_.onDeleteBlock;
    auto run = [](CanvasInkRenderer* self, std::weak_ptr<bool> alive, std::function<void()> remove) -> QCoro::Task<void> {
        ConfirmDialogOptions q;
        q.surface = self->paperColor();
        q.ink = self->inkColor();
        q.title = bilingual(QStringLiteral("Delete this drawing?"), QStringLiteral("删除整个画板？"));
        q.text = bilingual(QStringLiteral("This removes the entire drawing block from the note. You can undo once afterwards."),
                           QStringLiteral("此操作会从笔记中移除整个画板块（包括所有笔迹）。删除后可撤销一次。"));
        q.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                     {QStringLiteral("delete"), bilingual(QStringLiteral("Delete drawing"), QStringLiteral("删除画板")),
                      QStringLiteral("danger")}};
        ++self->popoversOpen_;
        auto asking = showConfirmDialog(ink_popover::engineItem(self), q);
        const QString answer = co_await std::move(asking);
        if (alive.expired()) co_return;
        --self->popoversOpen_;
        if (answer == u"delete" && remove) remove();
    };
    auto running = run(this, alive_, remove);
}

void CanvasInkRenderer::showToast(const QString& message, std::chrono::milliseconds shown) {
    toast_ = message;
    passing_texts::shown(QStringLiteral("inkToast"), message);
    const std::weak_ptr<bool> alive = alive_;
    toastTimer_ = timers_->startSingleShot(shown, [this, alive, message] {
        if (alive.expired() || toast_ != message) return;
        toast_.clear();
        QQuickPaintedItem::update();
        emit changed();
    });
    QQuickPaintedItem::update();
    emit changed();
}

void CanvasInkRenderer::paintToast(QPainter* p) {
    if (toast_.isEmpty()) return;
    QFont f;
    f.setPixelSize(13);
    p->save();
    p->setFont(f);
    const QFontMetricsF fm(f);
    const QRectF box = boundingRect();
    const double maxText = std::max(40.0, box.width() - 80 - 32);
    const QString text = fm.elidedText(toast_, Qt::ElideMiddle, maxText);
    const QSizeF size(fm.horizontalAdvance(text) + 32, fm.height() + 20);
    // Above the dock where there is one.
    const double bottom = (surface_.editing() && chrome_.layout() == InkChromeLayout::dock ? chrome_.frame().top() : box.bottom()) - 24;
    const QRectF bubble(box.center().x() - size.width() / 2, bottom - size.height(), size.width(), size.height());
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, int(0.87 * 255)));
    p->drawRoundedRect(bubble, 8, 8);
    p->setPen(Qt::white);
    p->drawText(bubble, Qt::AlignCenter, text);
    p->restore();
}

// ---- Full screen, resize handle, nib menu -------------------------------------------------

QQuickItem* CanvasInkRenderer::blockItem() {
    if (surface_.fullscreen() && placeholder_) return placeholder_;
    return this;
}

void CanvasInkRenderer::toggleFullscreen() {
    if (surface_.fullscreen()) closeFullscreen();
    else openFullscreen();
}

void CanvasInkRenderer::openFullscreen() {
    using namespace cir_detail;
    if (surface_.fullscreen() || in_.readOnly || surface_.loadPhase() != InkLoadPhase::ready) return;
    QQuickWindow* w = window();
    QQuickItem* root = w ? w->contentItem() : nullptr;
    if (!root || !parentItem()) return;
    QQuickItem* context = ink_popover::engineItem(this);
    auto* host = new QQuickItem(root);
    host->setObjectName(QStringLiteral("inkFullscreen"));
    // Menus and popovers opened from here look for their engine above the
    // drawing; the host lends them the note's.
    if (context) QQmlEngine::setContextForObject(host, qmlContext(context));
    host->setZ(1e5);
    host->setSize(root->size());
    fullscreenHost_ = host;
    auto* bar = new InkFullscreenPlaceholder(this);
    bar->setObjectName(QStringLiteral("inkFullscreenPlaceholder_") + in_.blockId);
    bar->setParentItem(parentItem());
    bar->setPosition(position());
    bar->setSize(size());
    placeholder_ = bar;
    setParentItem(host);
    setPosition(QPointF(0, 0));
    connect(root, &QQuickItem::widthChanged, this, &CanvasInkRenderer::followFullscreenHost);
    connect(root, &QQuickItem::heightChanged, this, &CanvasInkRenderer::followFullscreenHost);
    surface_.setFullscreen(true);
    followFullscreenHost();
    forceActiveFocus(Qt::OtherFocusReason);
}

void CanvasInkRenderer::followFullscreenHost() {
    if (!fullscreenHost_ || !fullscreenHost_->parentItem()) return;
    const QSizeF room = fullscreenHost_->parentItem()->size();
    fullscreenHost_->setSize(room);
    setSize(room);
}

void CanvasInkRenderer::closeFullscreen() {
    if (!surface_.fullscreen()) return;
    if (fullscreenHost_ && fullscreenHost_->parentItem()) disconnect(fullscreenHost_->parentItem(), nullptr, this, nullptr);
    if (placeholder_ && placeholder_->parentItem()) {
        setParentItem(placeholder_->parentItem());
        setPosition(placeholder_->position());
        setSize(placeholder_->size());
    }
    // The bar may be the one whose button brought us here.
    if (placeholder_) {
        placeholder_->setVisible(false);
        placeholder_->deleteLater();
        placeholder_ = nullptr;
    }
    if (fullscreenHost_) fullscreenHost_->deleteLater();
    fullscreenHost_ = nullptr;
    surface_.setFullscreen(false);
    forceActiveFocus(Qt::OtherFocusReason);
    // The block's own size fits afresh even when it did not change.
    const std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive.expired()) return;
            surface_.viewportLaidOut(size());
        },
        Qt::QueuedConnection);
}

void CanvasInkRenderer::syncFullscreenButton() {
    using namespace cir_detail;
    const bool shown = surface_.editing() && !in_.readOnly && surface_.loadPhase() == InkLoadPhase::ready;
    if (!fullscreenButton_ && shown && !fullscreenButtonTried_) {
        QQuickItem* context = ink_popover::engineItem(this);
        QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
        if (!engine) return;
        fullscreenButtonTried_ = true;
        QQmlComponent component(engine);
        component.setData("import QtQuick\nimport Tessik\nFullscreenToggleButton {}\n",
                          QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/ink_canvas/fullscreen_button.qml")));
        auto* item = qobject_cast<QQuickItem*>(component.create(qmlContext(context)));
        if (!item) {
            qWarning("[InkCanvas] full-screen button: %s", qPrintable(component.errorString()));
            return;
        }
        QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
        item->setParent(this);
        item->setParentItem(this);
        item->setObjectName(QStringLiteral("inkFullscreenToggle"));
        const QMetaObject* m = item->metaObject();
        const int signal = m->indexOfSignal("pressed()");
        const int slot = metaObject()->indexOfMethod("toggleFullscreen()");
        if (signal >= 0 && slot >= 0) QObject::connect(item, m->method(signal), this, metaObject()->method(slot));
        fullscreenButton_ = item;
    }
    if (!fullscreenButton_) return;
    fullscreenButton_->setVisible(shown);
    fullscreenButton_->setProperty("enter", !surface_.fullscreen());
    fullscreenButton_->setProperty("backgroundColor", paperColor());
    fullscreenButton_->setProperty("foregroundColor", inkColor());
}

bool CanvasInkRenderer::resizeHandleShown() const {
    return !in_.readOnly && !surface_.attrs().isAutoPage() && !surface_.fullscreen() &&
           surface_.loadPhase() == InkLoadPhase::ready;
}

QRectF CanvasInkRenderer::resizeHandleRect() const {
    // A 48-px grip in a 14-px band along the block's bottom edge.
    return QRectF(width() / 2 - 24, height() - 14, 48, 14);
}

void CanvasInkRenderer::paintResizeHandle(QPainter* p) {
    if (!resizeHandleShown() || !(hovering_ || resizing_)) return;
    const QRectF band = resizeHandleRect();
    const double thick = resizing_ ? 6 : 4;
    const QRectF bar(band.left(), band.center().y() - thick / 2, band.width(), thick);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(QVwithOpacity(paperColor(), 0.9), 1));
    p->setBrush(QVwithOpacity(inkColor(), resizing_ ? 0.75 : 0.5));
    p->drawRoundedRect(bar, thick / 2 + 1, thick / 2 + 1);
    p->restore();
}

void CanvasInkRenderer::openNibMenu(const QString& id) {
    using namespace cir_detail;
    QQuickItem* context = ink_popover::engineItem(this);
    const InkChromeControl* c = chrome_.control(id);
    if (!context || !window() || !c) return;
    // Every stroke is drawn with the round nib: the menu shows it and a
    // choice changes nothing.
    auto* e = new FrostedMenuEntry;
    e->value = QStringLiteral("round");
    e->label = bilingual(QStringLiteral("Round tip"), QStringLiteral("圆头"));
    e->icon = QStringLiteral("circle");
    FrostedMenuController::Options o;
    o.globalPosition = mapToGlobal(QPointF(c->rect.right(), c->rect.top()));
    o.width = 200;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, {e}, inkColor(), paperColor(), o, [this, alive](const QVariant&) {
        if (alive.expired()) return;
        --popoversOpen_;
    });
}

InkFullscreenPlaceholder::InkFullscreenPlaceholder(CanvasInkRenderer* canvas) : canvas_(canvas) {
    setAcceptedMouseButtons(Qt::LeftButton);
    setAntialiasing(true);
}

QRectF InkFullscreenPlaceholder::exitButtonRect() const {
    QFont f;
    f.setPixelSize(13);
    const QString label = bilingual(QStringLiteral("Exit fullscreen"), QStringLiteral("退出全屏"));
    const double w = 10 + 16 + 6 + QFontMetricsF(f).horizontalAdvance(label) + 10;
    return QRectF(width() - 12 - w, 32 - 14, w, 28);
}

void InkFullscreenPlaceholder::paint(QPainter* p) {
    if (!canvas_) return;
    const QColor paper = canvas_->paperColor(), ink = canvas_->inkColor();
    // The chrome colour: ink at 5 % over the paper.
    const QColor chrome = QColor::fromRgbF(paper.redF() * 0.95 + ink.redF() * 0.05, paper.greenF() * 0.95 + ink.greenF() * 0.05,
                                           paper.blueF() * 0.95 + ink.blueF() * 0.05);
    const QRectF bar(0.5, 0.5, width() - 1, 63);
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(QVwithOpacity(ink, 0.15), 1));
    p->setBrush(chrome);
    p->drawRoundedRect(bar, 6, 6);
    QFont icons(material_icons::fontFamily());
    icons.setPixelSize(18);
    p->setFont(icons);
    p->setPen(QVwithOpacity(ink, 0.7));
    p->drawText(QRectF(12, 0, 18, 64), Qt::AlignCenter, material_icons::glyph(QStringLiteral("fullscreen")));
    const QRectF button = exitButtonRect();
    QFont f;
    f.setPixelSize(13);
    p->setFont(f);
    p->setPen(QVwithOpacity(ink, 0.75));
    const QRectF line(40, 0, std::max(0.0, button.left() - 48), 64);
    p->drawText(line, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(f).elidedText(bilingual(QStringLiteral("Drawing is in fullscreen"), QStringLiteral("画布已进入全屏模式")),
                                            Qt::ElideRight, line.width()));
    const QColor fg = QVwithOpacity(ink, 0.85);
    icons.setPixelSize(16);
    p->setFont(icons);
    p->setPen(fg);
    p->drawText(QRectF(button.left() + 10, button.top(), 16, button.height()), Qt::AlignCenter,
                material_icons::glyph(QStringLiteral("fullscreen_exit")));
    p->setFont(f);
    p->drawText(QRectF(button.left() + 32, button.top(), button.width() - 42, button.height()), Qt::AlignVCenter | Qt::AlignLeft,
                bilingual(QStringLiteral("Exit fullscreen"), QStringLiteral("退出全屏")));
}

QVariantList InkFullscreenPlaceholder::itemMapParts() const {
    const QRectF r = exitButtonRect();
    QVariantMap m;
    m.insert(QStringLiteral("name"), QStringLiteral("inkFullscreenPlaceholderExit"));
    m.insert(QStringLiteral("x"), r.x());
    m.insert(QStringLiteral("y"), r.y());
    m.insert(QStringLiteral("width"), r.width());
    m.insert(QStringLiteral("height"), r.height());
    m.insert(QStringLiteral("text"), bilingual(QStringLiteral("Exit fullscreen"), QStringLiteral("退出全屏")));
    return {m};
}

void InkFullscreenPlaceholder::mousePressEvent(QMouseEvent* e) {
    pressed_ = exitButtonRect().contains(e->position());
    e->setAccepted(pressed_);
}

void InkFullscreenPlaceholder::mouseReleaseEvent(QMouseEvent* e) {
    const bool tap = pressed_ && exitButtonRect().contains(e->position());
    pressed_ = false;
    e->accept();
    if (tap && canvas_) canvas_->toggleFullscreen();
}

// ---- Selection overlay ----------------------------------------------------------------------

QString CanvasInkRenderer::selectionActionAt(const QPointF& canvas) const {
    const auto bar = surface_.selection().actionBarRect(surface_.canvasSize());
    if (!bar || !bar->contains(canvas)) return {};
    static const char* names[] = {"copy", "cut", "delete", "paste"};
    const int i = std::clamp(int((canvas.x() - bar->left()) / 36), 0, 3);
    // A dimmed Paste takes the press and does nothing.
    if (i == 3 && !InkStrokeClipboard::hasContent()) return QStringLiteral("none");
    return QString::fromLatin1(names[i]);
}

void CanvasInkRenderer::runSelectionAction(const QString& action) {
    InkCanvasSelection& sel = surface_.selection();
    const auto counted = [](const char* en, const char* zh, int n) {
        return bilingual(QString::fromUtf8(en), QString::fromUtf8(zh)).arg(n);
    };
    if (action == u"copy") {
        if (const int n = sel.copy(); n > 0) showToast(counted("Copied %1 strokes", "已复制 %1 笔", n), std::chrono::milliseconds(2000));
    } else if (action == u"cut" || action == u"delete") {
        const int n = action == u"cut" ? sel.cut() : sel.deleteSelected();
        if (n > 0) showToast(counted("Deleted %1 strokes", "已删除 %1 笔", n), std::chrono::milliseconds(2000));
    } else if (action == u"paste") {
        sel.paste();
    }
    QQuickPaintedItem::update();
    emit changed();
}

void CanvasInkRenderer::paintSelection(QPainter* p) {
    const InkCanvasSelection& sel = surface_.selection();
    const QColor accent = inkColor();
    // Lines a pixel wide on screen whatever the zoom.
    const double px = 1 / std::max(0.01, surface_.viewport().matrix().scale);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    auto dashed = [&](const QPointF& a, const QPointF& b, double alpha) {
        p->setPen(QPen(QVwithOpacity(accent, alpha), px));
        for (const QLineF& d : InkCanvasSelection::dashes(a, b)) p->drawLine(d);
    };
    const std::optional<QRectF> box = sel.box();
    if (sel.transformChanged() && box) {
        const QList<QPointF> outline = sel.transformedOutline();
        p->setPen(QPen(QVwithOpacity(accent, 0.85), px));
        p->setBrush(QVwithOpacity(accent, 0.08));
        p->drawPolygon(QPolygonF(outline));
    } else if (sel.hasSelection() && box) {
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(QVwithOpacity(accent, 0.55), px));
        p->drawRect(box->adjusted(-2 * px, -2 * px, 2 * px, 2 * px));
        const QPointF top(box->center().x(), box->top());
        const QPointF knob = handlePosition(SelectionHandle::rotate, *box);
        p->drawLine(top, knob);
        p->setPen(QPen(accent, 1.2 * px));
        p->setBrush(QVwithOpacity(accent, 0.95));
        for (SelectionHandle h : {SelectionHandle::scaleTopLeft, SelectionHandle::scaleTopRight, SelectionHandle::scaleBottomRight,
                                  SelectionHandle::scaleBottomLeft, SelectionHandle::scaleTopEdge, SelectionHandle::scaleRightEdge,
                                  SelectionHandle::scaleBottomEdge, SelectionHandle::scaleLeftEdge}) {
            const QPointF at = handlePosition(h, *box);
            p->drawRect(QRectF(at - QPointF(4 * px, 4 * px), QSizeF(8 * px, 8 * px)));
        }
        p->drawEllipse(knob, 4.5 * px, 4.5 * px);
    }
    if (const auto r = sel.marqueeRect()) {
        p->fillRect(*r, QVwithOpacity(accent, 0.06));
        dashed(r->topLeft(), r->topRight(), 0.85);
        dashed(r->topRight(), r->bottomRight(), 0.85);
        dashed(r->bottomRight(), r->bottomLeft(), 0.85);
        dashed(r->bottomLeft(), r->topLeft(), 0.85);
    }
    const QList<QPointF>& lasso = sel.lassoPoints();
    if (sel.mode() == InkSelectMode::lasso && lasso.size() >= 2) {
        QPainterPath path(lasso.first());
        for (qsizetype i = 1; i < lasso.size(); ++i) path.lineTo(lasso[i]);
        p->fillPath(path, QVwithOpacity(accent, 0.05));
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(QVwithOpacity(accent, 0.85), px, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->drawPath(path);
        dashed(lasso.last(), lasso.first(), 0.7);
    }
    if (const auto bar = sel.actionBarRect(surface_.canvasSize())) {
        const QColor paper = paperColor();
        p->setPen(QPen(QVwithOpacity(accent, 0.12), px));
        p->setBrush(QVwithOpacity(QColor(Qt::black), 0.08));
        p->drawRoundedRect(bar->translated(0, 2 * px), 8, 8);
        p->setBrush(paper);
        p->drawRoundedRect(*bar, 8, 8);
        const char* glyphs[] = {"content_copy", "content_cut", "delete_outline", "content_paste"};
        for (int i = 0; i < 4; ++i) {
            const bool on = i < 3 || InkStrokeClipboard::hasContent();
            const QRectF b(bar->left() + i * 36, bar->top(), 36, 36);
            paintGlyph(p, b, QString::fromLatin1(glyphs[i]), 18, QVwithOpacity(accent, on ? 1 : 0.3));
        }
    }
    p->restore();
}

// ---- Eyedropper -----------------------------------------------------------------------------

void CanvasInkRenderer::activateEyedropper() {
    if (in_.readOnly || !surface_.editing() || surface_.loadPhase() != InkLoadPhase::ready) return;
    eyedropper_ = true;
    eyedropperSampling_ = false;
    setCursor(Qt::CrossCursor);
    if (!hasActiveFocus()) forceActiveFocus(Qt::OtherFocusReason);
    QQuickPaintedItem::update();
    emit changed();
}

void CanvasInkRenderer::cancelEyedropper() {
    if (!eyedropper_) return;
    eyedropper_ = false;
    eyedropperSampling_ = false;
    unsetCursor();
    QQuickPaintedItem::update();
    emit changed();
}

void CanvasInkRenderer::sampleAt(const QPointF& canvasPoint) {
    // One tap is one sample; taps while it is taken are ignored.
    if (!eyedropper_ || eyedropperSampling_) return;
    eyedropperSampling_ = true;
    auto run = [](CanvasInkRenderer* self, std::weak_ptr<bool> alive, InkCanvasAttrs attrs, InkEntityList extras,
                  QList<InkStroke> strokes, QColor paper, QPointF at) -> QCoro::Task<void> {
        // The drawing is rendered round the point on a worker.
        auto sample = [attrs, extras, strokes, paper, at] {
            return InkRasterExporter::sampleArgbAt(attrs, extras, at, paper, strokes);
        };
        auto sampling = coro::inBackground(std::move(sample));
        const std::optional<quint32> argb = co_await std::move(sampling);
        if (alive.expired()) co_return;
        self->eyedropper_ = false;
        self->eyedropperSampling_ = false;
        self->unsetCursor();
        const InkTool tool = self->surface_.tool();
        // Always opaque; a tool without a colour of its own keeps nothing.
        if (argb && self->surface_.hasPrefs(tool)) {
            InkToolPrefs p = self->surface_.prefsOf(tool);
            p.color = (*argb & 0xFFFFFFu) | 0xFF000000u;
            self->surface_.setPrefs(tool, p);
        }
        self->layOutChrome();
        self->QQuickPaintedItem::update();
        emit self->changed();
    };
    auto sampling = run(this, alive_, surface_.attrs(), surface_.visibleExtras(), surface_.visibleStrokes(), paperColor(),
                        canvasPoint);
}

void CanvasInkRenderer::paintEyedropperHint(QPainter* p) {
    const QColor paper = paperColor(), ink = inkColor();
    const QString text = bilingual(QStringLiteral("Tap the drawing to pick a colour · Esc to cancel"), QStringLiteral("点按画布任意处取色 · Esc 取消"));
    QFont f;
    f.setPixelSize(11);
    const double w = std::min(width() - 16, 10 + 14 + 6 + QFontMetricsF(f).horizontalAdvance(text) + 10);
    const QRectF chip(8, 8, w, 26);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    p->setPen(QPen(QVwithOpacity(ink, 0.18), 1));
    p->setBrush(QVwithOpacity(paper, 0.92));
    p->drawRoundedRect(chip, 8, 8);
    paintGlyph(p, QRectF(chip.left() + 10, chip.top(), 14, chip.height()), QStringLiteral("colorize"), 14, QVwithOpacity(ink, 0.85));
    p->setFont(f);
    p->setPen(QVwithOpacity(ink, 0.9));
    p->drawText(QRectF(chip.left() + 30, chip.top(), chip.width() - 40, chip.height()), Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(f).elidedText(text, Qt::ElideRight, chip.width() - 40));
    p->restore();
}
