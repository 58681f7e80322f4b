#pragma once
// The live whiteboard: one CanvasData edited in place, with everything that
// belongs to the view and not to the document (pan and zoom, the three
// selections, hover, the gesture in progress, text editing, the in-view
// clipboard, smart guides). Pointer, gesture and key events arrive already
// reduced to positions, buttons and modifiers, so the whole state machine
// runs without a window; the Qt Quick item only translates events and paints.
#include "core/layout/layout_types.h"
#include "core/layout/smart_guides.h"
#include "models/canvas/canvas_data.h"
#include "utils/clock.h"
#include "utils/tap_time.h"
#include "widgets/canvas/canvas_context_menu.h"
#include "widgets/canvas/canvas_edge_painter.h"
#include "widgets/canvas/canvas_shape.h"
#include "widgets/decorations/decoration_toolbar_logic.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSet>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Ids kept in the order they were added.
class OrderedIdSet {
public:
    bool contains(const QString& id) const { return set_.contains(id); }
    void insert(const QString& id) {
        if (!set_.contains(id)) {
            set_.insert(id);
            order_.append(id);
        }
    }
    void remove(const QString& id) {
        if (set_.remove(id)) order_.removeOne(id);
    }
    void clear() {
        set_.clear();
        order_.clear();
    }
    bool isEmpty() const { return order_.isEmpty(); }
    qsizetype size() const { return order_.size(); }
    const QStringList& list() const { return order_; }
    const QSet<QString>& set() const { return set_; }

private:
    QSet<QString> set_;
    QStringList order_;
};

// The settings and callbacks a host hands the whiteboard, in this order.
// Absent optional callbacks are skipped; the asynchronous ones answer through
// the function they are handed.
struct InfiniteCanvasSettings {
    using NotePick = std::optional<std::pair<QString, QString>>;  // note id, title
    using BytesAnswer = std::function<void(std::optional<QByteArray>)>;
    using TextAnswer = std::function<void(std::optional<QString>)>;
    using ResourceLoader = std::function<void(const QString& resourceId, BytesAnswer)>;

    CanvasData* data = nullptr;  // owned by the host, changed in place
    QString noteId;
    std::function<void(CanvasData&)> onChanged;
    std::function<void(const QString& noteId)> onOpenNote;
    bool readOnly = false;
    bool previewMode = false;
    std::function<void()> onRequestEdit;
    std::optional<CanvasViewport> initialViewport;
    std::function<void(const CanvasViewport&)> onViewportChanged;
    std::function<void()> onExit;
    std::function<void(std::function<void(NotePick)>)> pickNote;
    std::function<std::optional<QString>(const QString& noteId)> notePreview;
    ResourceLoader loadResource;
    std::function<void(const QString& filePath, TextAnswer)> importFile;
    std::function<void(const QString& resourceId)> onOpenAttachment;
    // A short message for the user (the host's snack bar).
    std::function<void(const QString& message)> onMessage;
    // The host's JSON Canvas import and export and its picture export.
    std::function<void()> onImportJsonCanvas;
    std::function<void()> onExportJsonCanvas;
    std::function<void()> onExportPicture;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    std::optional<QString> paperColorHex;
    std::optional<QString> fontFamily;
    double fontSize = 13;
    // The address dialog of a new web card: the text as typed, or nothing.
    std::function<void(TextAnswer)> askWebAddress;
    // Stores a picture's bytes as an attachment of the note (no file in the
    // shared temporary folder); answers its resource id.
    std::function<void(const QByteArray& bytes, TextAnswer)> importBytes;
    // The topic of an AI generation: the text as typed, or nothing.
    std::function<QCoro::Task<std::optional<QString>>()> askAiTopic;
    // The "AI is generating..." card is shown or taken away.
    std::function<void(bool busy)> onAiBusy;
};

struct OgMetadata;

// The zoom that shows the median node at least minReadableNodePx high, held
// within 0.1 and maxZoom, unless the fit zoom is already larger.
double canvasReadableFloorZoom(double fitZoom, double medianHeight, double maxZoom, double minReadableNodePx);

enum class ResizeCorner { topLeft, topRight, bottomLeft, bottomRight };

enum class CanvasPointerDevice { mouse, touch, stylus, invertedStylus };

enum class CanvasKeyPhase { down, repeat, up };

enum class CanvasCursor { arrow, openHand, closedHand, resizeFDiag, resizeBDiag };

enum class CanvasGestureMode { none, pan, nodeDrag, decorationDrag, marquee, resize, edgeDrag };

// One decoration of the board's decoration layer, in paint order.
struct CanvasDecorationPlacement {
    Decoration decoration;
    QRectF canvasRect;
    // canvasRect on screen: its top left through the view, its size × zoom.
    QRectF screenRect;
    // The sticky note being edited: its text field stands in its place.
    bool editing = false;
};

// What the decoration layer shows now: the decorations near the view and,
// when the board shows its chrome, the selected ones with handles and the
// one the toolbar is for.
struct CanvasDecorationLayerBuild {
    QList<CanvasDecorationPlacement> items;
    QStringList handleIds;
    std::optional<QString> toolbarId;
};

// What a right click found: a node, else an edge, else the canvas point.
struct CanvasMenuHit {
    std::optional<QString> nodeId;
    std::optional<QString> edgeId;
    QPointF canvasPoint;
};

class InfiniteCanvasWidgetState : public QObject {
    Q_OBJECT

public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 5;
    static constexpr double kGrid = 24;
    static constexpr int kNodeLimit = 200;
    static constexpr double kEdgeHitTolerancePx = 14;
    static constexpr double kHandleHitRadius = 8;
    static constexpr double kConnectionHitRadius = 12;
    static constexpr int kDoubleTapMs = 350;
    static constexpr double kDoubleTapDistance = 20;

    explicit InfiniteCanvasWidgetState(InfiniteCanvasSettings widget,
                                       std::shared_ptr<const Clock> clock = Clock::system(), QObject* parent = nullptr);

    // The host rebuilds the view with new settings; every field of the state
    // stays, and a new document object is shown and edited from now on.
    void setWidget(InfiniteCanvasSettings widget);
    const InfiniteCanvasSettings& widget() const { return widget_; }
    CanvasData& data() const { return *widget_.data; }

    bool editable() const { return !widget_.readOnly; }
    bool isPreview() const { return widget_.readOnly && widget_.previewMode; }

    // Getters the hosts and the shell read.
    int nodeCount() const { return int(data().nodes.size()); }
    int selectedNodeCount() const { return int(selectedNodeIds_.size()); }
    int edgeCount() const { return int(data().edges.size()); }
    bool hasSelection() const { return !selectedNodeIds_.isEmpty() || !selectedEdgeIds_.isEmpty(); }
    bool hasClipboard() const { return clipboardNodes_ && !clipboardNodes_->isEmpty(); }
    bool snapToGrid() const { return data().viewport.snapToGrid; }
    // The AI service has a main provider.
    static bool aiAvailable();
    quint64 rebuildTick() const { return rebuildTick_; }
    quint64 revision() const { return rebuildTick_; }

    QPointF panOffset() const { return panOffset_; }
    double zoom() const { return zoom_; }
    QSizeF viewSize() const { return viewSize_; }
    // The layout's size at a build; stored without a rebuild.
    void setViewSize(const QSizeF& size) { viewSize_ = size; }

    const OrderedIdSet& selectedNodeIds() const { return selectedNodeIds_; }
    const OrderedIdSet& selectedEdgeIds() const { return selectedEdgeIds_; }
    const OrderedIdSet& selectedDecorationIds() const { return selectedDecorationIds_; }
    const std::optional<QString>& editingNodeId() const { return editingNodeId_; }
    const std::optional<QString>& hoveredNodeId() const { return hoveredNodeId_; }
    const std::optional<QString>& hoveredEdgeId() const { return hoveredEdgeId_; }
    const std::optional<ResizeCorner>& hoveredCorner() const { return hoveredCorner_; }
    const std::optional<QString>& dropTargetGroupId() const { return dropTargetGroupId_; }
    const std::optional<EdgeDragPreview>& edgeDragPreview() const { return edgeDragPreview_; }
    const std::optional<SmartGuideHit>& smartGuideHit() const { return guides_.hit(); }
    std::optional<QRectF> marqueeRect() const;
    const QSet<QString>& expandedNoteRefIds() const { return expandedNoteRefIds_; }
    const std::optional<QList<CanvasNode>>& clipboardNodes() const { return clipboardNodes_; }
    const std::optional<QList<CanvasEdge>>& clipboardEdges() const { return clipboardEdges_; }
    bool spaceHeld() const { return spaceHeld_; }
    bool popupOpen() const { return popupOpen_; }
    // The selection toolbar hides while a menu of the board is open.
    void setPopupOpen(bool open) {
        if (open == popupOpen_) return;
        popupOpen_ = open;
        requestRebuild();
    }
    // A menu of the selection toolbar is open: the board stays live, and the
    // toolbar stays shown under it.
    bool toolMenuOpen() const { return toolMenuOpen_; }
    void setToolMenuOpen(bool open) { toolMenuOpen_ = open; }
    bool isExporting() const { return isExporting_; }
    void setExporting(bool exporting) { isExporting_ = exporting; }
    CanvasGestureMode gestureMode() const;
    std::optional<QSizeF> lastNodeSize() const { return lastNodeSize_; }

    // Viewport.
    QPointF canvasToScreen(const QPointF& p) const { return p * zoom_ + panOffset_; }
    QPointF screenToCanvas(const QPointF& p) const { return (p - panOffset_) / zoom_; }
    QRectF visibleRect() const;
    QPointF viewportCenterInCanvas() const { return screenToCanvas(QPointF(viewSize_.width() / 2, viewSize_.height() / 2)); }
    struct FitOptions {
        double maxZoom = 1;
        std::optional<double> minReadableNodePx;
        double padding = 60;
        std::optional<QSizeF> viewSize;
    };
    void fitToView(const FitOptions& options);
    void fitToView() { fitToView(FitOptions{}); }
    double medianNodeHeight() const;
    CanvasViewport currentViewport() const;
    // Puts the canvas point in the middle of the view (the minimap's tap).
    void navigateTo(const QPointF& canvasPoint);

    // Hit tests, in canvas coordinates.
    const CanvasNode* hitTestNode(const QPointF& p) const;
    const CanvasEdge* hitTestEdge(const QPointF& p) const;
    std::optional<std::pair<QString, ResizeCorner>> hitTestResizeHandle(const QPointF& p) const;
    std::optional<std::pair<const CanvasNode*, ConnectionSide>> hitTestConnectionPoint(const QPointF& p) const;
    bool isOverExpandedNoteRef(const QPointF& viewPoint) const;
    CanvasCursor currentCursor() const;

    // Raw pointer input. Modifiers are those held during the event.
    void setModifiers(Qt::KeyboardModifiers modifiers) { modifiers_ = modifiers; }
    void onPointerHover(const QPointF& viewPos);
    void onPointerSignal(const QPointF& viewPos, double scrollDeltaY);
    // `pressedAtMs` is the press's own time from the input system (an event's
    // timestamp): two presses close together there are a double tap however
    // late a busy view gets to them. Without it the state's clock times them.
    void onPointerDown(const QPointF& viewPos, Qt::MouseButtons buttons,
                       CanvasPointerDevice device = CanvasPointerDevice::mouse,
                       std::optional<qint64> pressedAtMs = std::nullopt);
    // Called for the exit of the mouse from the view: nothing is hovered.
    void onPointerExit();

    // The scale gesture of every press: drags, pinches and pans.
    void onScaleStart(const QPointF& focal);
    void onScaleUpdate(const QPointF& focal, double scale = 1);
    void onScaleEnd();

    // True when handled; an ignored key goes on to the enclosing handler.
    bool onKeyEvent(CanvasKeyPhase phase, int key);
    // The in-place text field of the edited text node: the whole new text.
    void onNodeTextChanged(const QString& nodeId, const QString& text);

    // Public operations.
    void clearSelection();
    void selectAll();
    // Exactly these nodes selected, and no edge (what an import added).
    void selectNodes(const QStringList& ids);
    void deleteSelected();
    void copySelected();
    void cutSelected();
    void pasteFromClipboard();
    void duplicateSelected();
    void toggleSnapToGrid();
    void alignSelected(const QString& key);
    // A text card at the middle of the view, selected and open for typing;
    // nothing at the node limit.
    void createTextNodeAtCenter();
    // A note dropped on the board: its reference card centred at the drop
    // point (view coordinates), alone selected; nothing read-only or at the limit.
    void createNoteRefFromDrop(const QPointF& viewPos, const QString& noteId, const QString& title);
    // A note-reference card from the host's note picker, and picture and
    // file cards from the file dialog through the host's import, centred at
    // the point (or the view's middle), alone selected. Each is offered only
    // where its picker is; a cancelled pick adds nothing, nor anything at
    // the node limit.
    bool canAddNoteRefs() const { return editable() && bool(widget_.pickNote); }
    bool canAddFiles() const;
    void createNoteRefNode(const QPointF& canvasPoint);
    QCoro::Task<> createImageNode(QPointF canvasPoint);
    QCoro::Task<> createFileNode(QPointF canvasPoint);
    void createNoteRefNodeAtCenter();
    void createImageNodeAtCenter();
    void createFileNodeAtCenter();
    // The type of a file by its name's ending; "application/octet-stream" for the rest.
    static QString guessMimeFromPath(const QString& path);
    // A note-reference card's note through the host's open-note callback.
    bool canOpenNotes() const { return bool(widget_.onOpenNote); }
    void openNoteOf(const QString& nodeId);
    // A web page card: the address dialog, then the card centred at the
    // point with its host as title; its page is then read in the background.
    // Nothing read-only, at the limit or without a dialog.
    bool canAddWebEmbeds() const { return editable() && bool(widget_.askWebAddress); }
    void createWebEmbedNodeAtCenter();
    void createWebEmbedNode(const QPointF& canvasPoint);
    // The card for an address as typed, alone selected; its id, or nothing
    // (empty, or "Invalid URL" said).
    std::optional<QString> addWebEmbed(const QPointF& canvasPoint, const QString& typed);
    // The page's title, description, site name and picture put on the card
    // when it still exists; an answer for a closed view changes nothing.
    QCoro::Task<> fetchAndApplyOgMetadata(QString nodeId, QString address);
    // Cards of a topic from the language model: the topic dialog, the
    // request, the answer placed from the point and laid out. Nothing
    // without a provider or a dialog, or for a blank topic.
    bool canGenerateWithAi() const { return editable() && bool(widget_.askAiTopic) && aiAvailable(); }
    QCoro::Task<> aiGenerate();
    QCoro::Task<> aiGenerateCanvas(QPointF canvasPoint);
    // The selection toolbar: whether it may show, the selection's box on
    // screen, and where the 36-high bar goes above it (below when there is
    // no room), kept 8 inside the view.
    bool shouldShowToolbar() const;
    std::optional<QRectF> selectionScreenBounds() const;
    std::optional<QRectF> selectionToolbarRect() const;
    bool toolbarExpanded() const { return toolbarExpanded_; }
    void toggleToolbarExpanded();
    bool selectionAllPinned() const;
    bool anySelectedCollapsed() const;
    void togglePinSelection();
    // Collapses the selected cards to a strip, or expands them again.
    void toggleCollapseSelection();
    // "horizontal", "vertical", "space-h", "space-v"; three nodes or more.
    void distributeSelected(const QString& key);
    // Node styling: a choice for a node inside a selection of several styles
    // them all, else that node alone. Unknown keys change nothing.
    QStringList batchTargets(const QString& nodeId) const;
    void applyBorder(const QString& nodeId, const QString& style);
    void applyShape(const QString& nodeId, const QString& shape);
    void applyStylePreset(const QString& nodeId, int presetIndex);
    // A palette colour, or "__clear__" for none; new text cards take it.
    void applyNodeColor(const QString& nodeId, const QString& color);
    static const QStringList& nodePalette();
    // A badge for the node's batch targets, "__clear__" for none.
    void applyEmojiBadge(const QString& nodeId, const QString& badge);
    // The 32 badges the picker offers, in order.
    static const QStringList& badgeEmojis();

    // The edge panel: the one selected edge when no node is selected, on an
    // editable board. Its setters take only the values the panel offers.
    std::optional<QString> edgePanelEdgeId() const;
    void setEdgeStrokeWidth(const QString& edgeId, double width);
    void setEdgeArrowMode(const QString& edgeId, const QString& mode);
    void setEdgeStyle(const QString& edgeId, const QString& style);
    // Dashed, or no value at all (never false).
    void toggleEdgeDashed(const QString& edgeId);
    // A palette colour, or "__clear__".
    void setEdgeColor(const QString& edgeId, const QString& color);
    // Ends, sides and the route's points swapped; the rest kept.
    void reverseEdgeDirection(const QString& edgeId);

    // The style edges without one of their own are drawn in; "bezier" when unset.
    QString defaultEdgeStyle() const;
    // One of the four edge style keys; any other changes nothing.
    void setDefaultEdgeStyle(const QString& style);
    void deleteDecoration(const QString& id);

    // Decorations: stickers, tape, stamps and sticky notes floating over the
    // board, each with a free anchor at the top left of its scaled box. They
    // stay editable in a preview; they never count towards the node limit.
    bool decorationsEditable() const { return editable() || widget_.previewMode; }
    // Handles and the toolbar: editable or preview, and never in a picture.
    bool showsDecorationChrome() const { return decorationsEditable() && !isExporting_; }
    bool showsDecorationLayer() const { return !data().decorations.isEmpty() || !selectedDecorationIds_.isEmpty(); }
    static QRectF decorationCanvasBounds(const Decoration& d);
    // The topmost decoration under the canvas point, through its rotation.
    const Decoration* hitTestDecoration(const QPointF& p) const;
    const Decoration* decorationById(const QString& id) const;
    // Those within 50 canvas units of the view, lowest z first.
    CanvasDecorationLayerBuild buildDecorationLayer() const;
    // Placed in the middle of the view ("cdeco-" and the time when it has no
    // id) and selected alone. Returns its id; none when not editable.
    std::optional<QString> addCanvasDecoration(const Decoration& d);
    // Replaces the first with the same id; nothing when there is none.
    void updateDecoration(const Decoration& d);
    void changeDecorationLayer(const QString& id, DecorationZOrderOp op);
    // An empty colour takes the purpose's key away; no keys left, no extras.
    void onCanvasDecoColorPicked(const Decoration& d, const QString& hex, DecorationColorPurpose purpose);
    const std::optional<QString>& editingStickyNoteId() const { return editingStickyNoteId_; }
    void enterStickyNoteEdit(const Decoration& d);
    void commitStickyNoteEdit(const Decoration& d, const QString& text);
    void cancelStickyNoteEdit();
    // A handle gesture or a slider: its steps show at once and are
    // reported once, when it ends, so that it is one undo step.
    void holdDecorationReports(bool hold);
    // Asks the host for keyboard focus; the item installs how.
    void setFocusRequester(std::function<bool()> requester) { focusRequester_ = std::move(requester); }
    void requestKeyboardFocus();
    // Marks the view as gone: later answers of asynchronous callbacks change nothing.
    void setShown(bool shown) { shown_ = shown; }
    bool isShown() const { return shown_; }

    // Grid snapping, active when the document's setting differs from Alt.
    bool isSnapActive() const;
    double snap(double value) const;

    // The web embed card's open button: only http and https reach the desktop.
    static bool openWebEmbedUrl(const std::optional<QString>& url);

    // The nodes of a group, their nodes and so on, each once.
    void collectGroupDescendants(const QString& groupId, QSet<QString>& into) const;

    // Groups. An empty one 400 x 300 centred on the point (callers check
    // the node limit); one around two or more selected nodes, 20 beyond
    // them. Membership never moves or resizes anything.
    void createGroupNode(const QPointF& canvasPoint);
    void createGroupNodeAtCenter();
    void groupSelectedNodes();
    // Lays the selected cards out again with the automatic layout, around
    // those pinned or joined by an edge to the rest of the board, which stay.
    void tidySelection();
    // The whole board laid out again by its layout key ("auto", or any key
    // the table does not hold: the layout that suits the board), reported
    // once, fitted and named in a message; nothing below two nodes.
    void autoLayout(const QString& key = QStringLiteral("auto"));
    // True when the layout was applied (and reported).
    bool runAutoLayout(LayoutAlgorithm algorithm);
    // A named layout: its edge style becomes the default and its layout
    // runs, one report for both. An unknown id changes nothing.
    void applyLayoutPresetById(const QString& id);
    // The first group, in node order, that lists the node.
    std::optional<QString> findParentGroupId(const QString& nodeId) const;
    void removeNodesFromGroup(const QStringList& ids);
    void addNodesToGroup(const QString& groupId, const QStringList& ids);
    // Groups the node may join: not itself, its parent or (for a group) its
    // descendants; by label ignoring case, the id standing for an unset one.
    QList<CanvasGroupTarget> computeEligibleGroupTargets(const CanvasNode& node) const;
    // The smallest unselected group holding the dragged node's centre, when
    // that is not its parent already.
    std::optional<QString> computeGroupDropTarget() const;
    // The text exactly, "" included.
    void setGroupLabel(const QString& groupId, const QString& label);
    // An empty text unsets the label; every other field stays.
    void setEdgeLabel(const QString& edgeId, const QString& label);
    // Collapses the node's batch targets, or expands them when it is collapsed.
    void toggleCollapse(const QString& nodeId);
    void toggleFrame(const QString& groupId);
    // Edges with a style of their own, and clearing it so they follow the
    // default (nothing, and no report, when none has one).
    int edgesWithCustomStyleCount() const;
    void applyDefaultEdgeStyleToAll();

    // The context menu: what lies under a view point, the menu's inputs for
    // it, whether the board carries an action out by itself, and doing so.
    CanvasMenuHit menuHitAt(const QPointF& viewPos) const;
    CanvasContextMenuInputs contextMenuInputs(const CanvasMenuHit& hit);
    static bool carriesOut(CanvasMenuAction action);
    void runMenuAction(CanvasMenuAction action, const CanvasMenuHit& hit);

signals:
    void rebuildTickChanged();

private:
    // The rebuild request: runs the change, then ticks while shown.
    template <typename F>
    void setState(F&& change) {
        change();
        requestRebuild();
    }
    void requestRebuild();
    void applyOgMetadata(const QString& nodeId, const OgMetadata& meta, const std::optional<QString>& thumbnailId);
    void notifyCanvasChanged(bool decorationsOnly = false);
    void notifyDecorationsChanged();
    // A press on a decoration starts its drag: the selection rules of a press.
    void startDecorationDrag(const Decoration& d, bool shift, bool clearOthers);
    void notifyViewportChanged();
    void zoomAbout(const QPointF& focal, double newZoom);

    void handleDoubleTap(const QPointF& viewPos);
    void createTextNode(const QPointF& canvasPoint);
    QCoro::Task<> pickAndCreateFileNode(QPointF canvasPoint, bool imagesOnly);
    // Appends the node centred on the point, alone selected, and reports.
    void addPlacedNode(CanvasNode node, const QPointF& centre);
    void onNodeTap(const QString& nodeId);
    void applyResize(const QPointF& p);
    void completeEdgeDrag(const QPointF& p);
    const CanvasNode* edgeTarget(const QPointF& p, double margin) const;
    QSet<QString> movingSet() const;
    // The smallest group holding c (left and top edges inside), earlier on ties.
    const CanvasNode* smallestGroupAt(const QPointF& c, const std::function<bool(const CanvasNode&)>& skip) const;
    void applyGroupMembershipOnDrop();
    // The selection, or the node alone when nothing is selected.
    QStringList selectionOr(const QString& nodeId) const;
    QSizeF minSizeFor(const QString& type) const;
    // Microseconds since the epoch, never the same twice in one view.
    qint64 nextIdBase(qint64 count);

    InfiniteCanvasSettings widget_;
    std::shared_ptr<const Clock> clock_;

    QPointF panOffset_;
    double zoom_ = 1;
    std::optional<QPointF> lastFocalPoint_;
    std::optional<double> scaleStartZoom_;
    std::optional<QString> dragNodeId_;
    bool dragMoved_ = false;
    std::optional<QString> dropTargetGroupId_;
    std::optional<TapTime> lastTap_;
    QPointF lastTapPosition_;
    OrderedIdSet selectedNodeIds_;
    OrderedIdSet selectedEdgeIds_;
    OrderedIdSet selectedDecorationIds_;
    std::optional<QString> dragDecorationId_;
    bool decorationDragMoved_ = false;
    std::optional<QString> editingStickyNoteId_;
    bool holdDecorationReports_ = false;
    bool heldDecorationReport_ = false;
    quint64 rebuildTick_ = 0;
    std::optional<QString> editingNodeId_;
    std::optional<QString> hoveredNodeId_;
    std::optional<QString> hoveredEdgeId_;
    QSizeF viewSize_{800, 600};
    std::optional<EdgeDragPreview> edgeDragPreview_;
    std::optional<QString> edgeDragSourceId_;
    std::optional<ConnectionSide> edgeDragSourceSide_;
    std::optional<QString> resizeNodeId_;
    std::optional<ResizeCorner> resizeCorner_;
    std::optional<QRectF> resizeStartBounds_;
    std::optional<QString> lastNodeColor_;
    std::optional<QSizeF> lastNodeSize_;
    std::optional<QPointF> marqueeStart_;
    std::optional<QPointF> marqueeEnd_;
    bool spaceHeld_ = false;
    bool popupOpen_ = false;
    bool isExporting_ = false;
    SmartGuideTracker guides_;
    QSet<QString> expandedNoteRefIds_;
    std::optional<QList<CanvasNode>> clipboardNodes_;
    std::optional<QList<CanvasEdge>> clipboardEdges_;
    std::optional<ResizeCorner> hoveredCorner_;
    bool toolbarExpanded_ = false;
    bool toolMenuOpen_ = false;
    CanvasEdge* edgeById(const QString& id) const;
    template <typename F>
    void changeEdge(const QString& id, F&& change) {
        CanvasEdge* e = editable() ? edgeById(id) : nullptr;
        if (!e) return;
        setState([&] { change(*e); });
        notifyCanvasChanged();
    }

    Qt::KeyboardModifiers modifiers_;
    std::function<bool()> focusRequester_;
    bool shown_ = true;
    qint64 lastIdMicros_ = 0;
};
