#pragma once
// The rich editor of one note as a Qt Quick item: the framework's editing
// surface around the note's editor state. The pane hands it its parameters;
// the item runs the state's first-build, update and teardown hooks and gives
// it focus, scroll position and frames.
#include "widgets/block_drag/block_drag_gutter_strip.h"
#include "widgets/blocks/block_component_frame.h"
#include "core/editor/editor_scroll_port.h"
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/editor_layout_port.h"
#include "widgets/rich_doc_editor/rich_doc_editor_body.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/editor_magnifier.h"
#include "widgets/rich_doc_editor/touch_selection_handles.h"

#include <QtCore/QPointer>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>

#include <memory>

namespace blocks {
class InkCanvasViews;
class CanvasBlockControllers;
}
namespace docedit {
class DocumentEditorItem;
}
class FormulaPainter;
class EditorBackdropItem;
class EditorLoadingOverlayItem;
class EditorToastItem;
class EditorScrollBarItem;
class BreathingCaretDocumentOverlay;
class FindReplacePanelModel;
class EditorMenusModel;
class QQmlEngine;
class QVariantAnimation;
class LatexPreviewPanelItem;
class EditorMagnifierItem;
class LatexPreviewDismissLayer;
class RichDocEditorState;
class EditorContext;
class BlockDragController;

class RichDocEditor : public QQuickItem, private EditorScrollPort, private EditorLayoutPort {
    Q_OBJECT
    QML_ELEMENT
    // The block drag controller for a gutter the host draws beside a fixed
    // page; null while the editor is not shown.
    Q_PROPERTY(QObject* blockDragController READ blockDragControllerObject NOTIFY blockDragControllerChanged)
public:
    explicit RichDocEditor(QQuickItem* parent = nullptr);
    ~RichDocEditor() override;

    // Timers and clock of the state, before the first parameters (tests
    // drive them).
    void setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock);
    // The first set builds the state; later sets run its update hook.
    void setParams(RichDocEditorParams params);

    RichDocEditorState* state() const { return state_.get(); }
    // What the pane's parts read of the editor (its parameters, whether it is
    // mounted, its scroll port); null before the first parameters.
    EditorContext* editorContext() const;
    docedit::DocumentEditorItem* surface() const { return surface_; }
    BreathingCaretDocumentOverlay* caretOverlay() const { return caret_; }
    EditorLoadingOverlayItem* loadingOverlay() const { return loading_; }
    EditorToastItem* toastItem() const { return toast_; }
    EditorScrollBarItem* scrollBar() const { return scrollBar_; }
    // The strip of block grips in the left padding; null in fixed page mode,
    // without a left padding or before the editor is ready.
    BlockDragGutterStrip* gutterStrip() const { return gutterStrip_; }
    QObject* blockDragControllerObject() const { return shownDragController_.data(); }
    // The find and replace panel while it shows, else null.
    QQuickItem* findPanel() const { return findPanel_; }
    // The overlay of menus, toolbar and slash menu over the window, once made.
    QQuickItem* menusOverlay() const { return menusOverlay_; }
    EditorMenusModel* menusModel() const { return menusModel_; }
    // What the item map lists of what this item paints itself: the ghost text.
    Q_INVOKABLE QVariantList itemMapParts() const;
    // The inline AI panels over the window, once one opened (rich_doc_editor_ai_view.cpp).
    QQuickItem* aiOverlay() const { return aiOverlay_; }
    // Paddings of the body for the present window width.
    EditorBodyGeometry bodyGeometry() const;

Q_SIGNALS:
    void blockDragControllerChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // EditorScrollPort
    bool hasPosition() const override;
    double offset() const override;
    double maxExtent() const override;
    void jumpTo(double offset) override;
    void animateTo(double offset, int durationMs) override;
    double viewportExtent() const override;
    // EditorLayoutPort
    std::optional<QRectF> rectForPosition(const docedit::DocumentPosition& position) override;
    std::optional<double> blockTop(const QString& nodeId) const override;
    std::optional<QRectF> editorGlobalRect() const override;
    std::optional<docedit::DocumentPosition> positionAtGlobal(const QPointF& global) override;
    std::optional<QRectF> nodeGlobalRect(const QString& nodeId) override;
    QObject* nearestOverlay() const override;
    // Pointer layers over the content and the scrolling editor; true when
    // the event was claimed.
    bool filterPointerEvent(QEvent* event);

    // Stylesheet, builders, input role and paddings from the state.
    void applyBody();
    // What the block builders read of this editor: typography, rule delete, opening files.
    blocks::BlockHostPtr makeBlockHost();
    void layoutSurface();
    // Paper and ruled lines follow the scroll position.
    void updateBackdrop();
    void updateOverlays();

    void connectWindow(QQuickWindow* window);
    // Shows, places or removes the find panel after the state's find changed.
    void updateFindPanel();
    // Makes the AI panels' overlay on first use and hands it the open panels.
    void updateAiOverlay();
    // Ghost text drawn after the caret, repainted as it changes; a scroll drops it.
    void installGhostText();
    void paintGhostText(QPainter* painter);
    double ghostScrollOffset_ = 0;
    // Makes the menus overlay on first use (rich_doc_editor_menus_view.cpp).
    void updateMenusOverlay(bool force = false);
    // The state's start number dialog, drawn by the menus overlay.
    void installStartNumberDialog();
    // The window's content in global coordinates, for the menus' placement.
    void refreshOverlayGeometry();
    void updateGutterStrip(const EditorBodyGeometry& geometry);
    void updateTouchHandles();
    // The bottom of the line at a selection end, in this item's coordinates.
    std::optional<QPointF> selectionEndPoint(const docedit::DocumentPosition& position);
    void dragTouchHandle(int which, QPointF at);
    void showMagnifier(bool on);
    QQmlEngine* viewEngine();
    void onFrameSwapped();

    docedit::DocumentEditorItem* surface_ = nullptr;
    EditorBackdropItem* backdrop_ = nullptr;
    EditorLoadingOverlayItem* loading_ = nullptr;
    EditorToastItem* toast_ = nullptr;
    EditorScrollBarItem* scrollBar_ = nullptr;
    QPointer<BlockDragGutterStrip> gutterStrip_;
    QPointer<BlockDragController> shownDragController_;
    bool touchMode_ = false;
    QPointer<TouchSelectionHandleItem> touchHandles_[2];
    QPointer<EditorMagnifierItem> magnifier_;
    QVariantAnimation* magnifierFade_ = nullptr;
    int draggedHandle_ = -1;
    BreathingCaretDocumentOverlay* caret_ = nullptr;
    std::unique_ptr<RichDocEditorState> state_;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::shared_ptr<const Clock> clock_ = Clock::system();
    QMetaObject::Connection frameConnection_;
    std::optional<std::tuple<int, bool, QMarginsF>> appliedSheetKey_;
    const RichDocEditorParams* buildersFor_ = nullptr;
    double buildersFontSize_ = 0;
    FormulaPainter* formulas_ = nullptr;
    // Shared by every builder list this editor makes (see BlockBuilderHost::imageViews).
    std::shared_ptr<blocks::ImageViewControllers> imageViews_;
    // The drawing surfaces of ink canvas blocks, kept the same way.
    std::shared_ptr<blocks::InkCanvasViews> inkViews_;
    std::shared_ptr<blocks::DiagramViewControllers> diagramViews_;
    std::shared_ptr<blocks::CanvasBlockControllers> canvasViews_;
    FindReplacePanelModel* findModel_ = nullptr;
    QQuickItem* findPanel_ = nullptr;
    QVariantAnimation* scrollAnimation_ = nullptr;
    EditorMenusModel* menusModel_ = nullptr;
    // Lives in the window's content, which may go first.
    QPointer<QQuickItem> menusOverlay_;
    QPointer<QQuickItem> aiOverlay_;
    // Only for an editor made outside any QML engine (tools, tests).
    std::unique_ptr<QQmlEngine> ownEngine_;
    // A trackpad zoom gesture's scale since it began.
    double gestureScale_ = 1.0;
    // The last hover delivered to the state: the scene repeats a hover after
    // every frame, which is no pointer movement.
    std::optional<std::pair<QPointF, double>> lastHover_;
    // The LaTeX preview panel while it shows (rich_doc_editor_latex_panel.cpp).
    QPointer<LatexPreviewPanelItem> latexPanelItem_;
    QPointer<LatexPreviewDismissLayer> latexDismissLayer_;
    void updateLatexPanel();
public:
    // The magnifier for touch selection handles, in this note's paper and ink.
    EditorMagnifierItem* buildCustomMagnifier(QQuickItem* parent);
    // The selection's touch handles (0 at its base, 1 at its extent), shown
    // while a selection made by touch is expanded; the magnifier while one
    // is dragged.
    TouchSelectionHandleItem* touchHandle(int which) const { return touchHandles_[which]; }
    EditorMagnifierItem* magnifier() const { return magnifier_; }
    bool touchMode() const { return touchMode_; }
    LatexPreviewPanelItem* latexPanelItem() const;
    QQuickItem* latexDismissLayer() const;
};
