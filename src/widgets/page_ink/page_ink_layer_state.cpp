#include "widgets/page_ink/page_ink_layer_state.h"

#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_eraser.h"
#include "models/ink/ink_entity_codec.h"
#include "widgets/page_ink/page_ink_native_controller.h"
#include "widgets/page_ink/page_ink_undo_controller.h"

#include <QtCore/QDebug>

#include <algorithm>
#include <utility>
#include <cmath>

PageInkLayerState::PageInkLayerState(Geometry geometry, Reports reports, InkStrokeStore* store)
    : geometry_(std::move(geometry)), reports_(std::move(reports)), store_(store) {}

PageInkLayerState::~PageInkLayerState() {
    *alive_ = false;
    dispose();
}

namespace tessik::detail_page_ink_layer_state {
InkStrokeStore& storeOf(InkStrokeStore* store) { return store ? *store : InkStrokeStore::instance(); }
}  // namespace tessik::detail_page_ink_layer_state

using tessik::detail_page_ink_layer_state::storeOf;

// ---- Lifecycle ----------------------------------------------------------------------------

void PageInkLayerState::start(const QString& noteId, const std::optional<QString>& blobId,
                              const PageInkAnchors& anchors) {
    resetForNote(noteId, blobId, anchors);
    auto loading = load();
}

void PageInkLayerState::switchNote(const QString& noteId, const std::optional<QString>& blobId,
                                   const PageInkAnchors& anchors) {
    if (noteId == noteId_) {
        blobIdArrived(blobId, anchors);
        return;
    }
    // The old note's strokes are written under the old note before anything
    // of the new one is read.
    if (blobId_ && !noteId_.isEmpty()) auto flushing = storeOf(store_).flush(noteId_, *blobId_);
    undo_.clear();
    redo_.clear();
    confirmingClear_ = false;
    resetForNote(noteId, blobId, anchors);
    changed();
    auto loading = load();
}

void PageInkLayerState::blobIdArrived(const std::optional<QString>& input, const PageInkAnchors& anchors) {
    const std::optional<QString> newBlobId = input && !input->isEmpty() ? input : std::nullopt;
    const std::optional<QString> oldBlobId = std::exchange(inputBlobId_, newBlobId);
    if (!pageInkShouldReloadForLateBlobId(blobId_, newBlobId, oldBlobId, int(strokes_.size()))) return;
    blobId_ = newBlobId;
    if (anchors_.isEmpty()) anchors_ = anchors;
    displayDirty_ = true;
    phase_ = LoadPhase::loading;
    changed();
    auto loading = load();
}

void PageInkLayerState::storedNoteReplaced(const std::optional<QString>& input, const PageInkAnchors& anchors) {
    if (noteId_.isEmpty() || disposed_) return;
    const std::optional<QString> newBlobId = input && !input->isEmpty() ? input : std::nullopt;
    inputBlobId_ = newBlobId;
    if (!newBlobId && blobId_ && !strokes_.isEmpty()) {
        // The other version never had ink: the note names this blob again.
        if (reports_.onBlobIdAssigned) reports_.onBlobIdAssigned(*blobId_);
        persist();
        return;
    }
    if (blobId_ && blobId_ != newBlobId) {
        auto flushing = storeOf(store_).flush(noteId_, *blobId_);
        carried_.strokes += strokes_;
        for (const auto& [id, anchor] : liveAnchors()) carried_.anchors.insert(id, anchor);
    }
    // A step back would put the older version's ink over the incoming one.
    undo_.clear();
    redo_.clear();
    confirmingClear_ = false;
    blobId_ = newBlobId;
    strokes_.clear();
    anchors_ = anchors;
    nextStrokeId_ = 1;
    displayDirty_ = true;
    phase_ = LoadPhase::loading;
    changed();
    if (reports_.onUndoStateChanged) reports_.onUndoStateChanged();
    auto loading = load();
}

void PageInkLayerState::takeCarried() {
    if (carried_.strokes.isEmpty()) return;
    Snapshot carried = std::exchange(carried_, {});
    for (InkStroke s : carried.strokes) {
        const qint64 id = nextStrokeId_++;
        if (const PageInkAnchor* a = carried.anchors.find(s.id)) anchors_.insert(id, *a);
        s.id = id;
        strokes_.append(std::move(s));
    }
    displayDirty_ = true;
    changed();
    persist();
}

void PageInkLayerState::resetForNote(const QString& noteId, const std::optional<QString>& blobId,
                                     const PageInkAnchors& anchors) {
    noteId_ = noteId;
    blobId_ = blobId && !blobId->isEmpty() ? blobId : std::nullopt;
    inputBlobId_ = blobId_;
    strokes_.clear();
    carried_ = {};
    anchors_ = anchors;
    nextStrokeId_ = 1;
    displayCache_.reset();
    displayBlockTops_.clear();
    displayDirty_ = true;
    phase_ = LoadPhase::loading;
}

void PageInkLayerState::dispose() {
    if (undoController_) {
        undoController_->detach(this);
        undoController_ = nullptr;
    }
    if (native_) {
        native_->clearHandlers(this);
        native_ = nullptr;
    }
    if (disposed_) return;
    disposed_ = true;
    if (blobId_ && !noteId_.isEmpty()) auto flushing = storeOf(store_).flush(noteId_, *blobId_);
}

void PageInkLayerState::attachUndo(PageInkUndoController* controller) {
    if (undoController_ == controller) return;
    if (undoController_) undoController_->detach(this);
    undoController_ = controller;
    if (!controller) return;
    const std::weak_ptr<bool> alive = alive_;
    controller->attach({
        [this, alive] { return !alive.expired() && canUndoInk(); },
        [this, alive] { return !alive.expired() && canRedoInk(); },
        [this, alive] {
            if (!alive.expired()) undoInk();
        },
        [this, alive] {
            if (!alive.expired()) redoInk();
        },
    }, this);
}

QCoro::Task<void> PageInkLayerState::load() {
    const quint64 generation = ++loadGeneration_;
    if (!blobId_) {
        phase_ = LoadPhase::ready;
        changed();
        takeCarried();
        co_return;
    }
    const QString noteId = noteId_;
    const QString blobId = *blobId_;
    const std::weak_ptr<bool> alive = alive_;
    InkStrokeStore& store = storeOf(store_);
    auto reading = store.load(noteId, blobId);
    const InkLoadResult result = co_await std::move(reading);
    // A result of another note's, or of a blob the layer left since, would
    // put that drawing here and the next save would write it under this note.
    if (alive.expired() || generation != loadGeneration_ || noteId != noteId_ || blobId_ != blobId) co_return;
    if (const auto* loaded = std::get_if<InkLoadResultLoaded>(&result)) {
        strokes_ = loaded->strokes;
        qint64 largest = 0;
        for (const InkStroke& s : strokes_) largest = std::max(largest, s.id);
        nextStrokeId_ = largest + 1;
        displayDirty_ = true;
        phase_ = LoadPhase::ready;
        changed();
        if (reports_.onInkBottomChanged) reports_.onInkBottomChanged(inkContentBottom());
        takeCarried();
    } else if (std::holds_alternative<InkLoadResultLocked>(result)) {
        phase_ = LoadPhase::locked;
        changed();
    } else {
        phase_ = LoadPhase::error;
        changed();
    }
}

// ---- Persisting and undo ------------------------------------------------------------------

PageInkAnchors PageInkLayerState::liveAnchors() const {
    QSet<qint64> ids;
    for (const InkStroke& s : strokes_) ids.insert(s.id);
    PageInkAnchors out;
    for (const auto& [id, anchor] : anchors_)
        if (ids.contains(id)) out.insert(id, anchor);
    return out;
}

void PageInkLayerState::persist() {
    if (noteId_.isEmpty() || disposed_) return;
    // A blob of the note's that the layer never read is not overwritten
    // with nothing.
    if (!blobId_ && inputBlobId_ && strokes_.isEmpty()) return;
    const QString id = storeOf(store_).schedule(noteId_, blobId_, strokes_);
    if (id != blobId_) {
        blobId_ = id;
        if (reports_.onBlobIdAssigned) reports_.onBlobIdAssigned(id);
    }
    if (reports_.onAnchorsChanged) reports_.onAnchorsChanged(liveAnchors());
    if (reports_.onUndoStateChanged) reports_.onUndoStateChanged();
    if (reports_.onInkBottomChanged) reports_.onInkBottomChanged(inkContentBottom());
}

double PageInkLayerState::inkContentBottom() const {
    double bottom = 0;
    for (const InkStroke& s : strokes_) {
        const double b = InkCanvasPainter::strokeBoundsOf(s).bottom();
        if (std::isfinite(b)) bottom = std::max(bottom, b);
    }
    return bottom;
}

void PageInkLayerState::pushUndo() {
    undo_.append({strokes_, anchors_});
    while (undo_.size() > kUndoLimit) undo_.removeFirst();
    redo_.clear();
}

void PageInkLayerState::restore(Snapshot s) {
    strokes_ = std::move(s.strokes);
    anchors_ = std::move(s.anchors);
    confirmingClear_ = false;
    displayDirty_ = true;
    changed();
    persist();
}

void PageInkLayerState::undoInk() {
    // The native view keeps its own history and syncs the drawing after.
    if (nativePkActive()) {
        native_->invoke(QStringLiteral("undo"));
        return;
    }
    if (undo_.isEmpty()) return;
    redo_.append({strokes_, anchors_});
    restore(undo_.takeLast());
}

void PageInkLayerState::redoInk() {
    if (nativePkActive()) {
        native_->invoke(QStringLiteral("redo"));
        return;
    }
    if (redo_.isEmpty()) return;
    undo_.append({strokes_, anchors_});
    restore(redo_.takeLast());
}

void PageInkLayerState::clearAll() {
    if (strokes_.isEmpty()) {
        setConfirmingClear(false);
        return;
    }
    pushUndo();
    strokes_.clear();
    anchors_.clear();
    confirmingClear_ = false;
    displayDirty_ = true;
    changed();
    persist();
}

void PageInkLayerState::setConfirmingClear(bool on) {
    if (confirmingClear_ == on) return;
    confirmingClear_ = on;
    changed();
}

// ---- Strokes ------------------------------------------------------------------------------

void PageInkLayerState::commitStroke(const InkStroke& stroke) {
    if (phase_ != LoadPhase::ready || stroke.points.isEmpty()) return;
    if (!isEraser(tool_)) {
        const InkStroke t = pageInkStampTexture(stroke, tool_);
        pushUndo();
        strokes_.append(t);
        anchorStroke(t);
        displayDirty_ = true;
        changed();
        persist();
        return;
    }
    // The eraser goes over what the user sees, not the stored places.
    const QList<InkStroke> display = resolveDisplayStrokes();
    const QSet<qint64> hits = InkEraserHitTester::hitStrokes(stroke.points, display);
    if (hits.isEmpty()) return;
    pushUndo();
    if (tool_ == InkTool::eraserVector) {
        QList<InkStroke> kept;
        for (const InkStroke& s : strokes_) {
            if (hits.contains(s.id)) anchors_.remove(s.id);
            else kept.append(s);
        }
        strokes_ = std::move(kept);
    } else {
        QHash<qint64, const InkStroke*> shown;
        for (const InkStroke& s : display) shown.insert(s.id, &s);
        QList<InkStroke> next;
        for (const InkStroke& s : strokes_) {
            if (!hits.contains(s.id)) {
                next.append(s);
                continue;
            }
            const std::optional<double> a = pageInkStrokeRefY(s);
            const InkStroke* d = shown.value(s.id, &s);
            const std::optional<double> b = pageInkStrokeRefY(*d);
            const double shift = a && b ? *b - *a : 0;
            // The cut falls where the stroke was seen.
            QList<InkPoint> path = stroke.points;
            if (shift != 0)
                for (InkPoint& p : path) p = p.movedTo(p.x(), p.y() - shift);
            const QList<InkStroke> pieces = InkStrokeSplitter::split(path, [this] { return allocId(); }, s);
            const std::optional<PageInkAnchor> anchor =
                anchors_.contains(s.id) ? std::optional(*anchors_.find(s.id)) : std::nullopt;
            anchors_.remove(s.id);
            for (const InkStroke& piece : pieces) {
                next.append(piece);
                const std::optional<double> pieceY = pageInkStrokeRefY(piece);
                if (anchor && a && pieceY) anchors_.insert(piece.id, PageInkAnchor{anchor->block, anchor->dy + (*pieceY - *a)});
            }
        }
        strokes_ = std::move(next);
    }
    displayDirty_ = true;
    changed();
    persist();
}

// ---- Anchoring and display ----------------------------------------------------------------

void PageInkLayerState::anchorStroke(const InkStroke& stroke) {
    const std::optional<double> refY = pageInkStrokeRefY(stroke);
    if (!refY || !geometry_.blockAt || !geometry_.blockTop) return;
    const std::optional<QString> block = geometry_.blockAt(*refY);
    if (!block) return;
    const std::optional<double> top = geometry_.blockTop(*block);
    if (!top || std::isnan(*top)) return;
    anchors_.insert(stroke.id, PageInkAnchor{*block, *refY - *top});
}

const QList<InkStroke>& PageInkLayerState::resolveDisplayStrokes() {
    if (anchors_.isEmpty()) {
        displayBlockTops_.clear();
        if (displayDirty_ || !displayCache_) displayCache_ = strokes_;
        displayDirty_ = false;
        return *displayCache_;
    }
    QHash<QString, double> tops;
    for (const auto& [id, anchor] : anchors_) {
        if (tops.contains(anchor.block)) continue;
        const std::optional<double> top = geometry_.blockTop ? geometry_.blockTop(anchor.block) : std::nullopt;
        tops.insert(anchor.block, top ? *top : std::nan(""));
    }
    if (!displayDirty_ && displayCache_ && pageInkBlockTopsEqual(tops, displayBlockTops_)) return *displayCache_;
    QList<InkStroke> out;
    out.reserve(strokes_.size());
    for (const InkStroke& s : strokes_) {
        const PageInkAnchor* anchor = anchors_.find(s.id);
        const std::optional<double> refY = pageInkStrokeRefY(s);
        const double top = anchor ? tops.value(anchor->block, std::nan("")) : std::nan("");
        if (anchor && !std::isnan(top) && refY) {
            const double delta = top + anchor->dy - *refY;
            if (delta != 0) {
                out.append(pageInkTranslateStrokeY(s, delta));
                continue;
            }
        }
        out.append(s);
    }
    displayCache_ = std::move(out);
    displayBlockTops_ = std::move(tops);
    displayDirty_ = false;
    return *displayCache_;
}

// ---- Tools --------------------------------------------------------------------------------

quint32 PageInkLayerState::defaultColorFor(InkTool tool, quint32 ink) {
    if (tool == InkTool::highlighter) return 0xFFFFEB3B;
    if (tool == InkTool::marker) return 0xFF3478F6;
    return ink;
}

quint32 PageInkLayerState::activeColor(quint32 ink) const {
    return colorOverrides_.value(int(tool_), defaultColorFor(tool_, ink));
}

double PageInkLayerState::activeWidth() const {
    if (widthOverrides_.contains(int(tool_))) return widthOverrides_.value(int(tool_));
    switch (tool_) {
        case InkTool::highlighter: return 14;
        case InkTool::pencil: return 2;
        case InkTool::marker: return 6;
        default: return 2.5;
    }
}

void PageInkLayerState::selectTool(InkTool tool) {
    if (tool == tool_) return;
    tool_ = tool;
    pushPkTool();
    changed();
}

void PageInkLayerState::setColorOverride(quint32 argb) {
    colorOverrides_.insert(int(tool_), argb);
    pushPkTool();
    changed();
}

void PageInkLayerState::setWidthOverride(double width) {
    widthOverrides_.insert(int(tool_), width);
    pushPkTool();
    changed();
}

// ---- A native pencil view -----------------------------------------------------------------

void PageInkLayerState::attachNative(PageInkNativeController* controller) {
    if (native_ == controller) return;
    if (native_) native_->clearHandlers(this);
    native_ = controller;
    if (!controller) return;
    const std::weak_ptr<bool> alive = alive_;
    controller->setHandlers({[this, alive](const QString& method, const QVariant& arguments) {
                                 if (!alive.expired()) handlePkCall(method, arguments);
                             },
                             [this, alive] {
                                 if (alive.expired()) return;
                                 onPkAttached();
                                 changed();
                             }},
                            this);
    if (controller->hasChannel()) {
        onPkAttached();
        changed();
    }
}

void PageInkLayerState::setNativePencilKit(bool on) {
    if (on == nativePencilKit_) return;
    nativePencilKit_ = on;
    changed();
}

bool PageInkLayerState::nativePkActive() const {
    return nativePencilKit_ && native_ && native_->hasChannel() && phase_ == LoadPhase::ready;
}

void PageInkLayerState::onPkAttached() {
    if (!nativePkActive()) return;
    pushPkTool();
    if (!strokes_.isEmpty()) {
        // The view shows the strokes where the user saw them: the shown
        // places become the stored ones, and each anchor still holds, since
        // a shown stroke's top is its block's top plus the anchor's distance.
        const QList<InkStroke> display = resolveDisplayStrokes();
        bool moved = display.size() != strokes_.size();
        for (qsizetype i = 0; !moved && i < display.size(); ++i) moved = !(display[i] == strokes_[i]);
        if (moved) {
            strokes_ = display;
            displayDirty_ = true;
        }
        native_->invoke(QStringLiteral("loadDrawing"), {{QStringLiteral("blob"), encodeStrokeBlob(strokes_)}});
    }
    native_->requestViewportPush();
}

void PageInkLayerState::pushPkTool() {
    if (!native_ || !native_->hasChannel()) return;
    native_->invoke(QStringLiteral("setPKTool"), {{QStringLiteral("tool"), pageInkNativeToolName(tool_)},
                                                  {QStringLiteral("color"), qint64(activeColor(inkColor_))},
                                                  {QStringLiteral("width"), collectWidth()}});
}

void PageInkLayerState::handlePkCall(const QString& method, const QVariant& arguments) {
    const QVariantMap args = arguments.toMap();
    if (method == u"onDrawingChanged") {
        auto exactlyTrue = [&](const char* key) {
            const QVariant v = args.value(QString::fromLatin1(key));
            return v.typeId() == QMetaType::Bool && v.toBool();
        };
        const bool canUndo = exactlyTrue("canUndo");
        const bool canRedo = exactlyTrue("canRedo");
        if (canUndo == pkCanUndo_ && canRedo == pkCanRedo_) return;
        pkCanUndo_ = canUndo;
        pkCanRedo_ = canRedo;
        if (reports_.onUndoStateChanged) reports_.onUndoStateChanged();
        changed();
    } else if (method == u"onDrawingSync") {
        if (arguments.typeId() != QMetaType::QVariantMap) return;
        const QVariant blob = args.value(QStringLiteral("blob"));
        if (blob.typeId() != QMetaType::QByteArray) return;
        commitPkBlob(blob.toByteArray());
    } else if (method == u"onPkLaidOut") {
        if (native_) native_->requestViewportPush();
        pushPkTool();
    }
}

void PageInkLayerState::commitPkBlob(const QByteArray& bytes) {
    if (phase_ != LoadPhase::ready) return;
    QList<InkStroke> decoded;
    try {
        decoded = decodeStrokeBlob(bytes);
    } catch (const std::exception& e) {
        qDebug() << "[PageInk] native drawing not read:" << e.what();
        return;
    }
    QHash<QString, QList<const InkStroke*>> byKey;
    for (const InkStroke& s : strokes_) byKey[pageInkGeomKey(s)].append(&s);
    QList<InkStroke> next;
    next.reserve(decoded.size());
    for (const InkStroke& d : decoded) {
        QList<const InkStroke*>& same = byKey[pageInkGeomKey(d)];
        const InkStroke* match = same.isEmpty() ? nullptr : same.takeFirst();
        InkStroke s = d;
        s.id = allocId();
        if (match) {
            s.tool = match->tool;
            s.color = match->color;
            s.textured = match->textured;
        } else if (d.tool == InkTool::marker && (tool_ == InkTool::marker || tool_ == InkTool::highlighter)) {
            s.tool = tool_;
        }
        next.append(std::move(s));
    }
    strokes_ = std::move(next);
    anchors_.clear();
    for (const InkStroke& s : strokes_) anchorStroke(s);
    displayDirty_ = true;
    changed();
    persist();
}

// ---- Tool strip ---------------------------------------------------------------------------

void PageInkLayerState::initToolbar(QPointF offset, bool vertical) {
    if (toolbarInitialised_) return;
    toolbarInitialised_ = true;
    toolbarOffset_ = offset;
    toolbarVertical_ = vertical;
}

QPointF PageInkLayerState::toolStripRightTop(QPointF offset, double w, double h, double topInset) const {
    double right = 8 - offset.x();
    double top = topInset + 8 + offset.y();
    if (toolStripSize_) {
        const double maxTop = std::max(0.0, h - toolStripSize_->height());
        const double maxRight = std::max(0.0, w - toolStripSize_->width());
        top = std::clamp(top, std::min(std::max(topInset, 0.0), maxTop), maxTop);
        right = std::clamp(right, 0.0, maxRight);
    }
    return {right, top};
}

void PageInkLayerState::dragToolbar(QPointF delta, double w, double h, double topInset) {
    QPointF o = toolbarOffset_ + delta;
    if (toolStripSize_) {
        const QPointF rt = toolStripRightTop(o, w, h, topInset);
        o = QPointF(8 - rt.x(), rt.y() - (topInset + 8));
    }
    toolbarOffset_ = o;
    changed();
}

void PageInkLayerState::toggleOrientation() {
    toolbarVertical_ = !toolbarVertical_;
    toolStripSize_.reset();
    changed();
}

// ---- Stroke helpers -----------------------------------------------------------------------

InkStroke pageInkStrokeToContent(const InkStroke& stroke, QPointF origin, double scrollOffset) {
    if (scrollOffset == 0 && origin.isNull()) return stroke;
    InkStroke out = stroke;
    for (InkPoint& p : out.points) p = p.movedTo(p.x() - origin.x(), p.y() - origin.y() + scrollOffset);
    return out;
}

InkStroke pageInkStampTexture(const InkStroke& stroke, InkTool tool) {
    if (tool != InkTool::pencil || stroke.textured) return stroke;
    InkStroke out = stroke;
    out.textured = true;
    return out;
}

InkStroke pageInkTranslateStrokeY(const InkStroke& stroke, double dy) {
    InkStroke out = stroke;
    for (InkPoint& p : out.points) p = p.movedTo(p.x(), p.y() + dy);
    return out;
}

QString pageInkGeomKey(const InkStroke& stroke) {
    if (stroke.points.isEmpty()) return QStringLiteral("empty");
    const InkPoint& a = stroke.points.first();
    const InkPoint& b = stroke.points.last();
    auto d = [](double v) { return QString::number(v, 'f', 1); };
    return QStringLiteral("%1:%2:%3:%4:%5").arg(stroke.points.size()).arg(d(a.x()), d(a.y()), d(b.x()), d(b.y()));
}

QString pageInkNativeToolName(InkTool tool) {
    switch (tool) {
        case InkTool::highlighter: return QStringLiteral("highlighter");
        case InkTool::eraserVector: return QStringLiteral("eraserVector");
        case InkTool::eraserPixel: return QStringLiteral("eraserPixel");
        case InkTool::pencil: return QStringLiteral("pencil");
        case InkTool::marker: return QStringLiteral("marker");
        case InkTool::select: return QStringLiteral("lasso");
        default: return QStringLiteral("pen");
    }
}

bool pageInkBlockTopsEqual(const QHash<QString, double>& a, const QHash<QString, double>& b) {
    if (a.size() != b.size()) return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        const auto other = b.constFind(it.key());
        if (other == b.constEnd()) return false;
        const double x = it.value();
        const double y = other.value();
        if (x == y || (std::isnan(x) && std::isnan(y))) continue;
        return false;
    }
    return true;
}
