#include "core/ink/ink_canvas_surface.h"

#include "core/ink/ink_canvas_selection.h"
#include "core/ink/ink_canvas_text_edit.h"
#include "core/ink/ink_eraser.h"
#include "core/ink/ink_fill_detection.h"
#include "core/ink/ink_shape_recognizer.h"
#include "models/ink/ink_entity_codec.h"
#include "utils/bilingual.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::detail_ink_canvas_surface {

InkToolPrefs defaultPrefs(InkTool tool, bool& found) {
    found = true;
    switch (tool) {
        case InkTool::pen: return {0xFF111111, 2.5};
        case InkTool::pencil: return {0xFF2C2C2C, 2.0};
        case InkTool::marker: return {0xFF3478F6, 6.0};
        case InkTool::highlighter: return {0xFFFFEB3B, 14.0};
        case InkTool::fill: return {0x80FFCC00, 0.0};
        case InkTool::text: return {0xFF111111, 18.0};
        default: found = false; return {0xFF111111, 2.5};
    }
}

bool isEraser(InkTool t) { return t == InkTool::eraserVector || t == InkTool::eraserPixel; }

bool hasOverlayOfItsOwn(InkTool t) {
    return t == InkTool::select || t == InkTool::fill || t == InkTool::text || t == InkTool::sticker;
}

bool sameAttrsWhole(const InkCanvasAttrs& a, const InkCanvasAttrs& b) {
    return a == b && a.align == b.align && a.pageMode == b.pageMode;
}

qint64 largestId(const QList<InkStroke>& strokes, const InkEntityList& extras) {
    qint64 best = 0;
    for (const InkStroke& s : strokes) best = std::max(best, s.id);
    for (const InkEntityPtr& e : extras)
        if (e) best = std::max(best, e->id());
    return best;
}

void split(const InkEntityList& list, QList<InkStroke>& strokes, InkEntityList& others) {
    for (const InkEntityPtr& e : list) {
        if (!e) continue;
        if (auto s = std::dynamic_pointer_cast<const StrokeEntity>(e)) strokes << s->toStroke();
        else others << e;
    }
}

// "Copied 3 strokes" / "已复制 3 笔".
QString countText(const char* english, const char* chinese, int n) {
    return bilingual(QString::fromUtf8(english), QString::fromUtf8(chinese)).arg(n);
}

}  // namespace tessik::detail_ink_canvas_surface

namespace ink_surface_detail = tessik::detail_ink_canvas_surface;

InkCanvasSurface::InkCanvasSurface(Inputs inputs, InkStrokeStore* store)
    : store_(store),
      in_(std::move(inputs)),
      selection_(std::make_unique<InkCanvasSelection>(*this)),
      textEdit_(std::make_unique<InkCanvasTextEdit>(*this)) {
    viewport_.setCanvasSize(canvasSize());
    viewport_.onChanged = [this] { changed(); };
}

InkCanvasSurface::~InkCanvasSurface() {
    *alive_ = false;
    viewport_.onChanged = nullptr;
}

InkStrokeStore& InkCanvasSurface::store() const { return store_ ? *store_ : InkStrokeStore::instance(); }

void InkCanvasSurface::changed() {
    viewport_.setCanvasSize(canvasSize());
    if (onChanged) onChanged();
}

void InkCanvasSurface::invalidate(const QRectF& r) {
    tiles_.invalidateRect(r);
    if (onTilesInvalidated) onTilesInvalidated(r);
}

void InkCanvasSurface::clearTiles() {
    tiles_.clear();
    if (onTilesInvalidated) onTilesInvalidated(QRectF());
}

// ---- Inputs and loading ------------------------------------------------------------------

void InkCanvasSurface::setAttrs(const InkCanvasAttrs& attrs) {
    if (ink_surface_detail::sameAttrsWhole(attrs, in_.attrs)) return;
    in_.attrs = attrs;
    layersOverride_.reset();
    activeLayerOverride_.reset();
    if (inlineEmbedHeight_ && attrs.embedHeight == inlineEmbedHeight_) inlineEmbedHeight_.reset();
    changed();
}

QCoro::Task<void> InkCanvasSurface::loadInitial() {
    const std::weak_ptr<bool> alive = alive_;
    const std::optional<QString> blob = in_.attrs.strokeBlobId;
    if (blob && !blob->isEmpty()) {
        InkStrokeStore& st = store();
        const InkLoadResult result = co_await st.load(in_.noteId, *blob);
        if (alive.expired() || !*alive.lock()) co_return;
        applyLoadResult(result);
        co_return;
    }
    applyLoadResult(InkLoadResultLoaded{});
}

void InkCanvasSurface::applyLoadResult(const InkLoadResult& result) {
    strokes_.clear();
    extras_.clear();
    if (auto loaded = std::get_if<InkLoadResultLoaded>(&result)) {
        phase_ = InkLoadPhase::ready;
        strokes_ = loaded->strokes;
        extras_ = loaded->extraEntities;
    } else if (std::holds_alternative<InkLoadResultLocked>(result)) {
        phase_ = InkLoadPhase::locked;
    } else {
        phase_ = InkLoadPhase::error;
        loadError_ = std::get<InkLoadResultError>(result).message();
    }
    nextStrokeId_ = ink_surface_detail::largestId(strokes_, extras_) + 1;
    int largestLayer = 0;
    bool any = false;
    for (const InkStroke& s : strokes_) {
        largestLayer = any ? std::max(largestLayer, s.layerId) : s.layerId;
        any = true;
    }
    for (const InkLayer& l : in_.attrs.layers) {
        largestLayer = any ? std::max(largestLayer, l.id) : l.id;
        any = true;
    }
    nextLayerId_ = any ? std::max(largestLayer, 0) + 1 : 1;
    clearTiles();
    changed();
}

std::optional<QString> InkCanvasSurface::storedDrawingChanged(const InkLoadResult& theirs) {
    auto loaded = std::get_if<InkLoadResultLoaded>(&theirs);
    if (!loaded || phase_ != InkLoadPhase::ready) return std::nullopt;
    const std::optional<QString> blob = in_.attrs.strokeBlobId;
    const bool unsaved = blob && !blob->isEmpty() && (store().isPending(in_.noteId, *blob) || store().isWriting(in_.noteId, *blob));
    if (!unsaved) {
        // Nothing of ours is waiting: theirs is the drawing now. Our history
        // would replay onto a drawing it was not made on.
        strokes_ = loaded->strokes;
        extras_ = loaded->extraEntities;
        nextStrokeId_ = std::max(nextStrokeId_, ink_surface_detail::largestId(strokes_, extras_) + 1);
        undo_.clear();
        live_.reset();
        clearTiles();
        changed();
        report(InkCanvasAttrs::Changes{.strokeCount = qint64(strokes_.size())});
        return std::nullopt;
    }
    // Ours waits to be written over theirs: keep theirs under a blob of its
    // own so neither is lost.
    return store().schedule(in_.noteId, std::nullopt, loaded->strokes, loaded->extraEntities);
}

bool InkCanvasSurface::pointsElsewhere(const InkCanvasAttrs& before, const InkCanvasAttrs& after) {
    return before.strokeBlobId != after.strokeBlobId || before.strokeCount != after.strokeCount;
}

QCoro::Task<void> InkCanvasSurface::takeStoredChange(InkCanvasAttrs before) {
    if (phase_ != InkLoadPhase::ready || !pointsElsewhere(before, in_.attrs)) co_return;
    const std::weak_ptr<bool> alive = alive_;
    InkStrokeStore& st = store();
    const std::optional<QString> mine = before.strokeBlobId;
    if (mine && !mine->isEmpty() && (st.isPending(in_.noteId, *mine) || st.isWriting(in_.noteId, *mine))) {
        // Ours is written over nothing of theirs: the block goes back to
        // ours, theirs keeps its own blob.
        InkCanvasAttrs::Changes ch;
        ch.strokeBlobId = mine;
        ch.strokeCount = qint64(strokes_.size());
        report(ch);
        co_return;
    }
    const std::optional<QString> theirs = in_.attrs.strokeBlobId;
    InkLoadResult result = InkLoadResultLoaded{};
    if (theirs && !theirs->isEmpty()) result = co_await st.load(in_.noteId, *theirs);
    if (alive.expired() || !*alive.lock()) co_return;
    // Attributes that moved on again while it loaded bring their own load.
    if (in_.attrs.strokeBlobId != theirs) co_return;
    storedDrawingChanged(result);
}

QCoro::Task<void> InkCanvasSurface::close() {
    // Switching notes or closing the pane takes the edit field away with
    // the view: what was typed is stored before the writes go out.
    textEdit_->commit();
    InkStrokeStore& st = store();
    try {
        co_await st.flushAll();
    } catch (...) {
        // The store keeps a failed write for its next try.
    }
}

// ---- Ids ------------------------------------------------------------------------------------

std::optional<int> InkCanvasSurface::allocateLayerId() {
    if (nextLayerId_ >= 0 && nextLayerId_ < kInkLayerIdLimit) return nextLayerId_++;
    QSet<int> used;
    for (const InkLayer& l : effectiveLayers()) used.insert(l.id);
    for (const InkStroke& s : strokes_) used.insert(s.layerId);
    for (const InkEntityPtr& e : extras_)
        if (e) used.insert(e->layerId());
    for (int id = 0; id < kInkLayerIdLimit; ++id)
        if (!used.contains(id)) return id;
    return std::nullopt;
}

// ---- Tools ----------------------------------------------------------------------------------

void InkCanvasSurface::setTool(InkTool tool) {
    if (tool_ == tool) return;
    controller_.cancelActiveStroke();
    if (tool_ == InkTool::text) textEdit_->commit();
    tool_ = tool;
    changed();
}

InkToolPrefs InkCanvasSurface::prefsOf(InkTool tool) const {
    if (ink_surface_detail::isEraser(tool)) return {0, kEraserWidth};
    if (prefs_.contains(int(tool))) return prefs_.value(int(tool));
    bool found = false;
    return ink_surface_detail::defaultPrefs(tool, found);
}

bool InkCanvasSurface::hasPrefs(InkTool tool) const {
    bool found = false;
    ink_surface_detail::defaultPrefs(tool, found);
    return found || prefs_.contains(int(tool));
}

void InkCanvasSurface::setPrefs(InkTool tool, const InkToolPrefs& prefs) {
    prefs_.insert(int(tool), prefs);
    changed();
}

std::optional<InkStrokeCollector::Config> InkCanvasSurface::collectorConfig() {
    if (in_.readOnly || !editing_ || phase_ != InkLoadPhase::ready) return std::nullopt;
    if (navMode_ || spaceHeld_ || ink_surface_detail::hasOverlayOfItsOwn(tool_) || isActiveLayerLocked()) return std::nullopt;
    InkStrokeCollector::Config c;
    c.tool = tool_;
    const InkToolPrefs p = prefsOf(tool_);
    c.color = p.color;
    c.width = p.width;
    c.layerId = effectiveActiveLayerId();
    c.nextStrokeId = [this] { return allocateStrokeId(); };
    if (ink_surface_detail::isEraser(tool_)) {
        c.onStart = [this](const InkStroke& s) { onEraserStart(s); };
        c.onUpdate = [this](const InkStroke& s) { onEraserUpdate(s); };
        c.onComplete = [this](const InkStroke& s) { onEraserComplete(s); };
    } else {
        c.onUpdate = [this](const InkStroke& s) { onStrokeUpdate(s); };
        c.onComplete = [this](const InkStroke& s) { onStrokeComplete(s); };
    }
    c.onCancel = [this] { onStrokeCancelled(); };
    return c;
}

InkMultiFingerGestureDetector& InkCanvasSurface::gestures() {
    if (!gestures_) {
        InkMultiFingerGestureDetector::Callbacks cb;
        cb.onMultiFingerStart = [this] { controller_.cancelActiveStroke(); };
        cb.onPanZoomStart = [this](QPointF focal, double span) {
            if (editing_ && !in_.readOnly) viewport_.touchStart(focal, span);
        };
        cb.onPanZoomUpdate = [this](QPointF focal, double span) {
            if (editing_ && !in_.readOnly) viewport_.touchUpdate(focal, span);
        };
        cb.onPanZoomEnd = [this] { viewport_.touchEnd(); };
        cb.onPanZoomCancelled = [this] { viewport_.touchCancelled(); };
        cb.onTwoFingerTap = [this] {
            if (!in_.readOnly && editing_ && canUndo()) undo();
        };
        cb.onThreeFingerTap = [this] {
            if (!in_.readOnly && editing_ && canRedo()) redo();
        };
        gestures_ = std::make_unique<InkMultiFingerGestureDetector>(std::move(cb));
    }
    return *gestures_;
}

// ---- Commit ---------------------------------------------------------------------------------

void InkCanvasSurface::report(const InkCanvasAttrs::Changes& changes) {
    const InkCanvasAttrs next = in_.attrs.copyWith(changes);
    if (next == in_.attrs) return;
    // Held at once: the editor hands the same value back when it has
    // stored it, and the next change must build on it, not on the old one.
    in_.attrs = next;
    if (in_.onAttrsChanged) in_.onAttrsChanged(next);
}

void InkCanvasSurface::onStrokeUpdate(const InkStroke& live) {
    const double before = effectiveLogicalHeight();
    live_ = live;
    if (effectiveLogicalHeight() != before) changed();
    else if (onLiveStrokeChanged) onLiveStrokeChanged();
}

void InkCanvasSurface::onStrokeCancelled() {
    live_.reset();
    eraserPath_.clear();
    eraserHits_.clear();
    if (onLiveStrokeChanged) onLiveStrokeChanged();
    changed();
}

void InkCanvasSurface::onStrokeComplete(const InkStroke& finished) {
    InkStroke stroke = finished;
    if (stroke.tool == InkTool::pencil && !stroke.textured) stroke.textured = true;
    bool recognised = false;
    const bool shapeTool = stroke.tool == InkTool::pen || stroke.tool == InkTool::pencil ||
                           stroke.tool == InkTool::marker || stroke.tool == InkTool::highlighter;
    if (in_.attrs.shapeSnapEnabled && shapeTool) {
        if (auto shape = InkShapeRecognizer::recognize(stroke)) {
            stroke = *shape;
            recognised = true;
        }
    }
    const QString& paper = in_.attrs.paperStyle;
    if (recognised && in_.attrs.snapToGrid && (paper == u"grid" || paper == u"dotgrid")) {
        for (InkPoint& p : stroke.points)
            p = p.movedTo(std::round(p.x() / kGridStep) * kGridStep, std::round(p.y() / kGridStep) * kGridStep);
    }
    QList<InkStroke> next = strokes_;
    next << stroke;
    const QString blob = store().schedule(in_.noteId, in_.attrs.strokeBlobId, next, extras_);
    invalidate(InkCanvasPainter::strokeBoundsOf(stroke));
    undo_.push(InkEntityDiff{{StrokeEntity::fromStroke(stroke)}, {}});
    strokes_ = next;
    live_.reset();
    InkCanvasAttrs::Changes ch;
    ch.strokeBlobId = std::optional<QString>(blob);
    ch.strokeCount = qint64(strokes_.size());
    if (in_.attrs.isAutoPage()) {
        const double h = std::clamp(contentBottom(false) + 80, kMinAutoHeight, kMaxAutoHeight);
        if (h > in_.attrs.height) ch.height = h;
    }
    changed();
    report(ch);
}

// ---- Erasers --------------------------------------------------------------------------------

bool InkCanvasSurface::isLayerEditable(int layerId) const {
    const InkLayer* l = findLayer(layerOf(layerId));
    return !l || (l->visible && !l->locked);
}

void InkCanvasSurface::commitDrawingChange(QList<InkStroke> strokes, InkEntityList extras, const InkEntityList& removed,
                                           const InkEntityList& added, const QList<QRectF>& tiles) {
    const QString blob = store().schedule(in_.noteId, in_.attrs.strokeBlobId, strokes, extras);
    for (const QRectF& r : tiles) invalidate(r);
    undo_.push(InkEntityDiff{added, removed});
    strokes_ = std::move(strokes);
    extras_ = std::move(extras);
    changed();
    InkCanvasAttrs::Changes ch;
    ch.strokeBlobId = std::optional<QString>(blob);
    ch.strokeCount = qint64(strokes_.size());
    report(ch);
}

void InkCanvasSurface::reportDecorations(const QList<Decoration>& decorations, bool live) {
    InkCanvasAttrs::Changes ch;
    ch.decorations = decorations;
    const InkCanvasAttrs next = in_.attrs.copyWith(ch);
    if (next == in_.attrs) return;
    in_.attrs = next;
    if (live && in_.onAttrsChangedLive) in_.onAttrsChangedLive(next);
    else if (in_.onAttrsChanged) in_.onAttrsChanged(next);
    changed();
}

QString InkCanvasSurface::fillAt(const QPointF& p) {
    if (in_.readOnly || !editing_ || phase_ != InkLoadPhase::ready) return {};
    if (isActiveLayerLocked())
        return bilingual(QStringLiteral("This layer is locked. Unlock it to draw or edit."),
                         QStringLiteral("图层已锁定，请先解锁后再绘制或编辑。"));
    // Every shown layer bounds the region, not the active one alone.
    const FillDetectionResult found = detectFillRegion(visibleStrokes(), p);
    switch (found.status) {
        case FillDetectionStatus::success: break;
        case FillDetectionStatus::noStrokes:
        case FillDetectionStatus::openRegion:
            return bilingual(QStringLiteral("Tap inside a closed shape to fill"), QStringLiteral("请在封闭区域内点击以填充"));
        case FillDetectionStatus::tapOnBarrier:
            return bilingual(QStringLiteral("Tap an empty area, not a stroke"), QStringLiteral("请点击空白区域，避开笔迹"));
        case FillDetectionStatus::tooLarge: return {};
    }
    QList<InkVertex> vertices;
    for (const QPointF& v : found.outline) vertices << InkVertex{v.x(), v.y()};
    const InkEntityPtr fill =
        std::make_shared<const ShapeFillEntity>(allocateStrokeId(), effectiveActiveLayerId(), prefsOf(InkTool::fill).color, vertices);
    commitDrawingChange(strokes_, extras_ + InkEntityList{fill}, {}, {fill}, {});
    return {};
}

bool InkCanvasSurface::strokeEditable(const InkStroke& s) const {
    const InkLayer* l = findLayer(layerOf(s.layerId));
    return !l || (l->visible && !l->locked);
}

void InkCanvasSurface::onEraserStart(const InkStroke& path) {
    eraserPath_ = path.points;
    eraserHits_.clear();
    updateEraserHits();
}

void InkCanvasSurface::onEraserUpdate(const InkStroke& path) {
    eraserPath_ = path.points;
    updateEraserHits();
}

void InkCanvasSurface::updateEraserHits() {
    if (eraserPath_.isEmpty()) return;
    QList<InkStroke> candidates;
    for (const InkStroke& s : strokes_)
        if (strokeEditable(s)) candidates << s;
    const QSet<qint64> hits = InkEraserHitTester::hitStrokes(eraserPath_, candidates);
    if (hits != eraserHits_) {
        eraserHits_ = hits;
        changed();
    }
}

void InkCanvasSurface::onEraserComplete(const InkStroke& path) {
    eraserPath_ = path.points;
    updateEraserHits();
    if (eraserHits_.isEmpty()) {
        eraserPath_.clear();
        return;
    }
    const bool pixel = path.tool == InkTool::eraserPixel;
    QList<InkStroke> next;
    QList<InkStroke> removed;
    QList<InkStroke> added;
    for (const InkStroke& s : strokes_) {
        if (!eraserHits_.contains(s.id)) {
            next << s;
        } else if (!pixel) {
            removed << s;
        } else {
            const QList<InkStroke> pieces =
                InkStrokeSplitter::split(eraserPath_, [this] { return allocateStrokeId(); }, s);
            if (pieces.size() == 1 && pieces.first().id == s.id) {
                next << s;
                continue;
            }
            removed << s;
            next << pieces;
            added << pieces;
        }
    }
    if (removed.isEmpty() && added.isEmpty()) {
        eraserPath_.clear();
        eraserHits_.clear();
        changed();
        return;
    }
    const QString blob = store().schedule(in_.noteId, in_.attrs.strokeBlobId, next, extras_);
    InkEntityDiff step;
    for (const InkStroke& s : removed) {
        invalidate(InkCanvasPainter::strokeBoundsOf(s));
        step.removed << StrokeEntity::fromStroke(s);
    }
    for (const InkStroke& s : added) {
        invalidate(InkCanvasPainter::strokeBoundsOf(s));
        step.added << StrokeEntity::fromStroke(s);
    }
    undo_.push(step);
    strokes_ = next;
    eraserHits_.clear();
    eraserPath_.clear();
    changed();
    InkCanvasAttrs::Changes ch;
    ch.strokeBlobId = std::optional<QString>(blob);
    ch.strokeCount = qint64(strokes_.size());
    report(ch);
}

void InkCanvasSurface::clearDrawing() {
    textEdit_->cancel();
    const QList<InkStroke> strokes = strokes_;
    const InkEntityList extras = extras_;
    // A drawing never saved has nothing to write.
    if (in_.attrs.strokeBlobId) store().schedule(in_.noteId, in_.attrs.strokeBlobId, {}, {});
    clearTiles();
    if (pkChannel_) pkChannel_->send(QStringLiteral("clear"));
    if (!strokes.isEmpty() || !extras.isEmpty()) {
        InkEntityDiff step;
        for (const InkStroke& s : strokes) step.removed << StrokeEntity::fromStroke(s);
        step.removed << extras;
        undo_.push(step);
    }
    strokes_.clear();
    extras_.clear();
    live_.reset();
    eraserPath_.clear();
    eraserHits_.clear();
    changed();
    InkCanvasAttrs::Changes ch;
    ch.strokeCount = qint64(0);
    ch.decorations = QList<Decoration>{};
    report(ch);
}

// ---- Undo -----------------------------------------------------------------------------------

void InkCanvasSurface::undo() {
    if (pkChannel_) {
        pkChannel_->send(QStringLiteral("undo"));
        changed();
        return;
    }
    if (auto step = undo_.popForUndo()) applyDiff(*step, false);
}

void InkCanvasSurface::redo() {
    if (pkChannel_) {
        pkChannel_->send(QStringLiteral("redo"));
        changed();
        return;
    }
    if (auto step = undo_.popForRedo()) applyDiff(*step, true);
}

void InkCanvasSurface::applyDiff(const InkEntityDiff& step, bool forwards) {
    const InkEntityList& toAdd = forwards ? step.added : step.removed;
    const InkEntityList& toRemove = forwards ? step.removed : step.added;
    QList<InkStroke> addStrokes, removeStrokes;
    InkEntityList addOthers, removeOthers;
    ink_surface_detail::split(toAdd, addStrokes, addOthers);
    ink_surface_detail::split(toRemove, removeStrokes, removeOthers);
    QSet<qint64> goneStrokes, goneOthers;
    for (const InkStroke& s : removeStrokes) goneStrokes.insert(s.id);
    for (const InkEntityPtr& e : removeOthers) goneOthers.insert(e->id());
    QList<InkStroke> next;
    for (const InkStroke& s : strokes_)
        if (!goneStrokes.contains(s.id)) next << s;
    next << addStrokes;
    std::stable_sort(next.begin(), next.end(), [](const InkStroke& a, const InkStroke& b) { return a.id < b.id; });
    InkEntityList nextOthers;
    for (const InkEntityPtr& e : extras_)
        if (e && !goneOthers.contains(e->id())) nextOthers << e;
    nextOthers << addOthers;

    InkCanvasAttrs::Changes ch;
    // A deleted layer comes back with its content, and goes again on redo.
    if (step.deletedLayer) {
        QList<InkLayer> layers = effectiveLayers();
        const int id = step.deletedLayer->layer.id;
        const auto at = std::find_if(layers.begin(), layers.end(), [id](const InkLayer& l) { return l.id == id; });
        bool layersChanged = false;
        if (!forwards && at == layers.end()) {
            layers.insert(std::clamp(step.deletedLayer->index, 0, int(layers.size())), step.deletedLayer->layer);
            layersChanged = true;
        } else if (forwards && at != layers.end() && layers.size() > 1) {
            layers.erase(at);
            layersChanged = true;
        }
        if (layersChanged) {
            layersOverride_ = layers;
            ch.layers = layers;
            clearTiles();
        }
    }

    const QString blob = store().schedule(in_.noteId, in_.attrs.strokeBlobId, next, nextOthers);
    for (const InkStroke& s : addStrokes) invalidate(InkCanvasPainter::strokeBoundsOf(s));
    for (const InkStroke& s : removeStrokes) invalidate(InkCanvasPainter::strokeBoundsOf(s));
    nextStrokeId_ = std::max(nextStrokeId_, ink_surface_detail::largestId(next, nextOthers) + 1);
    strokes_ = next;
    extras_ = nextOthers;
    live_.reset();
    changed();
    ch.strokeBlobId = std::optional<QString>(blob);
    ch.strokeCount = qint64(strokes_.size());
    report(ch);
}

// ---- Layers ---------------------------------------------------------------------------------

QList<InkLayer> InkCanvasSurface::effectiveLayers() const {
    if (layersOverride_) return *layersOverride_;
    if (!in_.attrs.layers.isEmpty()) return in_.attrs.layers;
    InkLayer l;
    l.id = 0;
    l.name = QStringLiteral("Layer 1");
    return {l};
}

const InkLayer* InkCanvasSurface::findLayer(int id) const {
    const QList<InkLayer>& list = layersOverride_ ? *layersOverride_ : in_.attrs.layers;
    for (const InkLayer& l : list)
        if (l.id == id) return &l;
    return nullptr;
}

int InkCanvasSurface::defaultLayerId() const {
    const QList<InkLayer> layers = effectiveLayers();
    for (const InkLayer& l : layers)
        if (l.id == 0) return 0;
    return layers.first().id;
}

int InkCanvasSurface::layerOf(int layerId) const {
    for (const InkLayer& l : effectiveLayers())
        if (l.id == layerId) return layerId;
    return defaultLayerId();
}

int InkCanvasSurface::effectiveActiveLayerId() const {
    const int wanted = activeLayerOverride_ ? *activeLayerOverride_ : in_.attrs.activeLayerId;
    const QList<InkLayer> layers = effectiveLayers();
    for (const InkLayer& l : layers)
        if (l.id == wanted) return wanted;
    return layers.first().id;
}

bool InkCanvasSurface::isLayerLocked(int id) const {
    const InkLayer* l = findLayer(layerOf(id));
    return l && l->locked;
}

bool InkCanvasSurface::isLayerVisible(int id) const {
    const InkLayer* l = findLayer(layerOf(id));
    return !l || l->visible;
}

bool InkCanvasSurface::isActiveLayerLocked() const { return isLayerLocked(effectiveActiveLayerId()); }

QList<InkStroke> InkCanvasSurface::visibleStrokes() const {
    const QList<InkLayer> layers = effectiveLayers();
    if (std::all_of(layers.begin(), layers.end(), [](const InkLayer& l) { return l.visible; })) return strokes_;
    QList<InkStroke> out;
    for (const InkStroke& s : strokes_)
        if (isLayerVisible(s.layerId)) out << s;
    return out;
}

InkEntityList InkCanvasSurface::visibleExtras() const {
    const QList<InkLayer> layers = effectiveLayers();
    // The stored box being edited shows as its draft in the edit field.
    const TextBoxPtr& edited = textEdit_->original();
    if (extras_.isEmpty() ||
        (!edited && std::all_of(layers.begin(), layers.end(), [](const InkLayer& l) { return l.visible; })))
        return extras_;
    InkEntityList out;
    for (const InkEntityPtr& e : extras_)
        if (e && isLayerVisible(e->layerId()) && !(edited && e->kind() == InkEntityKind::textBox && e->id() == edited->id()))
            out << e;
    return out;
}

QList<int> InkCanvasSurface::paintLayerOrder() const {
    const QList<InkLayer> layers = effectiveLayers();
    if (std::all_of(layers.begin(), layers.end(), [](const InkLayer& l) { return l.opacity >= 1; })) return {};
    QList<int> out;
    for (const InkLayer& l : layers)
        if (l.visible) out << l.id;
    return out;
}

QHash<int, double> InkCanvasSurface::paintLayerOpacity() const {
    const QList<InkLayer> layers = effectiveLayers();
    if (std::all_of(layers.begin(), layers.end(), [](const InkLayer& l) { return l.opacity >= 1; })) return {};
    QHash<int, double> out;
    for (const InkLayer& l : layers)
        if (l.visible) out.insert(l.id, l.opacity);
    return out;
}

void InkCanvasSurface::applyLayersChange(const InkLayersChange& change) {
    const QList<InkLayer> before = effectiveLayers();
    QList<InkStroke> strokes = strokes_;
    InkEntityList extras = extras_;
    std::optional<QString> blob;
    if (change.mergedFromLayerId && change.mergedToLayerId && *change.mergedFromLayerId != *change.mergedToLayerId) {
        const int from = *change.mergedFromLayerId, to = *change.mergedToLayerId;
        bool any = false;
        for (InkStroke& s : strokes) {
            if (s.layerId != from) continue;
            s.layerId = to;
            any = true;
        }
        for (InkEntityPtr& e : extras) {
            if (!e || e->layerId() != from) continue;
            any = true;
            // Fills move; text boxes keep their layer.
            if (auto f = std::dynamic_pointer_cast<const ShapeFillEntity>(e))
                e = std::make_shared<const ShapeFillEntity>(f->id(), to, f->color(), f->vertices());
        }
        if (any) {
            blob = store().schedule(in_.noteId, in_.attrs.strokeBlobId, strokes, extras);
            extras_ = extras;
            clearTiles();
        }
    }
    if (change.deletedLayerId) {
        const int gone = *change.deletedLayerId;
        QList<InkStroke> keep, taken;
        for (const InkStroke& s : strokes) (s.layerId == gone ? taken : keep) << s;
        InkEntityList keepOthers, takenOthers;
        for (const InkEntityPtr& e : extras)
            if (e) (e->layerId() == gone ? takenOthers : keepOthers) << e;
        if (!taken.isEmpty() || !takenOthers.isEmpty()) {
            blob = store().schedule(in_.noteId, in_.attrs.strokeBlobId, keep, keepOthers);
            for (const InkStroke& s : taken) invalidate(InkCanvasPainter::strokeBoundsOf(s));
            InkEntityDiff step;
            for (const InkStroke& s : taken) step.removed << StrokeEntity::fromStroke(s);
            step.removed << takenOthers;
            for (int i = 0; i < before.size(); ++i) {
                if (before[i].id == gone) step.deletedLayer = InkDeletedLayer{before[i], i};
            }
            undo_.push(step);
            strokes = keep;
            extras = keepOthers;
            extras_ = keepOthers;
        }
    }
    const QList<InkLayer> after = change.layers.isEmpty() ? before : change.layers;
    bool rendering = before.size() != after.size();
    for (int i = 0; !rendering && i < before.size(); ++i) {
        rendering = before[i].id != after[i].id || before[i].visible != after[i].visible ||
                    before[i].opacity != after[i].opacity;
    }
    if (rendering) clearTiles();
    strokes_ = strokes;
    layersOverride_ = after;
    activeLayerOverride_ = change.activeLayerId;
    changed();
    InkCanvasAttrs::Changes ch;
    ch.strokeBlobId = blob ? blob : in_.attrs.strokeBlobId;
    ch.strokeCount = qint64(strokes_.size());
    ch.layers = after;
    ch.activeLayerId = change.activeLayerId;
    report(ch);
}

// ---- Edit mode and size ---------------------------------------------------------------------

void InkCanvasSurface::enterEditMode() {
    if (in_.readOnly || editing_) return;
    editing_ = true;
    changed();
}

void InkCanvasSurface::leaveEditMode(bool trim) {
    if (!editing_) return;
    controller_.cancelActiveStroke();
    textEdit_->commit();
    editing_ = false;
    spaceHeld_ = false;
    initialFitDone_ = false;
    if (trim) trimAutoPage();
    resetView();
    changed();
}

void InkCanvasSurface::trimAutoPage() {
    if (!in_.attrs.isAutoPage()) return;
    const double trimmed = std::clamp(contentBottom(false) + 80, kMinAutoHeight, kMaxAutoHeight);
    if (std::abs(trimmed - in_.attrs.height) > 1) report(InkCanvasAttrs::Changes{.height = trimmed});
}

void InkCanvasSurface::setNavMode(bool on) {
    if (navMode_ == on) return;
    navMode_ = on;
    changed();
}

double InkCanvasSurface::contentBottom(bool withLive) const {
    double bottom = 0;
    auto take = [&](const InkStroke& s) {
        if (s.points.isEmpty()) return;
        const double b = InkCanvasPainter::strokeBoundsOf(s).bottom();
        if (std::isfinite(b)) bottom = std::max(bottom, b);
    };
    for (const InkStroke& s : strokes_) take(s);
    if (withLive && live_) take(*live_);
    return bottom;
}

double InkCanvasSurface::effectiveLogicalHeight() const {
    if (!in_.attrs.isAutoPage()) return in_.attrs.height;
    double h = in_.attrs.height;
    if (editing_) h = std::max(h, contentBottom(true) + (fullscreen_ ? 4000 : 900));
    return std::clamp(h, kMinAutoHeight, kMaxAutoHeight);
}

void InkCanvasSurface::setFullscreen(bool on) {
    if (fullscreen_ == on) return;
    if (on && (in_.readOnly || phase_ != InkLoadPhase::ready)) return;
    controller_.cancelActiveStroke();
    fullscreen_ = on;
    if (on) editing_ = true;
    initialFitDone_ = false;
    clearTiles();
    viewport_.setMatrix(InkViewMatrix{});
    viewport_.setViewSize({});
    if (!on) trimAutoPage();
    changed();
}

double InkCanvasSurface::effectiveInlineEmbedHeight() const {
    const double h = inlineEmbedHeight_ ? *inlineEmbedHeight_ : in_.attrs.embedHeight.value_or(400.0);
    return std::clamp(h, kMinInlineHeight, kMaxInlineHeight);
}

void InkCanvasSurface::beginInlineResize(double globalY) {
    if (in_.readOnly || in_.attrs.isAutoPage() || fullscreen_) return;
    resizeStartY_ = globalY;
    resizeStartHeight_ = effectiveInlineEmbedHeight();
    changed();
}

void InkCanvasSurface::moveInlineResize(double globalY) {
    if (!resizeStartY_) return;
    const double h = std::clamp(resizeStartHeight_ + (globalY - *resizeStartY_), kMinInlineHeight, kMaxInlineHeight);
    if (h == effectiveInlineEmbedHeight()) return;
    inlineEmbedHeight_ = h;
    report(InkCanvasAttrs::Changes{.embedHeight = std::optional<double>(h)});
}

void InkCanvasSurface::endInlineResize() {
    if (!resizeStartY_) return;
    resizeStartY_.reset();
    changed();
}

void InkCanvasSurface::resetView() {
    viewport_.setCanvasSize(canvasSize());
    const auto mode = editing_ ? InkCanvasViewport::Mode::editing : InkCanvasViewport::Mode::inlineView;
    viewport_.setMatrix(viewport_.preferredFit(mode, in_.attrs.isAutoPage()));
}

void InkCanvasSurface::fitAll() {
    viewport_.setCanvasSize(canvasSize());
    viewport_.setMatrix(viewport_.fitAndCenterMatrix());
}

void InkCanvasSurface::viewportLaidOut(const QSizeF& size) {
    if (viewport_.viewSize() == size) return;
    viewport_.setViewSize(size);
    viewport_.setCanvasSize(canvasSize());
    if (initialFitDone_ || phase_ != InkLoadPhase::ready) return;
    if (!viewport_.isIdentity()) return;
    const double W = size.width(), H = size.height(), cw = in_.attrs.width, ch = effectiveLogicalHeight();
    if (W > 0 && H > 0 && (cw > W || ch > H)) {
        if (!editing_ && !in_.attrs.isAutoPage() && !in_.attrs.embedHeight && cw > 0) {
            const double h = std::clamp(W * ch / cw, 200.0, 1600.0);
            if (std::abs(h - H) > 1) {
                report(InkCanvasAttrs::Changes{.embedHeight = std::optional<double>(h)});
                return;
            }
        }
        resetView();
        initialFitDone_ = true;
        return;
    }
    initialFitDone_ = true;
}

// ---- Keys -----------------------------------------------------------------------------------

bool InkCanvasSurface::handleKey(const InkKey& k) {
    using N = InkKey::Name;
    // The canvas holds the keys only while it can be edited; the rest go on
    // to the editor.
    if (!editing_ || in_.readOnly) return false;
    const bool editable = true;
    if (k.name == N::space && k.type != InkKey::Type::up && editable) {
        if (!spaceHeld_) {
            spaceHeld_ = true;
            controller_.cancelActiveStroke();
            changed();
        }
        return true;
    }
    if (k.name == N::space && k.type == InkKey::Type::up && editable) {
        if (spaceHeld_) {
            spaceHeld_ = false;
            changed();
        }
        return true;
    }
    if (k.type != InkKey::Type::down) return false;
    const bool selecting = tool_ == InkTool::select;
    if (k.name == N::del && selecting) {
        if (const int n = selection_->deleteSelected(); n > 0 && onMessage)
            onMessage(ink_surface_detail::countText("Deleted %1 strokes", "已删除 %1 笔", n));
        return true;
    }
    if (k.name == N::escape && selecting && selection_->hasState()) {
        selection_->clearAll();
        return true;
    }
    // In full screen Escape is the full screen's.
    if (k.name == N::escape && editable && !fullscreen_) {
        leaveEditMode(false);
        return true;
    }
    if (!k.command) return false;
    if (selecting && !k.shift && (k.name == N::c || k.name == N::x || k.name == N::v)) {
        if (k.name == N::c) {
            if (const int n = selection_->copy(); n > 0 && onMessage)
                onMessage(ink_surface_detail::countText("Copied %1 strokes", "已复制 %1 笔", n));
        } else if (k.name == N::x) {
            if (const int n = selection_->cut(); n > 0 && onMessage)
                onMessage(ink_surface_detail::countText("Deleted %1 strokes", "已删除 %1 笔", n));
        } else if (const int n = selection_->paste(); n > 0 && onMessage) {
            onMessage(ink_surface_detail::countText("Pasted %1 strokes", "已粘贴 %1 笔", n));
        }
        return true;
    }
    switch (k.name) {
        case N::z:
            if (k.shift) redo();
            else undo();
            return true;
        case N::y: redo(); return true;
        case N::plus: viewport_.zoomByFactor(viewport_.lastViewportCenter(), InkCanvasViewport::kStep); return true;
        case N::minus: viewport_.zoomByFactor(viewport_.lastViewportCenter(), 1 / InkCanvasViewport::kStep); return true;
        case N::zero: resetView(); return true;
        default: return false;
    }
}

// ---- Native pencil view ---------------------------------------------------------------------

void InkCanvasSurface::attachNativePencil(std::shared_ptr<NativePencilChannel> channel) {
    pkChannel_ = std::move(channel);
    changed();
}

QString InkCanvasSurface::mergeNativeDrawing(const QByteArray& blob) {
    QList<InkStroke> native;
    try {
        native = decodeStrokeBlob(blob);
    } catch (...) {
        // An unreadable answer changes nothing of ours.
        return store().schedule(in_.noteId, in_.attrs.strokeBlobId, strokes_, extras_);
    }
    QSet<qint64> ours, theirs;
    for (const InkStroke& s : strokes_) ours.insert(s.id);
    for (const InkStroke& s : native)
        if (s.id >= 1) theirs.insert(s.id);
    QList<InkStroke> next;
    for (const InkStroke& s : strokes_) {
        // A shown stroke the native view no longer holds was erased there.
        if (isLayerVisible(s.layerId) && !theirs.contains(s.id)) continue;
        next << s;
    }
    QSet<qint64> taken = ours;
    for (const InkStroke& n : native) {
        if (n.id >= 1 && ours.contains(n.id)) continue;
        InkStroke s = n;
        if (s.id < 1 || taken.contains(s.id)) s.id = allocateStrokeId();
        nextStrokeId_ = std::max(nextStrokeId_, s.id + 1);
        taken.insert(s.id);
        s.layerId = effectiveActiveLayerId();
        if (n.tool == InkTool::marker && (tool_ == InkTool::marker || tool_ == InkTool::highlighter)) s.tool = tool_;
        next << s;
    }
    strokes_ = next;
    clearTiles();
    changed();
    return store().schedule(in_.noteId, in_.attrs.strokeBlobId, strokes_, extras_);
}

QCoro::Task<void> InkCanvasSurface::syncNativeDrawing() {
    if (!pkChannel_) co_return;
    const std::weak_ptr<bool> alive = alive_;
    std::shared_ptr<NativePencilChannel> channel = pkChannel_;
    QByteArray blob;
    try {
        blob = co_await channel->requestSave();
    } catch (...) {
        co_return;
    }
    if (alive.expired() || !*alive.lock() || blob.size() <= 16) co_return;
    const QString id = mergeNativeDrawing(blob);
    InkCanvasAttrs::Changes ch;
    ch.strokeBlobId = std::optional<QString>(id);
    ch.strokeCount = qint64(strokes_.size());
    if (in_.attrs.isAutoPage()) ch.height = std::clamp(contentBottom(false) + 80, kMinAutoHeight, kMaxAutoHeight);
    report(ch);
}
