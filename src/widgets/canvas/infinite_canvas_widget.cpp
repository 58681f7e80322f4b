#include "widgets/canvas/infinite_canvas_widget.h"

#include "widgets/canvas/canvas_context_menu_view.h"
#include "widgets/canvas/canvas_decoration_layer.h"
#include "widgets/canvas/canvas_edge_geometry.h"
#include "widgets/canvas/canvas_minimap.h"
#include "widgets/canvas/infinite_canvas_painter.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/frosted_menu.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"

#include <QtCore/QLineF>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QCursor>
#include <QtGui/QEventPoint>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtGui/QWheelEvent>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>

#include <algorithm>

InfiniteCanvasWidget::InfiniteCanvasWidget(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(true);
    setAntialiasing(true);
    setOpaquePainting(true);
    views_.setOnLoaded([this] { update(); });
}

InfiniteCanvasWidget::~InfiniteCanvasWidget() {
    // A sticky note's typing is the board's, even when the view goes.
    if (decoLayer_ && state_) decoLayer_->commitEditing();
    delete decoOverlay_.data();
    delete decoLayer_.data();
    if (state_) state_->setShown(false);
}

void InfiniteCanvasWidget::setWidget(InfiniteCanvasSettings widget, std::shared_ptr<const Clock> clock,
                                     std::shared_ptr<TimerSource> timers) {
    registerBuiltInCanvasRenderers();
    if (clock) clock_ = clock;
    if (timers) timers_ = std::move(timers);
    if (state_) {
        state_->setWidget(std::move(widget));
        return;
    }
    state_ = std::make_unique<InfiniteCanvasWidgetState>(std::move(widget), std::move(clock));
    if (width() > 0 && height() > 0) state_->setViewSize(size());
    state_->setFocusRequester([this] {
        if (hasActiveFocus()) return true;
        forceActiveFocus(Qt::MouseFocusReason);
        return hasActiveFocus();
    });
    connect(state_.get(), &InfiniteCanvasWidgetState::rebuildTickChanged, this, &InfiniteCanvasWidget::onRevision);
    onRevision();
}

void InfiniteCanvasWidget::onRevision() {
    updateCursor();
    if (state_ && (decoHost_ || state_->showsDecorationLayer())) {
        ensureDecorationLayer();
        decoHost_->sync();
    }
    update();
    emit revisionChanged();
}

DecorationLayerItem* InfiniteCanvasWidget::decorationLayer() const { return decoLayer_.data(); }

void InfiniteCanvasWidget::ensureDecorationLayer() {
    if (decoHost_) return;
    decoHost_ = new CanvasDecorationHost(this);
    auto* layer = new CanvasDecorationLayerItem(this, decoHost_);
    layer->setObjectName(QStringLiteral("canvasDecorationLayer"));
    // The board paints the pictures beneath its marquee, hint and minimap.
    layer->setPaintsPictures(false);
    layer->setZ(3);
    layer->setSize(size());
    decoHost_->setLayer(layer);
    layer->setHost(decoHost_);
    decoLayer_ = layer;
    // The page's decoration toolbar, its panels and the sticky note's editor.
    if (QQmlEngine* engine = qmlEngine(this)) {
        QQmlComponent component(engine);
        component.setData("import QtQuick\nimport Tessik\nDecorationEditOverlay { canAnchor: false }\n",
                          QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/canvas/canvas_decoration_overlay.qml")));
        QQmlContext* context = qmlContext(this) ? qmlContext(this) : engine->rootContext();
        auto* overlay = qobject_cast<QQuickItem*>(component.create(context));
        if (overlay) {
            QQmlEngine::setObjectOwnership(overlay, QQmlEngine::CppOwnership);
            overlay->setParent(this);
            // Beside the board, over the host's rail and bars: the toolbar may
            // stand anywhere over the board.
            overlay->setParentItem(parentItem() ? parentItem() : this);
            overlay->setZ(100);
            overlay->setPosition(parentItem() ? position() : QPointF());
            overlay->setSize(size());
            overlay->setProperty("layerItem", QVariant::fromValue(static_cast<QObject*>(layer)));
            overlay->setProperty("chinese", interfaceIsChinese());
            decoOverlay_ = overlay;
        } else {
            qWarning("[Canvas] decoration toolbar: %s", qPrintable(component.errorString()));
        }
    }
}

void InfiniteCanvasWidget::updateCursor() {
    if (!state_) return;
    switch (state_->currentCursor()) {
    case CanvasCursor::arrow: unsetCursor(); break;
    case CanvasCursor::openHand: setCursor(Qt::OpenHandCursor); break;
    case CanvasCursor::closedHand: setCursor(Qt::ClosedHandCursor); break;
    case CanvasCursor::resizeFDiag: setCursor(Qt::SizeFDiagCursor); break;
    case CanvasCursor::resizeBDiag: setCursor(Qt::SizeBDiagCursor); break;
    }
}

void InfiniteCanvasWidget::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (state_ && newGeometry.size() != oldGeometry.size()) state_->setViewSize(newGeometry.size());
    if (decoLayer_) decoLayer_->setSize(newGeometry.size());
    if (decoOverlay_) {
        decoOverlay_->setSize(newGeometry.size());
        if (decoOverlay_->parentItem() != this) decoOverlay_->setPosition(newGeometry.topLeft());
    }
}

void InfiniteCanvasWidget::paint(QPainter* painter) {
    ++paints_;
    if (!state_) return;
    state_->setViewSize(size());
    InfiniteCanvasPaintOptions options;
    options.views = &views_;
    options.minimapHover = minimapHover();
    if (state_->editingNodeId() && caretNode_ == *state_->editingNodeId()) options.caretPosition = caret_;
    // With a layer, its handles of one selected decoration show over the board.
    options.layerDrawsHandles = bool(decoLayer_);
    paintInfiniteCanvas(*painter, *state_, size(), options);
}

namespace tessik::detail_canvas_widget {
QVariantMap part(const QString& name, const QRectF& r, const QString& text, const QString& kind) {
    return QVariantMap{{QStringLiteral("name"), name},       {QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},         {QStringLiteral("width"), r.width()},
                       {QStringLiteral("height"), r.height()}, {QStringLiteral("text"), text},
                       {QStringLiteral("kind"), kind}};
}
}  // namespace tessik::detail_canvas_widget

QVariantList InfiniteCanvasWidget::itemMapParts() const {
    using tessik::detail_canvas_widget::part;
    QVariantList out;
    if (!state_) return out;
    const InfiniteCanvasWidgetState& s = *state_;
    const QRectF bounds(0, 0, width(), height());
    out << part(QStringLiteral("canvasView"), QRectF(0, 0, 1, 1),
                QStringLiteral("zoom=%1 nodes=%2 selected=%3")
                    .arg(QString::number(s.zoom(), 'f', 3))
                    .arg(s.nodeCount())
                    .arg(s.selectedNodeCount()),
                s.editable() ? QStringLiteral("edit") : s.isPreview() ? QStringLiteral("preview") : QStringLiteral("readOnly"));
    for (const CanvasNode& n : s.data().nodes) {
        // The node's own bounds, where its handles and connection points are.
        const QRectF box(s.canvasToScreen(QPointF(n.x, n.y)), QSizeF(n.width, n.height) * s.zoom());
        if (!bounds.intersects(box)) continue;
        const QString label =
            n.text.value_or(n.label.value_or(n.targetTitle.value_or(n.embedTitle.value_or(n.resourceId.value_or(QString())))));
        const QString kind = s.editingNodeId() == n.id            ? QStringLiteral("editing")
                             : s.selectedNodeIds().contains(n.id) ? QStringLiteral("selected")
                                                                  : QStringLiteral("node");
        out << part(QStringLiteral("canvasNode_") + (label.isEmpty() ? n.id : label.section(u'\n', 0, 0)), box, label, kind);
    }
    for (const CanvasEdge& e : s.data().edges) {
        const CanvasNode* from = s.data().nodeById(e.fromNode);
        const CanvasNode* to = s.data().nodeById(e.toNode);
        if (!from || !to) continue;
        const ConnectionSide fs = connectionSideFromName(e.fromSide).value_or(autoSide(from->bounds(), to->bounds()));
        const ConnectionSide ts = connectionSideFromName(e.toSide).value_or(autoSide(to->bounds(), from->bounds()));
        const EdgeCurve curve = buildEdgeCurve(CanvasShapePath::connectionPointOnShape(from->shape, from->bounds(), fs), fs,
                                               CanvasShapePath::connectionPointOnShape(to->shape, to->bounds(), ts), ts,
                                               effectiveEdgeStyle(e.style, s.data().viewport.defaultEdgeStyle), e.waypoints, 0);
        const QRectF mid(s.canvasToScreen(curve.path.pointAtPercent(0.5)) - QPointF(2, 2), QSizeF(4, 4));
        if (!bounds.intersects(mid)) continue;
        out << part(QStringLiteral("canvasEdge_") + e.id, mid, e.label.value_or(QString()),
                    s.selectedEdgeIds().contains(e.id) ? QStringLiteral("selected") : QStringLiteral("edge"));
    }
    if (infiniteCanvasShowsMinimap(s))
        out << part(QStringLiteral("canvasMinimap"), CanvasMinimap::frameIn(size()), QString(), QStringLiteral("minimap"));
    return out;
}

double InfiniteCanvasWidget::minimapHover() const {
    const double target = minimapHovered_ ? 1 : 0;
    const double t = std::clamp(double(clock_->nowMs() - fadeStartMs_) / CanvasMinimap::kHoverFadeMs, 0.0, 1.0);
    return fadeFrom_ + (target - fadeFrom_) * t;
}

void InfiniteCanvasWidget::setMinimapHovered(bool hovered) {
    if (hovered == minimapHovered_) return;
    fadeFrom_ = minimapHover();
    fadeStartMs_ = clock_->nowMs();
    minimapHovered_ = hovered;
    stepMinimapFade();
}

// The fade draws a frame at each ambient step until it arrives, then none.
void InfiniteCanvasWidget::stepMinimapFade() {
    update();
    if (minimapHover() == (minimapHovered_ ? 1.0 : 0.0)) {
        fadeStep_.reset();
        return;
    }
    fadeStep_ = timers_->startSingleShot(ambient_steps::untilNext(clock_->nowMs()), [this] { stepMinimapFade(); });
}

bool InfiniteCanvasWidget::overMinimap(const QPointF& pos) const {
    return state_ && infiniteCanvasShowsMinimap(*state_) && CanvasMinimap::frameIn(size()).contains(pos);
}

void InfiniteCanvasWidget::navigateMinimap(const QPointF& pos) {
    const QRectF frame = CanvasMinimap::frameIn(size());
    if (const auto p = CanvasMinimap::canvasPointAt(state_->data(), pos - frame.topLeft())) state_->navigateTo(*p);
}

bool InfiniteCanvasWidget::pressOpenButton(const QPointF& pos) {
    if (!state_->editable()) return false;
    const QPointF p = state_->screenToCanvas(pos);
    const CanvasNode* node = state_->hitTestNode(p);
    if (!node || node->type != u"web_embed") return false;
    const bool thumb = node->embedThumbnailResourceId && !node->embedThumbnailResourceId->isEmpty();
    const auto button = webEmbedOpenButtonRect(*node, canvasNodeScreenBox(*state_, *node),
                                               state_->widget().fontSize, thumb);
    if (!button || !button->adjusted(-4, -4, 4, 4).contains(pos)) return false;
    InfiniteCanvasWidgetState::openWebEmbedUrl(node->url);
    return true;
}

void InfiniteCanvasWidget::mousePressEvent(QMouseEvent* event) {
    if (!state_) return event->ignore();
    // A preview takes no secondary click: its host's menu does.
    if (state_->isPreview() && event->button() != Qt::LeftButton) return event->ignore();
    const QPointF pos = event->position();
    state_->setModifiers(event->modifiers());
    if (event->button() == Qt::LeftButton && overMinimap(pos)) {
        minimapDrag_ = true;
        navigateMinimap(pos);
        return event->accept();
    }
    if (event->button() == Qt::LeftButton && pressOpenButton(pos)) return event->accept();
    const CanvasPointerDevice device = event->pointingDevice() &&
                                               event->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen
                                           ? CanvasPointerDevice::touch
                                           : CanvasPointerDevice::mouse;
    state_->onPointerDown(pos, event->buttons(), device, qint64(event->timestamp()));
    if (event->button() == Qt::RightButton && state_->editable() && !state_->popupOpen()) {
        // After this press is done with, so the menu's layer does not take it.
        const QPointF global = event->globalPosition();
        QPointer<InfiniteCanvasWidget> self(this);
        QMetaObject::invokeMethod(
            this, [self, global, pos] { if (self) self->showContextMenu(global, pos); }, Qt::QueuedConnection);
    }
    if (event->button() == Qt::LeftButton) {
        gesture_ = true;
        state_->onScaleStart(pos);
    }
    updateCursor();
    event->accept();
}

void InfiniteCanvasWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!state_) return;
    state_->setModifiers(event->modifiers());
    if (minimapDrag_) return navigateMinimap(event->position());
    if (gesture_) state_->onScaleUpdate(event->position(), 1);
}

void InfiniteCanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!state_) return;
    state_->setModifiers(event->modifiers());
    if (minimapDrag_) {
        minimapDrag_ = false;
        return;
    }
    if (gesture_ && event->button() == Qt::LeftButton) {
        gesture_ = false;
        state_->onScaleEnd();
    }
    updateCursor();
}

void InfiniteCanvasWidget::hoverMoveEvent(QHoverEvent* event) {
    if (!state_) return;
    setMinimapHovered(overMinimap(event->position()));
    state_->setModifiers(event->modifiers());
    state_->onPointerHover(event->position());
}

void InfiniteCanvasWidget::hoverLeaveEvent(QHoverEvent*) {
    if (!state_) return;
    setMinimapHovered(false);
    state_->onPointerExit();
}

void InfiniteCanvasWidget::wheelEvent(QWheelEvent* event) {
    if (!state_) return event->ignore();
    // Rolling the wheel towards the user scrolls down, which zooms out.
    const double down = -double(event->angleDelta().y());
    const double before = state_->zoom();
    state_->onPointerSignal(event->position(), down);
    if (state_->zoom() == before && state_->widget().readOnly) return event->ignore();
    event->accept();
}

void InfiniteCanvasWidget::touchEvent(QTouchEvent* event) {
    if (!state_) return event->ignore();
    QList<QPointF> down;
    for (const QEventPoint& pt : event->points())
        if (pt.state() != QEventPoint::Released) down.append(pt.position());
    QPointF focal;
    for (const QPointF& p : down) focal += p;
    if (!down.isEmpty()) focal /= double(down.size());
    const auto span = [&] {
        double total = 0;
        for (const QPointF& p : down) total += QLineF(p, focal).length();
        return down.isEmpty() ? 0.0 : total / down.size();
    };
    state_->setModifiers(event->modifiers());
    if (event->type() == QEvent::TouchBegin) {
        state_->onPointerDown(focal, Qt::LeftButton, CanvasPointerDevice::touch, qint64(event->timestamp()));
        state_->onScaleStart(focal);
        gesture_ = true;
        pinchStartSpan_.reset();
        if (down.size() >= 2) pinchStartSpan_ = span();
    } else if (event->type() == QEvent::TouchUpdate && gesture_) {
        if (down.size() >= 2 && !pinchStartSpan_) pinchStartSpan_ = span();
        const double scale = (pinchStartSpan_ && *pinchStartSpan_ > 0 && down.size() >= 2) ? span() / *pinchStartSpan_ : 1;
        if (!down.isEmpty()) state_->onScaleUpdate(focal, scale);
    } else if (event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        if (gesture_) state_->onScaleEnd();
        gesture_ = false;
        pinchStartSpan_.reset();
    }
    event->accept();
}

bool InfiniteCanvasWidget::editText(QKeyEvent* event) {
    const auto& editing = state_->editingNodeId();
    if (!editing) return false;
    const CanvasNode* node = state_->data().nodeById(*editing);
    if (!node) return false;
    QString text = node->text.value_or(QString());
    if (caretNode_ != *editing) {
        // A node opened for editing takes the caret at its end.
        caretNode_ = *editing;
        caret_ = int(text.size());
    }
    caret_ = std::clamp(caret_, 0, int(text.size()));
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    bool changed = false;
    switch (event->key()) {
    case Qt::Key_Left: caret_ = std::max(0, caret_ - 1); break;
    case Qt::Key_Right: caret_ = std::min(int(text.size()), caret_ + 1); break;
    case Qt::Key_Home: caret_ = 0; break;
    case Qt::Key_End: caret_ = int(text.size()); break;
    case Qt::Key_Backspace:
        if (caret_ > 0) {
            text.remove(--caret_, 1);
            changed = true;
        }
        break;
    case Qt::Key_Delete:
        if (caret_ < text.size()) {
            text.remove(caret_, 1);
            changed = true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        text.insert(caret_++, u'\n');
        changed = true;
        break;
    default:
        if (event->text().isEmpty() || !event->text().at(0).isPrint() || (mods & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        text.insert(caret_, event->text());
        caret_ += int(event->text().size());
        changed = true;
    }
    if (changed) state_->onNodeTextChanged(*caretNode_, text);
    update();
    return true;
}

void InfiniteCanvasWidget::keyPressEvent(QKeyEvent* event) {
    if (!state_) return event->ignore();
    // Space pans only while nothing is typed into a node.
    if (!(event->key() == Qt::Key_Space && !state_->editingNodeId()) && editText(event)) return event->accept();
    state_->setModifiers(event->modifiers());
    const bool handled =
        state_->onKeyEvent(event->isAutoRepeat() ? CanvasKeyPhase::repeat : CanvasKeyPhase::down, event->key());
    updateCursor();
    event->setAccepted(handled);
}

void InfiniteCanvasWidget::keyReleaseEvent(QKeyEvent* event) {
    if (!state_) return event->ignore();
    state_->setModifiers(event->modifiers());
    const bool handled =
        state_->onKeyEvent(event->isAutoRepeat() ? CanvasKeyPhase::repeat : CanvasKeyPhase::up, event->key());
    updateCursor();
    event->setAccepted(handled);
}

// --- context menu -------------------------------------------------------------

QColor InfiniteCanvasWidget::paperColor() const { return state_ ? infiniteCanvasPaper(state_->widget()) : QColor(Qt::white); }

bool InfiniteCanvasWidget::offers(CanvasMenuAction action) const {
    using A = CanvasMenuAction;
    if (InfiniteCanvasWidgetState::carriesOut(action)) return true;
    // Offered where the host gives the board the topic's dialog.
    if (action == A::aiGenerate) return state_ && state_->canGenerateWithAi();
    return action == A::changeColor || action == A::changeEdgeColor || action == A::editEdgeLabel ||
           action == A::applyDefaultStyleToAllEdges || action == A::emojiBadge ||
           (action == A::addWebEmbedNode && state_ && state_->canAddWebEmbeds()) ||
           (action == A::addNoteRefNode && state_ && state_->canAddNoteRefs()) ||
           ((action == A::addImageNode || action == A::addFileNode) && state_ && state_->canAddFiles()) ||
           (action == A::openNote && state_ && state_->canOpenNotes()) ||
           (action == A::importJsonCanvas && state_ && state_->widget().onImportJsonCanvas) ||
           (action == A::exportJsonCanvas && state_ && state_->widget().onExportJsonCanvas) ||
           (action == A::exportPng && state_ && state_->widget().onExportPicture);
}

void InfiniteCanvasWidget::showContextMenu(const QPointF& globalPos, const QPointF& viewPos) {
    if (!state_ || !state_->editable() || state_->popupOpen()) return;
    const CanvasMenuHit hit = state_->menuHitAt(viewPos);
    QList<CanvasMenuItem> rows =
        keepOffered(buildCanvasContextMenu(state_->contextMenuInputs(hit)), [this](CanvasMenuAction a) { return offers(a); });
    const QColor paper = paperColor();
    state_->setPopupOpen(true);
    QPointer<InfiniteCanvasWidget> self(this);
    showCanvasContextMenu(this, std::move(rows), QVgetHighContrastInkColor(paper), paper, globalPos,
                          [self, hit, globalPos](std::optional<CanvasMenuAction> action) {
                              if (!self || !self->state_) return;
                              self->state_->setPopupOpen(false);
                              if (action && self->state_->isShown()) self->performMenuAction(*action, hit, globalPos);
                          });
}

void InfiniteCanvasWidget::pickColor(const QPointF& globalPos, const std::optional<QString>& current,
                                     std::function<void(QString)> chosen) {
    const QString now = current ? current->toUpper() : QString();
    QList<FrostedMenuEntry*> entries;
    auto* none = new FrostedMenuEntry;
    none->value = QStringLiteral("__clear__");
    none->label = bilingual(QStringLiteral("No color"), QStringLiteral("无颜色"));
    none->icon = QStringLiteral("block");
    none->checked = !current;
    entries << none;
    for (const QString& c : InfiniteCanvasWidgetState::nodePalette()) {
        auto* e = new FrostedMenuEntry;
        e->value = c;
        e->label = c;
        e->icon = QStringLiteral("circle");
        e->iconColor = QColor(c);
        e->checked = c == now;
        entries << e;
    }
    const QColor paper = paperColor();
    FrostedMenuController::Options options;
    options.globalPosition = globalPos;
    options.width = 280;
    state_->setPopupOpen(true);
    QPointer<InfiniteCanvasWidget> self(this);
    showFrostedMenu(this, entries, QVgetHighContrastInkColor(paper), paper, options,
                    [self, chosen = std::move(chosen)](const QVariant& v) {
                        if (!self || !self->state_) return;
                        self->state_->setPopupOpen(false);
                        if (v.isValid() && self->state_->isShown()) chosen(v.toString());
                    });
}

void InfiniteCanvasWidget::performMenuAction(CanvasMenuAction action, const CanvasMenuHit& hit, const QPointF& globalPos) {
    using A = CanvasMenuAction;
    if (!state_) return;
    const QString node = hit.nodeId.value_or(QString());
    const QString edge = hit.edgeId.value_or(QString());
    QPointer<InfiniteCanvasWidget> self(this);
    switch (action) {
    case A::changeColor: {
        const CanvasNode* n = state_->data().nodeById(node);
        if (!n) return;
        pickColor(globalPos, n->color, [self, node](const QString& c) {
            if (self) self->state_->applyNodeColor(node, c);
        });
        return;
    }
    case A::changeEdgeColor: {
        std::optional<QString> current;
        bool found = false;
        for (const CanvasEdge& e : state_->data().edges)
            if (e.id == edge) {
                current = e.color;
                found = true;
            }
        if (!found) return;
        pickColor(globalPos, current, [self, edge](const QString& c) {
            if (self) self->state_->setEdgeColor(edge, c);
        });
        return;
    }
    case A::editNode: {
        const CanvasNode* n = state_->data().nodeById(node);
        if (!n || !n->isGroup()) break;
        editLabel(globalPos, n->label.value_or(QString()), bilingual(QStringLiteral("Group"), QStringLiteral("分组")),
                  [self, node](const QString& text) {
                      if (self) self->state_->setGroupLabel(node, text);
                  });
        return;
    }
    case A::editEdgeLabel: {
        for (const CanvasEdge& e : state_->data().edges) {
            if (e.id != edge) continue;
            editLabel(globalPos, e.label.value_or(QString()), bilingual(QStringLiteral("Label"), QStringLiteral("标签")),
                      [self, edge](const QString& text) {
                          if (self) self->state_->setEdgeLabel(edge, text);
                      });
            return;
        }
        return;
    }
    case A::applyDefaultStyleToAllEdges: confirmApplyDefaultToAllEdges(); return;
    case A::emojiBadge: pickEmojiBadge(globalPos, node); return;
    case A::importJsonCanvas:
        if (state_->widget().onImportJsonCanvas) state_->widget().onImportJsonCanvas();
        return;
    case A::exportJsonCanvas:
        if (state_->widget().onExportJsonCanvas) state_->widget().onExportJsonCanvas();
        return;
    case A::exportPng:
        if (state_->widget().onExportPicture) state_->widget().onExportPicture();
        return;
    case A::addWebEmbedNode:
        if (state_->nodeCount() < InfiniteCanvasWidgetState::kNodeLimit) state_->createWebEmbedNode(hit.canvasPoint);
        return;
    default: break;
    }
    state_->runMenuAction(action, hit);
}

void InfiniteCanvasWidget::editLabel(const QPointF& globalPos, const QString& text, const QString& hint,
                                     std::function<void(QString)> done) {
    const QColor paper = paperColor();
    state_->setPopupOpen(true);
    QPointer<InfiniteCanvasWidget> self(this);
    showCanvasLabelEditor(this, text, hint, globalPos, QVgetHighContrastInkColor(paper), paper,
                          [self, done = std::move(done)](std::optional<QString> text) {
                              if (!self || !self->state_) return;
                              self->state_->setPopupOpen(false);
                              if (!self->state_->isShown()) return;
                              if (text) done(*text);
                              self->state_->requestKeyboardFocus();
                          });
}

QCoro::Task<> InfiniteCanvasWidget::confirmApplyDefaultToAllEdges() {
    if (!state_ || !state_->editable()) co_return;
    const int n = state_->edgesWithCustomStyleCount();
    if (n == 0) {
        if (state_->widget().onMessage)
            state_->widget().onMessage(bilingual(QStringLiteral("No customized edges to reset."), QStringLiteral("没有已自定义的连线需要重置。")));
        co_return;
    }
    ConfirmDialogOptions q;
    q.title = bilingual(QStringLiteral("Apply default to all edges"), QStringLiteral("应用默认线型到所有连线"));
    q.text = bilingual(QStringLiteral("Reset %1 customized edge(s) to follow the canvas default. This is undoable (Ctrl+Z).").arg(n),
                       QStringLiteral("将 %1 条已自定义的连线重置为跟随白板默认线型。可通过 Ctrl+Z 撤销。").arg(n));
    q.choices = {{QStringLiteral("cancel"), bilingual(QStringLiteral("Cancel"), QStringLiteral("取消"))},
                 {QStringLiteral("ok"), bilingual(QStringLiteral("OK"), QStringLiteral("确定")), QStringLiteral("filled")}};
    const QColor paper = paperColor();
    q.surface = paper;
    q.ink = QVgetHighContrastInkColor(paper);
    QPointer<InfiniteCanvasWidget> self(this);
    state_->setPopupOpen(true);
    const QString answer = co_await showConfirmDialog(this, std::move(q));
    if (!self || !self->state_) co_return;
    state_->setPopupOpen(false);
    if (answer == u"ok" && state_->isShown()) state_->applyDefaultEdgeStyleToAll();
    state_->requestKeyboardFocus();
}

void InfiniteCanvasWidget::pickEmojiBadge(const QPointF& globalPos, const QString& nodeId) {
    const CanvasNode* n = state_ ? state_->data().nodeById(nodeId) : nullptr;
    if (!n) return;
    const QColor paper = paperColor();
    state_->setPopupOpen(true);
    QPointer<InfiniteCanvasWidget> self(this);
    showCanvasEmojiPicker(this, n->emojiBadge.value_or(QString()), globalPos, QVgetHighContrastInkColor(paper), paper,
                          [self, nodeId](std::optional<QString> badge) {
                              if (!self || !self->state_) return;
                              self->state_->setPopupOpen(false);
                              if (!self->state_->isShown()) return;
                              if (badge) self->state_->applyEmojiBadge(nodeId, *badge);
                              self->state_->requestKeyboardFocus();
                          });
}
