#pragma once
// The state of one ink canvas block's drawing surface, apart from any view:
// loading through the ink store, the one id counter of strokes and entities,
// layer ids, the commit of a stroke, both erasers, undo and redo, layer
// changes, edit mode, the page that grows in auto mode, the keys and the
// viewport. The Qt Quick item feeds it pointer samples and draws what it
// holds; every change of the drawing goes to the store and comes back to the
// editor as new block attributes, reported only when they differ.
//
// Threading: the UI thread.
#include "core/ink/ink_canvas_painter.h"
#include "core/ink/ink_canvas_viewport.h"
#include "core/ink/ink_multi_finger_gesture.h"
#include "core/ink/ink_stroke_collector.h"
#include "core/ink/ink_undo_stack.h"
#include "models/ink/ink_canvas_attrs.h"
#include "models/ink/ink_entity.h"
#include "models/ink/ink_layer.h"
#include "models/ink/ink_stroke.h"
#include "platform/native_pencil_channel.h"
#include "services/ink_stroke_store/ink_stroke_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

enum class InkLoadPhase { loading, ready, locked, error };

struct InkToolPrefs {
    quint32 color = 0xFF111111;
    double width = 2.5;
    bool operator==(const InkToolPrefs&) const = default;
};

// A change reported by the layers list: the whole new list (bottom first),
// the active layer and what was deleted or merged.
struct InkLayersChange {
    QList<InkLayer> layers;
    int activeLayerId = 0;
    std::optional<int> deletedLayerId;
    std::optional<int> mergedFromLayerId;
    std::optional<int> mergedToLayerId;
};

// The keys the surface answers; the view maps its key events to these.
struct InkKey {
    enum class Type { down, repeat, up };
    enum class Name { space, escape, del, z, y, c, x, v, plus, minus, zero, other };
    Name name = Name::other;
    Type type = Type::down;
    bool command = false;  // Control or Meta
    bool shift = false;
};

class InkCanvasSelection;
class InkCanvasTextEdit;

class InkCanvasSurface {
public:
    struct Inputs {
        QString noteId;
        QString blockId;
        InkCanvasAttrs attrs;
        bool readOnly = false;
        std::function<void(const InkCanvasAttrs&)> onAttrsChanged;
        // A later step of one gesture already reported (a decoration's
        // drag): the editor keeps it in that gesture's undo entry. Null:
        // `onAttrsChanged`.
        std::function<void(const InkCanvasAttrs&)> onAttrsChangedLive;
    };

    static constexpr double kEraserWidth = 24;
    static constexpr double kGridStep = 24;
    static constexpr double kMinAutoHeight = 200;
    static constexpr double kMaxAutoHeight = 20000;

    // Null store: the process's.
    explicit InkCanvasSurface(Inputs inputs, InkStrokeStore* store = nullptr);
    ~InkCanvasSurface();
    InkCanvasSurface(const InkCanvasSurface&) = delete;
    InkCanvasSurface& operator=(const InkCanvasSurface&) = delete;

    // Every change the view should draw (a rebuild).
    std::function<void()> onChanged;
    // The live stroke alone changed (a new sample repaints only it).
    std::function<void()> onLiveStrokeChanged;
    // The tiles of these canvas rectangles changed; null rect: all.
    std::function<void(const QRectF&)> onTilesInvalidated;
    // A short message for the user ("Copied 3 strokes").
    std::function<void(const QString&)> onMessage;

    // ---- Inputs and loading ----
    const InkCanvasAttrs& attrs() const { return in_.attrs; }
    const QString& noteId() const { return in_.noteId; }
    const QString& blockId() const { return in_.blockId; }
    bool readOnly() const { return in_.readOnly; }
    // New attributes from the editor; the drawing is not loaded again.
    void setAttrs(const InkCanvasAttrs& attrs);
    void setReadOnly(bool readOnly) { in_.readOnly = readOnly; }
    // Once, when the view is first shown. A result arriving after the
    // surface is gone is dropped.
    QCoro::Task<void> loadInitial();
    void applyLoadResult(const InkLoadResult& result);
    InkLoadPhase loadPhase() const { return phase_; }
    const QString& loadError() const { return loadError_; }
    // Another writer changed the stored drawing: taken over when nothing of
    // ours waits to be written; otherwise ours stays and theirs is kept
    // beside it as a conflict copy. Returns the copy's blob id, if any.
    std::optional<QString> storedDrawingChanged(const InkLoadResult& theirs);
    // New attributes from the editor that point at another drawing than
    // ours (`before`): a sync round or another window wrote the note. With
    // strokes of ours still waiting to be written the block points back at
    // ours and theirs stays in its own blob; otherwise theirs is loaded and
    // shown. The view runs it after the editor's rebuild.
    QCoro::Task<void> takeStoredChange(InkCanvasAttrs before);
    // Whether attributes that replace `before` point at another drawing.
    static bool pointsElsewhere(const InkCanvasAttrs& before, const InkCanvasAttrs& after);
    // The store's pending writes go out (the surface closes); an open text
    // edit is kept first.
    QCoro::Task<void> close();

    // ---- The drawing ----
    const QList<InkStroke>& strokes() const { return strokes_; }
    const InkEntityList& extraEntities() const { return extras_; }
    const std::optional<InkStroke>& liveStroke() const { return live_; }
    qint64 nextStrokeId() const { return nextStrokeId_; }
    int nextLayerId() const { return nextLayerId_; }
    qint64 allocateStrokeId() { return nextStrokeId_++; }
    // The next id below the blob's 16 bits; past it the lowest id no layer
    // and no stroke uses; none when all are taken.
    std::optional<int> allocateLayerId();
    InkTileCache& tileCache() { return tiles_; }
    InkUndoStack& undoStack() { return undo_; }
    const InkUndoStack& undoStack() const { return undo_; }

    // ---- Tools ----
    InkTool tool() const { return tool_; }
    void setTool(InkTool tool);
    InkToolPrefs prefsOf(InkTool tool) const;
    // Whether the tool keeps a colour and a width (erasers, select and
    // decorations do not).
    bool hasPrefs(InkTool tool) const;
    void setPrefs(InkTool tool, const InkToolPrefs& prefs);
    // What the collector over the canvas draws with now; none when nothing
    // may be drawn (read only, not editing, a locked layer, a tool with an
    // overlay of its own, panning).
    std::optional<InkStrokeCollector::Config> collectorConfig();
    InkStrokeCollectorController& collectorController() { return controller_; }
    InkMultiFingerGestureDetector& gestures();

    // ---- Stroke commit and erasers ----
    void onStrokeUpdate(const InkStroke& live);
    void onStrokeComplete(const InkStroke& stroke);
    void onStrokeCancelled();
    void onEraserStart(const InkStroke& path);
    void onEraserUpdate(const InkStroke& path);
    void onEraserComplete(const InkStroke& path);
    const QList<InkPoint>& eraserPath() const { return eraserPath_; }
    const QSet<qint64>& eraserHits() const { return eraserHits_; }

    // ---- Undo and layers ----
    bool canUndo() const { return undo_.canUndo(); }
    bool canRedo() const { return undo_.canRedo(); }
    void undo();
    void redo();
    void applyLayersChange(const InkLayersChange& change);
    // Every stroke and entity goes, as one undo step; the layers, the blob
    // and the paper stay, the decorations go.
    void clearDrawing();
    QList<InkLayer> effectiveLayers() const;
    int effectiveActiveLayerId() const;
    // Where a stroke of no listed layer counts: layer 0, else the first.
    int defaultLayerId() const;
    bool isActiveLayerLocked() const;
    bool isLayerLocked(int id) const;
    bool isLayerVisible(int id) const;
    // Whether items of this layer can be picked and changed; a layer not
    // listed counts as the default one.
    bool isLayerEditable(int layerId) const;
    // The select tool's state and actions.
    InkCanvasSelection& selection() { return *selection_; }
    const InkCanvasSelection& selection() const { return *selection_; }
    // The text tool's open edit, its handles and panels.
    InkCanvasTextEdit& textEdit() { return *textEdit_; }
    const InkCanvasTextEdit& textEdit() const { return *textEdit_; }
    // One gesture's change of the drawing: saved, its tiles dropped, one
    // undo step (old items removed, new ones added), the block told.
    void commitDrawingChange(QList<InkStroke> strokes, InkEntityList extras, const InkEntityList& removed,
                             const InkEntityList& added, const QList<QRectF>& tiles);
    // The view draws again.
    void requestRebuild() { changed(); }
    // The block's decorations replaced; `live` for a gesture's later steps.
    void reportDecorations(const QList<Decoration>& decorations, bool live);
    // A tap of the fill tool: the closed region the visible strokes draw
    // around the point, filled on the active layer as one undo step. The
    // message for the user when nothing is filled; empty otherwise.
    QString fillAt(const QPointF& canvasPoint);
    // What the painter of the committed drawing is given.
    QList<InkStroke> visibleStrokes() const;
    InkEntityList visibleExtras() const;
    QList<int> paintLayerOrder() const;
    QHash<int, double> paintLayerOpacity() const;

    // ---- A native pencil view, where the system gives one ----
    // While attached, undo and redo go to it and its drawing is pulled back
    // with `mergeNativeDrawing`. Null detaches.
    void attachNativePencil(std::shared_ptr<NativePencilChannel> channel);
    bool nativePencilActive() const { return pkChannel_ != nullptr; }
    // Merges the native drawing by stroke id: ours that it no longer holds
    // were erased there, its strokes we do not know (or of an id below 1)
    // are new, strokes of hidden layers (never shown there) stay. Stores
    // the result and returns its blob id.
    QString mergeNativeDrawing(const QByteArray& blob);
    // Pulls and merges the native drawing and reports the attributes.
    QCoro::Task<void> syncNativeDrawing();

    // ---- Edit mode, size and viewport ----
    bool editing() const { return editing_; }
    void enterEditMode();
    // By a tap outside the block (trims an auto page) or Escape (does not).
    void leaveEditMode(bool trimAutoPage);
    bool spaceHeld() const { return spaceHeld_; }
    bool navMode() const { return navMode_; }
    void setNavMode(bool on);
    // Full screen: the same drawing over the whole window. Entering edits
    // and fits afresh; leaving keeps editing, trims an auto page and fits.
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    // Canvas height: the block's, or in auto mode grown while editing
    // (more room below the pen in full screen).
    double effectiveLogicalHeight() const;
    // The inline height of a fixed block: the last dragged one until the
    // block has it, else the stored one, else 400; within 200 ... 1600.
    static constexpr double kMinInlineHeight = 200;
    static constexpr double kMaxInlineHeight = 1600;
    double effectiveInlineEmbedHeight() const;
    // A drag of the handle under a fixed block, by the pointer's y in
    // global coordinates; each move that changes the height reports it.
    bool inlineResizing() const { return resizeStartY_.has_value(); }
    void beginInlineResize(double globalY);
    void moveInlineResize(double globalY);
    void endInlineResize();
    QSizeF canvasSize() const { return {in_.attrs.width, effectiveLogicalHeight()}; }
    // Lowest ink point of the strokes (and the live one when asked).
    double contentBottom(bool withLive) const;
    InkCanvasViewport& viewport() { return viewport_; }
    const InkCanvasViewport& viewport() const { return viewport_; }
    // A layout of the canvas area at this size; fits once per size.
    void viewportLaidOut(const QSizeF& size);
    void resetView();
    void fitAll();
    bool handleKey(const InkKey& key);
    bool wheel(const QPointF& at, double dy) { return viewport_.wheel(at, dy, editing_); }

private:
    InkStrokeStore& store() const;
    void changed();
    void invalidate(const QRectF& r);
    void clearTiles();
    void report(const InkCanvasAttrs::Changes& changes);
    void replaceDrawing(QList<InkStroke> strokes, InkEntityList extras, const QList<InkStroke>& touched);
    void applyDiff(const InkEntityDiff& step, bool forwards);
    void updateEraserHits();
    bool strokeEditable(const InkStroke& s) const;
    int layerOf(int layerId) const;
    const InkLayer* findLayer(int id) const;
    void trimAutoPage();

    InkStrokeStore* store_;
    Inputs in_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    InkLoadPhase phase_ = InkLoadPhase::loading;
    QString loadError_;
    QList<InkStroke> strokes_;
    InkEntityList extras_;
    std::optional<InkStroke> live_;
    bool editing_ = false;
    InkTool tool_ = InkTool::pen;
    QHash<int, InkToolPrefs> prefs_;
    qint64 nextStrokeId_ = 1;
    int nextLayerId_ = 1;
    std::optional<QList<InkLayer>> layersOverride_;
    std::optional<int> activeLayerOverride_;
    InkTileCache tiles_;
    InkUndoStack undo_;
    InkStrokeCollectorController controller_;
    std::unique_ptr<InkMultiFingerGestureDetector> gestures_;
    QList<InkPoint> eraserPath_;
    QSet<qint64> eraserHits_;
    bool navMode_ = false;
    bool spaceHeld_ = false;
    InkCanvasViewport viewport_;
    bool initialFitDone_ = false;
    std::shared_ptr<NativePencilChannel> pkChannel_;
    std::unique_ptr<InkCanvasSelection> selection_;
    std::unique_ptr<InkCanvasTextEdit> textEdit_;
    bool fullscreen_ = false;
    std::optional<double> inlineEmbedHeight_;
    std::optional<double> resizeStartY_;
    double resizeStartHeight_ = 0;
};
