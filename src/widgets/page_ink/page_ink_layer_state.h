#pragma once
// What the page's handwriting holds apart from any window: the strokes in
// content coordinates, their anchors to blocks, undo and redo, the active
// tool and its colours and widths, the strip's place, loading and saving
// through the ink store, and where each stroke shows now that its block may
// have moved. The view (page_ink_layer.h) feeds it pointer strokes and paints
// what it resolves.
#include "core/ink/ink_stroke_collector.h"
#include "models/ink/ink_stroke.h"
#include "models/ink/ink_tool.h"
#include "models/ink/page_ink_anchor.h"
#include "services/ink_stroke_store/ink_stroke_store.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class PageInkNativeController;
class PageInkUndoController;

class PageInkLayerState {
public:
    enum class LoadPhase { loading, ready, locked, error };

    // The editor's layout as the layer asks it, in content coordinates.
    struct Geometry {
        std::function<std::optional<double>(const QString& blockId)> blockTop;
        // The block under a content y: the one spanning it, else the last
        // above it, else the first.
        std::function<std::optional<QString>(double contentY)> blockAt;
    };

    struct Reports {
        std::function<void(const QString&)> onBlobIdAssigned;
        std::function<void(const PageInkAnchors&)> onAnchorsChanged;
        std::function<void()> onUndoStateChanged;
        std::function<void(double)> onInkBottomChanged;
        // Anything shown changed: the view repaints.
        std::function<void()> onChanged;
    };

    struct Snapshot {
        QList<InkStroke> strokes;
        PageInkAnchors anchors;
    };

    static constexpr int kUndoLimit = 30;
    static constexpr double kEraserWidth = 24;

    PageInkLayerState(Geometry geometry, Reports reports, InkStrokeStore* store = nullptr);
    ~PageInkLayerState();
    PageInkLayerState(const PageInkLayerState&) = delete;
    PageInkLayerState& operator=(const PageInkLayerState&) = delete;

    // The first note, then other notes: the old note's pending strokes are
    // written now, the new one loads.
    void start(const QString& noteId, const std::optional<QString>& blobId, const PageInkAnchors& anchors);
    void switchNote(const QString& noteId, const std::optional<QString>& blobId, const PageInkAnchors& anchors);
    // The note's metadata learned a blob id after the layer began empty.
    void blobIdArrived(const std::optional<QString>& blobId, const PageInkAnchors& anchors);
    // The note's stored version was replaced from outside (sync, another
    // window): the layer shows the blob it names now, and strokes it holds in
    // a blob the note no longer names go into that one, or they are lost.
    void storedNoteReplaced(const std::optional<QString>& blobId, const PageInkAnchors& anchors);
    // Writes what is pending; the layer goes away or the pane closes.
    void dispose();

    void attachUndo(PageInkUndoController* controller);
    // The controller went away with its pane: nothing to detach from.
    void forgetUndo() { undoController_ = nullptr; }

    LoadPhase phase() const { return phase_; }
    const QString& noteId() const { return noteId_; }
    const std::optional<QString>& blobId() const { return blobId_; }
    const QList<InkStroke>& strokes() const { return strokes_; }
    const PageInkAnchors& anchors() const { return anchors_; }
    const QList<Snapshot>& undoStack() const { return undo_; }
    const QList<Snapshot>& redoStack() const { return redo_; }
    qint64 allocId() { return nextStrokeId_++; }
    qint64 nextStrokeId() const { return nextStrokeId_; }

    // ---- Changes made with the layer's own tools ---------------------------------
    // A finished stroke of the active tool, in content coordinates: drawn, or
    // for an eraser what it passes over is taken away.
    void commitStroke(const InkStroke& stroke);
    void pushUndo();
    // While a native view draws, its history is the one that counts.
    bool canUndoInk() const { return nativePkActive() ? pkCanUndo_ : !undo_.isEmpty(); }
    bool canRedoInk() const { return nativePkActive() ? pkCanRedo_ : !redo_.isEmpty(); }
    void undoInk();
    void redoInk();
    void clearAll();
    void persist();

    // ---- Anchoring and display --------------------------------------------------
    void anchorStroke(const InkStroke& stroke);
    // The strokes where they show now: shifted by their block's move since
    // they were anchored. The same list while no block moved.
    const QList<InkStroke>& resolveDisplayStrokes();
    void markDisplayDirty() { displayDirty_ = true; }
    double inkContentBottom() const;

    // ---- Tools ------------------------------------------------------------------
    InkTool tool() const { return tool_; }
    void selectTool(InkTool tool);
    quint32 activeColor(quint32 ink) const;
    double activeWidth() const;
    // The width a stroke is collected with: the erasers' own while erasing.
    double collectWidth() const { return isEraser(tool_) ? kEraserWidth : activeWidth(); }
    void setColorOverride(quint32 argb);
    void setWidthOverride(double width);
    static bool isEraser(InkTool tool) { return tool == InkTool::eraserVector || tool == InkTool::eraserPixel; }
    static quint32 defaultColorFor(InkTool tool, quint32 ink);

    bool confirmingClear() const { return confirmingClear_; }
    void setConfirmingClear(bool on);

    // ---- A native pencil view --------------------------------------------------
    // The pane's bridge; a view it hands over takes the page's drawing while
    // the setting allows it.
    void attachNative(PageInkNativeController* controller);
    void forgetNative() { native_ = nullptr; }
    void setNativePencilKit(bool on);
    bool nativePkActive() const;
    // The paper's ink colour, for the tool the native view draws with.
    void setInkColor(quint32 argb) { inkColor_ = argb; }
    void onPkAttached();
    void handlePkCall(const QString& method, const QVariant& arguments);
    void pushPkTool();
    // The native view's drawing as a stroke blob: every stroke renumbered
    // and anchored again, matched strokes keeping their tool, colour and grain.
    void commitPkBlob(const QByteArray& bytes);

    // ---- The tool strip's place -------------------------------------------------
    // First use takes the stored settings.
    void initToolbar(QPointF offset, bool vertical);
    QPointF toolbarOffset() const { return toolbarOffset_; }
    bool toolbarVertical() const { return toolbarVertical_; }
    const std::optional<QSizeF>& toolStripSize() const { return toolStripSize_; }
    void setToolStripSize(std::optional<QSizeF> size) { toolStripSize_ = size; }
    // The strip's distance from the layer's right edge and its top, clamped
    // inside the layer once its size is known.
    QPointF toolStripRightTop(QPointF offset, double w, double h, double topInset) const;
    // A drag by `delta`: the displacement stays inside the layer.
    void dragToolbar(QPointF delta, double w, double h, double topInset);
    void resetToolbar() { toolbarOffset_ = QPointF(); }
    void toggleOrientation();

private:
    QCoro::Task<void> load();
    // Appends the strokes carried over from a blob the note left, under ids
    // of their own, and writes the whole into the current blob.
    void takeCarried();
    void resetForNote(const QString& noteId, const std::optional<QString>& blobId, const PageInkAnchors& anchors);
    void restore(Snapshot s);
    PageInkAnchors liveAnchors() const;
    void changed() {
        if (reports_.onChanged) reports_.onChanged();
    }

    Geometry geometry_;
    Reports reports_;
    InkStrokeStore* store_;
    PageInkUndoController* undoController_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QString noteId_;
    std::optional<QString> blobId_;
    // The blob id the note's metadata gave last.
    std::optional<QString> inputBlobId_;
    bool disposed_ = false;
    LoadPhase phase_ = LoadPhase::loading;
    // Each load counts; a result for an earlier one is dropped.
    quint64 loadGeneration_ = 0;
    QList<InkStroke> strokes_;
    PageInkAnchors anchors_;
    QList<Snapshot> undo_;
    QList<Snapshot> redo_;
    qint64 nextStrokeId_ = 1;
    // Strokes of a blob the note left by an outside change, waiting for the
    // load of the blob it names now.
    Snapshot carried_;

    std::optional<QList<InkStroke>> displayCache_;
    QHash<QString, double> displayBlockTops_;
    bool displayDirty_ = true;

    InkTool tool_ = InkTool::pen;
    QHash<int, quint32> colorOverrides_;
    QHash<int, double> widthOverrides_;
    bool confirmingClear_ = false;
    bool toolbarInitialised_ = false;
    QPointF toolbarOffset_;
    bool toolbarVertical_ = false;
    std::optional<QSizeF> toolStripSize_;

    PageInkNativeController* native_ = nullptr;
    bool nativePencilKit_ = true;
    bool pkCanUndo_ = false;
    bool pkCanRedo_ = false;
    quint32 inkColor_ = 0xFF111111;
};

// The stroke moved from layer to content coordinates; the same stroke when
// nothing moves it.
InkStroke pageInkStrokeToContent(const InkStroke& stroke, QPointF origin, double scrollOffset);
// The pencil's strokes keep the paper grain.
InkStroke pageInkStampTexture(const InkStroke& stroke, InkTool tool);
InkStroke pageInkTranslateStrokeY(const InkStroke& stroke, double dy);
// "empty", or the point count and the first and last points with one
// decimal, joined by ":": what matches a native view's stroke to one of ours.
QString pageInkGeomKey(const InkStroke& stroke);
// The tool's name for a native view: fill, text and sticker draw as the pen.
QString pageInkNativeToolName(InkTool tool);
// Equal sizes and values, NaN matching NaN.
bool pageInkBlockTopsEqual(const QHash<QString, double>& a, const QHash<QString, double>& b);
