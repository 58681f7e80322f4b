#include "widgets/page_ink/page_ink_layer.h"

#include "widgets/page_ink/page_ink_painting.h"

#include "core/ink/ink_canvas_painter.h"
#include "utils/bilingual.h"
#include "utils/color_utils.h"
#include "widgets/editor_pane/editor_pane_context.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/frosted_menu.h"
#include "widgets/ink_canvas/ink_pointer_input.h"
#include "widgets/ink_canvas/ink_color_picker.h"
#include "widgets/ink_canvas/ink_popover_source.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor.h"
#include "widgets/rich_doc_editor/change_notifier.h"
#include "widgets/rich_doc_editor/wys_controller.h"

#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <cmath>

namespace tessik::detail_page_ink_layer {

struct ToolName {
    InkTool tool;
    const char* name;
};
constexpr ToolName kTools[] = {
    {InkTool::pen, "pen"},
    {InkTool::pencil, "pencil"},
    {InkTool::marker, "marker"},
    {InkTool::highlighter, "highlighter"},
    {InkTool::eraserVector, "eraserVector"},
    {InkTool::eraserPixel, "eraserPixel"},
};

// The stroke being drawn, over the layer's strokes: a pointer sample
// repaints this alone, whatever the page holds.
class LiveStrokeItem final : public QQuickPaintedItem {
public:
    LiveStrokeItem(QQuickItem* parent, std::function<void(QPainter*)> paint, std::function<bool()> holdsPicture)
        : QQuickPaintedItem(parent), paint_(std::move(paint)), holdsPicture_(std::move(holdsPicture)) {}
    void paint(QPainter* p) override { paint_(p); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override {
        if (!holdsPicture_()) {
            delete old;
            return nullptr;
        }
        return QQuickPaintedItem::updatePaintNode(old, data);
    }

private:
    std::function<void(QPainter*)> paint_;
    std::function<bool()> holdsPicture_;
};

}  // namespace tessik::detail_page_ink_layer

namespace pil_detail = tessik::detail_page_ink_layer;

PageInkLayer::PageInkLayer(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setFlag(ItemIsFocusScope, false);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
    makeState();
    // First among the children: under the tool strip and its shields.
    live_ = new pil_detail::LiveStrokeItem(
        this,
        [this](QPainter* p) { paintPageInkLive(p, liveStroke_, scrollOffset(), contentOrigin(), QSizeF(width(), height())); },
        [this] { return liveHoldsPicture(); });
    multiFinger_ = std::make_unique<InkMultiFingerGestureDetector>(InkMultiFingerGestureDetector::Callbacks{
        .onMultiFingerStart =
            [this] {
                collectorController_.cancelActiveStroke();
                *liveStroke_ = std::nullopt;
                live_->update();
            },
        .onPanZoomStart = [this](QPointF c, double) { lastPanFocal_ = c; },
        .onPanZoomUpdate =
            [this](QPointF c, double) {
                if (lastPanFocal_) wheelScroll(lastPanFocal_->y() - c.y());
                lastPanFocal_ = c;
            },
        .onPanZoomEnd = [this] { lastPanFocal_.reset(); },
        .onPanZoomCancelled = [this] { lastPanFocal_.reset(); },
        .onTwoFingerTap = [this] { state_->undoInk(); },
        .onThreeFingerTap = [this] { state_->redoInk(); },
    });
    collector_ = std::make_unique<InkStrokeCollector>(collectorConfig(), &collectorController_);
}

PageInkLayer::~PageInkLayer() {
    *alive_ = false;
    // A pane gone first took its undo controller and native bridge with it.
    if (!pen_) {
        state_->forgetUndo();
        state_->forgetNative();
    }
    InkColorPicker::liveListener() = nullptr;
    rearmTimer_.reset();
    if (watched_) watched_->removeEventFilter(this);
    collector_.reset();
    for (const auto& c : paneConnections_) disconnect(c);
    disconnect(viewportConnection_);
    disconnect(frameConnection_);
    // The pending strokes go out now; the reports no longer reach the pane.
    state_.reset();
}

void PageInkLayer::setStore(InkStrokeStore* store) {
    // Only before the first note.
    if (started_ || store == store_) return;
    store_ = store;
    makeState();
}

void PageInkLayer::makeState() {
    PageInkLayerState::Geometry geometry;
    geometry.blockTop = [this](const QString& block) -> std::optional<double> {
        WysController* c = controller();
        return c ? c->getBlockTop(block) : std::nullopt;
    };
    geometry.blockAt = [this](double contentY) -> std::optional<QString> {
        WysController* c = controller();
        return c ? c->findBlockIdAtViewportY(contentY - c->scrollOffset()) : std::nullopt;
    };
    PageInkLayerState::Reports r;
    r.onBlobIdAssigned = [this](const QString& id) {
        if (pen_) pen_->onPageInkBlobIdAssigned(id);
    };
    r.onAnchorsChanged = [this](const PageInkAnchors& a) {
        if (pen_) pen_->onPageInkAnchorsChanged(a);
    };
    r.onUndoStateChanged = [this] {
        if (pen_) pen_->onPageInkUndoStateChanged();
    };
    r.onInkBottomChanged = [this](double b) {
        if (pen_) pen_->onPageInkBottomChanged(b);
    };
    r.onChanged = [this] { stateChanged(); };
    state_.reset();
    state_ = std::make_unique<PageInkLayerState>(std::move(geometry), std::move(r), store_);
}

// ---- The pane ------------------------------------------------------------------------------

WysController* PageInkLayer::controller() const { return pen_ ? pen_->pane().controller() : nullptr; }

double PageInkLayer::scrollOffset() const {
    WysController* c = controller();
    return c ? c->scrollOffset() : 0;
}

QObject* PageInkLayer::penObject() const { return pen_.data(); }

void PageInkLayer::setPenObject(QObject* pen) { setPen(qobject_cast<EditorPanePen*>(pen)); }

void PageInkLayer::setPen(EditorPanePen* pen) {
    if (pen_ == pen) return;
    if (pen_) {
        state_->attachUndo(nullptr);
        state_->attachNative(nullptr);
    } else {
        state_->forgetUndo();
        state_->forgetNative();
    }
    for (const auto& c : paneConnections_) disconnect(c);
    paneConnections_.clear();
    pen_ = pen;
    connectPane();
    // Without a pen nothing takes input, and the moves' hold goes with it.
    if (!pen_) refreshInput();
    Q_EMIT penChanged();
}

void PageInkLayer::connectPane() {
    if (!pen_) return;
    EditorPaneContext& pane = pen_->pane();
    // The pane's timers, so its tests move the stylus's re-arm on.
    if (!timersGiven_) timers_ = pane.timers();
    paneConnections_ << connect(pen_, &EditorPanePen::penModeChanged, this, &PageInkLayer::penModeChanged);
    paneConnections_ << connect(&pane, &EditorPaneContext::noteSwitched, this, &PageInkLayer::noteShown);
    paneConnections_ << connect(&pane, &EditorPaneContext::metaChanged, this, &PageInkLayer::metaChanged);
    paneConnections_ << connect(&pane, &EditorPaneContext::storedNoteReplaced, this, &PageInkLayer::storedNoteReplaced);
    paneConnections_ << connect(&pane, &EditorPaneContext::editorItemChanged, this, &PageInkLayer::editorChanged);
    paneConnections_ << connect(&pane, &EditorPaneContext::paperChanged, this, [this] { stateChanged(); });
    paneConnections_ << connect(&pane, &EditorPaneContext::loadedChanged, this, [this] { stateChanged(); });
    paneConnections_ << connect(&pane, &EditorPaneContext::settingsApplied, this, [this] {
        if (pen_) state_->setNativePencilKit(pen_->nativePencilKit());
        stateChanged();
    });
    // A pane taken down before this layer: from its first step nothing of it
    // may be read, though its parts still stand and the view's bindings ask
    // for the paper again as they go.
    paneConnections_ << connect(&pane, &QObject::destroyed, this, [this] {
        state_->attachUndo(nullptr);
        state_->attachNative(nullptr);
        for (const auto& c : paneConnections_) disconnect(c);
        paneConnections_.clear();
        pen_ = nullptr;
        refreshInput();
        Q_EMIT penChanged();
    });
    state_->attachUndo(&pen_->pageInkUndo());
    state_->setInkColor(QColor(inkColor().rgb()).rgba());
    state_->setNativePencilKit(pen_->nativePencilKit());
    state_->attachNative(&pen_->pageInkNative());
    state_->initToolbar(pen_->storedToolbarOffset(), pen_->storedToolbarVertical());
    editorChanged();
    noteShown();
    penModeChanged();
}

void PageInkLayer::noteShown() {
    if (!pen_) return;
    const QString noteId = pen_->inkNoteId();
    if (noteId.isEmpty()) return;
    collectorController_.cancelActiveStroke();
    *liveStroke_ = std::nullopt;
    if (!started_) {
        started_ = true;
        state_->start(noteId, pen_->pageInkBlobId(), pen_->pageInkAnchors());
    } else {
        state_->switchNote(noteId, pen_->pageInkBlobId(), pen_->pageInkAnchors());
    }
    stateChanged();
}

void PageInkLayer::metaChanged() {
    if (!pen_ || !started_ || pen_->inkNoteId() != state_->noteId()) return;
    state_->blobIdArrived(pen_->pageInkBlobId(), pen_->pageInkAnchors());
}

void PageInkLayer::storedNoteReplaced() {
    if (!pen_ || !started_ || pen_->inkNoteId() != state_->noteId()) return;
    state_->storedNoteReplaced(pen_->pageInkBlobId(), pen_->pageInkAnchors());
    stateChanged();
}

void PageInkLayer::editorChanged() {
    WysController* c = controller();
    ChangeNotifier* n = c ? c->viewportChange() : nullptr;
    if (n == viewportNotifier_) return;
    disconnect(viewportConnection_);
    viewportNotifier_ = n;
    if (n) viewportConnection_ = connect(n, &ChangeNotifier::changed, this, &PageInkLayer::startResettle);
    startResettle();
}

void PageInkLayer::penModeChanged() {
    const bool on = penMode();
    state_->setConfirmingClear(false);
    if (!on && wasPenMode_) {
        stylusArmed_ = false;
        collectorController_.cancelActiveStroke();
        *liveStroke_ = std::nullopt;
    }
    wasPenMode_ = on;
    refreshInput();
    if (on) grabPenFocus();
    else if (hasActiveFocus()) setFocus(false);
    Q_EMIT changed();
    repaintAll();
}

void PageInkLayer::stateChanged() {
    state_->setInkColor(QColor(inkColor().rgb()).rgba());
    refreshInput();
    Q_EMIT changed();
    update();
}

bool PageInkLayer::penMode() const { return pen_ && pen_->penMode(); }

// A native pencil view, when one took the page, draws and takes the pen itself.
bool PageInkLayer::inputOn() const {
    // Until the pane has read its note the note's ink is not known: a stroke
    // then would start a blob of its own beside the stored one.
    return penMode() && pen_->pane().isLoaded() && state_->phase() == PageInkLayerState::LoadPhase::ready &&
           !state_->nativePkActive();
}

void PageInkLayer::refreshInput() {
    const bool on = inputOn();
    everyMove_.set(on);
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
    setAcceptTouchEvents(on);
    setAcceptHoverEvents(on);
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    setFlag(ItemAcceptsInputMethod, false);
    if (on && !hasActiveFocus()) grabPenFocus();
}

void PageInkLayer::grabPenFocus() {
    const std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        this,
        [this, alive] {
            if (alive.expired() || !isVisible() || !inputOn() || hasActiveFocus()) return;
            forceActiveFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// Strokes are kept in the coordinates the editor gives its blocks in, so
// that each hangs on the block under it: their origin is where the editor's
// text surface begins inside this layer, past the page's margins and the
// editor's own insets.
QPointF PageInkLayer::contentOrigin() const {
    RichDocEditor* editor = pen_ ? pen_->pane().editorItem() : nullptr;
    const docedit::DocumentEditorItem* surface = editor ? editor->surface() : nullptr;
    if (surface && surface->window() && surface->window() == window()) return mapFromItem(surface, QPointF(0, 0));
    return contentOrigin_;
}

void PageInkLayer::setContentOrigin(QPointF origin) {
    if (origin == contentOrigin_) return;
    contentOrigin_ = origin;
    Q_EMIT contentOriginChanged();
    repaintAll();
}

void PageInkLayer::setTopInset(double inset) {
    if (inset == topInset_) return;
    topInset_ = inset;
    Q_EMIT changed();
}

// ---- Display resettle ------------------------------------------------------------------------

// The editor's blocks can settle over a few frames after a change; the strokes
// follow each of them, then nothing more is drawn.
void PageInkLayer::startResettle() {
    // A page without handwriting has nothing to follow: typing and scrolling
    // draw no frame of the layer.
    if (state_->strokes().isEmpty() && !liveStroke_->has_value()) return;
    repaintAll();
    resettleFramesLeft_ = 5;
    if (frameConnection_ || !window()) return;
    frameConnection_ = connect(window(), &QQuickWindow::frameSwapped, this, &PageInkLayer::resettleStep, Qt::QueuedConnection);
}

void PageInkLayer::resettleStep() {
    if (isVisible()) repaintAll();
    if (resettleFramesLeft_ > 0) {
        --resettleFramesLeft_;
        return;
    }
    disconnect(frameConnection_);
    frameConnection_ = {};
}

void PageInkLayer::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        live_->setSize(newGeometry.size());
        startResettle();
        Q_EMIT changed();
    }
}

void PageInkLayer::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) watchWindow(value.window);
}

void PageInkLayer::watchWindow(QQuickWindow* w) {
    if (watched_ == w) return;
    if (watched_) watched_->removeEventFilter(this);
    disconnect(frameConnection_);
    frameConnection_ = {};
    watched_ = w;
    if (watched_) watched_->installEventFilter(this);
}

// ---- Painting ------------------------------------------------------------------------------

QColor PageInkLayer::paperColor() const { return pen_ ? pen_->inkPaper() : QColor(Qt::white); }

QColor PageInkLayer::inkColor() const { return QVgetHighContrastInkColor(paperColor()); }

QColor PageInkLayer::activeColor() const {
    return QColor::fromRgba(state_->activeColor(QColor(inkColor().rgb()).rgba()));
}

void PageInkLayer::paint(QPainter* p) {
    paintPageInkStrokes(p, *state_, scrollOffset(), contentOrigin(), QSizeF(width(), height()));
}

bool PageInkLayer::holdsPicture() const { return !state_->strokes().isEmpty() && !state_->nativePkActive(); }

// Kept while the pen writes, so that a stroke's first move need not make it.
bool PageInkLayer::liveHoldsPicture() const { return inputOn() || liveStroke_->has_value(); }

QSGNode* PageInkLayer::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    // As Qt Quick does for an item of no size; the next update() makes the
    // picture again.
    if (!holdsPicture()) {
        delete old;
        return nullptr;
    }
    return QQuickPaintedItem::updatePaintNode(old, data);
}

QString PageInkLayer::phaseName() const {
    switch (state_->phase()) {
        case PageInkLayerState::LoadPhase::loading: return QStringLiteral("loading");
        case PageInkLayerState::LoadPhase::ready: return QStringLiteral("ready");
        case PageInkLayerState::LoadPhase::locked: return QStringLiteral("locked");
        case PageInkLayerState::LoadPhase::error: return QStringLiteral("error");
    }
    return {};
}

QVariantList PageInkLayer::itemMapParts() const {
    auto part = [](const QString& name, const QRectF& r, const QString& text) {
        QVariantMap m;
        m.insert(QStringLiteral("name"), name);
        m.insert(QStringLiteral("x"), r.x());
        m.insert(QStringLiteral("y"), r.y());
        m.insert(QStringLiteral("width"), std::max(1.0, r.width()));
        m.insert(QStringLiteral("height"), std::max(1.0, r.height()));
        m.insert(QStringLiteral("text"), text);
        return m;
    };
    QVariantList parts;
    parts << part(QStringLiteral("pageInkState"), QRectF(0, 0, width(), height()),
                  QStringLiteral("%1 strokes %2 tool %3").arg(phaseName()).arg(strokeCount()).arg(toolName()));
    // Each stroke's box where it shows, in the layer's coordinates.
    auto* self = const_cast<PageInkLayer*>(this);
    const double s = scrollOffset();
    for (const InkStroke& st : self->state_->resolveDisplayStrokes()) {
        const QPointF o = contentOrigin();
        const QRectF b = InkCanvasPainter::strokeBoundsOf(st).translated(o.x(), o.y() - s);
        const QRectF shown = b.intersected(QRectF(0, 0, width(), height()));
        if (shown.isEmpty()) continue;
        parts << part(QStringLiteral("pageInkStroke_%1").arg(st.id), shown,
                      QStringLiteral("#%1").arg(st.color, 8, 16, QLatin1Char('0')).toUpper());
    }
    return parts;
}

// ---- Input ---------------------------------------------------------------------------------

InkStrokeCollector::Config PageInkLayer::collectorConfig() {
    InkStrokeCollector::Config c;
    c.tool = state_->tool();
    c.color = state_->activeColor(QColor(inkColor().rgb()).rgba());
    c.width = state_->collectWidth();
    c.layerId = 0;
    c.nextStrokeId = [this] { return state_->allocId(); };
    c.onUpdate = [this](const InkStroke& s) { strokeUpdated(s); };
    c.onComplete = [this](const InkStroke& s) { strokeCompleted(s); };
    c.onCancel = [this] {
        *liveStroke_ = std::nullopt;
        live_->update();
    };
    c.minSampleIntervalUs = 8000;
    c.smoothing = true;
    c.minCutoff = 2.5;
    c.beta = 0.03;
    return c;
}

void PageInkLayer::strokeUpdated(const InkStroke& stroke) {
    if (PageInkLayerState::isEraser(state_->tool())) return;
    *liveStroke_ = pageInkStrokeToContent(stroke, contentOrigin(), scrollOffset());
    live_->update();
}

void PageInkLayer::strokeCompleted(const InkStroke& stroke) {
    const InkStroke s = pageInkStrokeToContent(stroke, contentOrigin(), scrollOffset());
    *liveStroke_ = std::nullopt;
    state_->commitStroke(s);
    repaintAll();
}

void PageInkLayer::repaintAll() {
    update();
    live_->update();
}

void PageInkLayer::wheelScroll(double dy) {
    if (pen_) pen_->scrollEditorBy(dy);
}

bool PageInkLayer::event(QEvent* e) {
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

bool PageInkLayer::eventFilter(QObject* watched, QEvent* e) {
    if (watched != watched_) return false;
    const QEvent::Type t = e->type();
    if (t == QEvent::TabletPress || t == QEvent::TabletMove || t == QEvent::TabletRelease ||
        t == QEvent::TabletEnterProximity) {
        return tabletEvent(static_cast<QTabletEvent*>(e));
    }
    return false;
}

bool PageInkLayer::tabletEvent(QTabletEvent* e) {
    if (!isVisible()) return false;
    const QPointF local = e->points().isEmpty() ? e->position() : mapFromScene(e->points().first().scenePosition());
    const bool inside = QRectF(0, 0, width(), height()).contains(local);
    if (!inputOn()) {
        // Outside pen mode a stylus over the page may start it; the event
        // goes on to the editor either way.
        if (inside && e->type() != QEvent::TabletRelease) stylusNear();
        return false;
    }
    if (e->type() == QEvent::TabletEnterProximity) return false;
    if (e->type() == QEvent::TabletPress && !inside) return false;
    if (e->type() != QEvent::TabletPress && !tabletDown_) return false;
    // A press on the strip is the strip's.
    if (e->type() == QEvent::TabletPress) {
        for (QQuickItem* child : childItems()) {
            if (child != live_ && child->isVisible() && child->contains(child->mapFromItem(this, local))) return false;
        }
    }
    tabletSeen_ = true;
    tabletDown_ = e->type() != QEvent::TabletRelease;
    const InkPointerEvent p = tessik::ink_pointer_input::fromTablet(e, local);
    e->accept();
    switch (e->type()) {
        case QEvent::TabletPress:
            if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
            multiFinger_->onPointerDown(p);
            collector_->setConfig(collectorConfig());
            collector_->pointerDown(p);
            break;
        case QEvent::TabletMove:
            collector_->pointerMove(p);
            break;
        default:
            multiFinger_->onPointerUp(p);
            collector_->pointerUp(p);
            break;
    }
    return true;
}

// The first stylus near the page enters pen mode; after leaving it, a
// stylus still hovering does not, until it has been away 250 ms.
void PageInkLayer::stylusNear() {
    const std::weak_ptr<bool> alive = alive_;
    rearmTimer_ = timers_->startSingleShot(std::chrono::milliseconds(250), [this, alive] {
        if (!alive.expired()) stylusArmed_ = true;
    });
    if (stylusArmed_ && !penMode() && pen_ && pen_->stylusAutoEnter() && state_->phase() == PageInkLayerState::LoadPhase::ready)
        pen_->setPenMode(true);
}

void PageInkLayer::mousePressEvent(QMouseEvent* e) {
    if (!inputOn() || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // A stylus already drew this press through its tablet events.
    if (tabletSeen_ && e->pointingDevice() && e->pointingDevice()->type() == QInputDevice::DeviceType::Stylus) {
        e->accept();
        return;
    }
    e->accept();
    if (!hasActiveFocus()) forceActiveFocus(Qt::MouseFocusReason);
    setKeepMouseGrab(true);
    collector_->setConfig(collectorConfig());
    InkPointerEvent p = tessik::ink_pointer_input::fromSinglePoint(e, InkPointerKind::mouse);
    p.primaryButton = true;
    collector_->pointerDown(p);
}

void PageInkLayer::mouseMoveEvent(QMouseEvent* e) {
    collector_->pointerMove(tessik::ink_pointer_input::fromSinglePoint(e, InkPointerKind::mouse));
}

void PageInkLayer::mouseReleaseEvent(QMouseEvent* e) {
    collector_->pointerUp(tessik::ink_pointer_input::fromSinglePoint(e, InkPointerKind::mouse));
    setKeepMouseGrab(false);
}

void PageInkLayer::mouseUngrabEvent() {
    if (collector_->isDrawing()) collectorController_.cancelActiveStroke();
}

void PageInkLayer::touchEvent(QTouchEvent* e) {
    if (!inputOn()) {
        e->ignore();
        return;
    }
    e->accept();
    setKeepTouchGrab(true);
    for (const QEventPoint& pt : e->points()) {
        const InkPointerEvent p = tessik::ink_pointer_input::fromTouchPoint(e, pt);
        switch (pt.state()) {
            case QEventPoint::Pressed:
                multiFinger_->onPointerDown(p);
                // A second finger makes a gesture: it cancelled the first
                // finger's stroke and starts none of its own.
                if (multiFinger_->trackedFingers() < 2) {
                    collector_->setConfig(collectorConfig());
                    collector_->pointerDown(p);
                }
                break;
            case QEventPoint::Updated:
                multiFinger_->onPointerMove(p);
                collector_->pointerMove(p);
                break;
            case QEventPoint::Released:
                multiFinger_->onPointerUp(p);
                collector_->pointerUp(p);
                break;
            default: break;
        }
    }
    if (e->type() == QEvent::TouchEnd || e->type() == QEvent::TouchCancel) setKeepTouchGrab(false);
}

void PageInkLayer::touchUngrabEvent() {
    if (collector_->isDrawing()) collectorController_.cancelActiveStroke();
}

void PageInkLayer::wheelEvent(QWheelEvent* e) {
    if (!inputOn() || (e->modifiers() & Qt::ControlModifier)) {
        e->ignore();
        return;
    }
    e->accept();
    const double dy = e->pixelDelta().isNull() ? -e->angleDelta().y() / 120.0 * 48 : -e->pixelDelta().y();
    wheelScroll(dy);
}

void PageInkLayer::keyPressEvent(QKeyEvent* e) {
    const bool command = e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    if (e->key() == Qt::Key_Escape || (command && shift && e->key() == Qt::Key_I)) {
        e->accept();
        done();
        return;
    }
    // The editor below has no keys in pen mode: its undo keys are the ink's.
    if (command && e->key() == Qt::Key_Z) {
        e->accept();
        if (shift) redo();
        else undo();
        return;
    }
    if (command && e->key() == Qt::Key_Y) {
        e->accept();
        redo();
        return;
    }
    e->ignore();
}

// ---- The tool strip --------------------------------------------------------------------------

QString PageInkLayer::toolName() const {
    for (const auto& t : pil_detail::kTools)
        if (t.tool == state_->tool()) return QString::fromLatin1(t.name);
    return {};
}

void PageInkLayer::selectTool(const QString& name) {
    for (const auto& t : pil_detail::kTools)
        if (name == QLatin1String(t.name)) state_->selectTool(t.tool);
}

void PageInkLayer::undo() { state_->undoInk(); }
void PageInkLayer::redo() { state_->redoInk(); }

void PageInkLayer::askClear() {
    if (!state_->strokes().isEmpty()) state_->setConfirmingClear(true);
}

void PageInkLayer::cancelClear() { state_->setConfirmingClear(false); }
void PageInkLayer::confirmClear() { state_->clearAll(); }

void PageInkLayer::done() {
    if (pen_) pen_->setPenMode(false);
}

QPointF PageInkLayer::stripRightTop() const {
    return state_->toolStripRightTop(state_->toolbarOffset(), width(), height(), topInset_);
}

void PageInkLayer::stripMeasured(double w, double h) {
    const std::optional<QSizeF> size = QSizeF(w, h);
    if (state_->toolStripSize() == size) return;
    state_->setToolStripSize(size);
    Q_EMIT changed();
}

void PageInkLayer::dragStrip(double dx, double dy) { state_->dragToolbar(QPointF(dx, dy), width(), height(), topInset_); }

void PageInkLayer::endStripDrag() {
    if (pen_) pen_->persistPageInkToolbarOffset(state_->toolbarOffset());
}

void PageInkLayer::resetStrip() {
    state_->resetToolbar();
    Q_EMIT changed();
    if (pen_) pen_->persistPageInkToolbarOffset(QPointF());
}

void PageInkLayer::toggleOrientation() {
    state_->toggleOrientation();
    if (pen_) pen_->persistPageInkToolbarVertical(state_->toolbarVertical());
}

bool PageInkLayer::chinese() const { return interfaceIsChinese(); }

QString PageInkLayer::text(const QString& key) const {
    struct Text {
        const char* key;
        const char* en;
        const char* zh;
    };
    static const Text kTexts[] = {
        {"pen", "Pen", "画笔"},
        {"pencil", "Pencil", "铅笔"},
        {"marker", "Marker", "马克笔"},
        {"highlighter", "Highlighter", "荧光笔"},
        {"eraserVector", "Stroke", "整笔"},
        {"eraserPixel", "Partial", "局部"},
        {"orientation", "Switch toolbar to horizontal / vertical layout", "切换工具条横排 / 竖排"},
        {"color", "Color", "颜色"},
        {"width", "Width", "画笔宽度"},
        {"undo", "Undo last stroke", "撤销上一笔"},
        {"redo", "Redo", "重做"},
        {"clear", "Clear page ink", "清空页面墨水"},
        {"done", "Done", "完成"},
        {"drag", "Drag to move the toolbar (double-tap to reset)", "拖动移动工具条（双击复位）"},
        // Clearing undoes like any other change.
        {"clearQuestion", "Clear all handwriting on this page? You can undo this.", "清空本页所有手写？可以撤销。"},
        {"cancel", "Cancel", "取消"},
        {"clearConfirm", "Clear", "清空"},
        {"locked", "Unlock the note to draw here", "请先解锁笔记以开始书写"},
    };
    for (const Text& t : kTexts)
        if (key == QLatin1String(t.key)) return bilingual(QString::fromUtf8(t.en), QString::fromUtf8(t.zh));
    return key;
}

void PageInkLayer::openColorPopover(QQuickItem* button) {
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window() || !button) return;
    const QPointF global = button->mapToGlobal(QPointF(0, button->height()));
    InkColorPicker::hydrateRecentColors();
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source = ink_popover::colorSource(inkColor(), activeColor().rgba(), false);
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/page_ink/color_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = global;
    o.width = 280;
    const std::weak_ptr<bool> alive = alive_;
    // The pen follows each colour while the popover is open.
    InkColorPicker::liveListener() = [this, alive](quint32 argb) {
        if (!alive.expired()) state_->setColorOverride(argb);
    };
    ++popoversOpen_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        InkColorPicker::liveListener() = nullptr;
        --popoversOpen_;
        if (!value.isValid() || !value.canConvert<double>()) return;
        const quint32 argb = quint32(qint64(value.toDouble()));
        InkColorPicker::rememberColor(argb);
        state_->setColorOverride(argb);
    });
}

void PageInkLayer::openWidthPopover(QQuickItem* button) {
    QQuickItem* context = ink_popover::engineItem(this);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || !window() || !button) return;
    const QPointF global = button->mapToGlobal(QPointF(0, button->height()));
    auto* entry = new FrostedMenuEntry;
    auto* body = new QQmlComponent(engine, entry);
    const QString source = ink_popover::widthSource(inkColor(), activeColor(), state_->activeWidth());
    body->setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Tessik/widgets/page_ink/width_popover.qml")));
    entry->builder = body;
    FrostedMenuController::Options o;
    o.globalPosition = global;
    o.width = 280;
    ++popoversOpen_;
    const std::weak_ptr<bool> alive = alive_;
    showFrostedMenu(context, {entry}, inkColor(), paperColor(), o, [this, alive](const QVariant& value) {
        if (alive.expired()) return;
        --popoversOpen_;
        if (value.isValid() && value.canConvert<double>()) state_->setWidthOverride(value.toDouble());
    });
}
