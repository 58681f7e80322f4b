#pragma once
// The drawing surface of one ink canvas block: a Qt Quick item over the
// block's invisible paragraph. It turns tablet, mouse, touch, wheel and key
// events into the surface state's calls (core/ink/ink_canvas_surface.h) and
// paints the paper, the drawing through the tile cache, the live stroke, the
// load states, the hints and, while editing, the minimap. Pressed pointers
// are grabbed so the editor never takes a stroke over.
#include "core/ink/ink_canvas_actions.h"
#include "core/ink/ink_canvas_chrome.h"
#include "core/ink/ink_canvas_surface.h"
#include "core/ink/ink_stroke_collector.h"
#include "utils/timer_source.h"
#include "widgets/ink_canvas/ink_every_move.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

#include <functional>
#include <memory>
#include <optional>

class QTabletEvent;
class CanvasInkRenderer;
class InkTextEditOverlay;
class InkCanvasDecorationHost;
class DecorationLayerItem;

// The bar the block shows while its drawing is in full screen: a glyph, a
// line of text and a button that brings the drawing back.
class InkFullscreenPlaceholder : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit InkFullscreenPlaceholder(CanvasInkRenderer* canvas);
    void paint(QPainter* painter) override;
    Q_INVOKABLE QVariantList itemMapParts() const;
    QRectF exitButtonRect() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<CanvasInkRenderer> canvas_;
    bool pressed_ = false;
};

class CanvasInkRenderer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the ink canvas block builder")
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY changed)

public:
    struct Inputs {
        QString noteId;
        QString blockId;
        InkCanvasAttrs attrs;
        bool readOnly = false;
        QString pagePaperColorHex;
        QString pagePaperStyle;
        QString pageLineStyle;
        QString pageLineColorHex;
        std::function<void(const InkCanvasAttrs&)> onAttrsChanged;
        // A later step of one gesture (a decoration's drag); null: onAttrsChanged.
        std::function<void(const InkCanvasAttrs&)> onAttrsChangedLive;
        std::function<void()> onEmbeddedFocus;
        std::function<void()> onEmbeddedFocusReturn;
        std::function<void()> onDeleteBlock;
        // The editor skips its own menu for a secondary click taken here.
        std::function<void()> onSecondaryClickHandled;
    };

    explicit CanvasInkRenderer(Inputs inputs, InkStrokeStore* store = nullptr, QQuickItem* parent = nullptr);
    ~CanvasInkRenderer() override;

    // New inputs of a rebuilt block; the drawing is not loaded again.
    void setInputs(const Inputs& inputs);
    const Inputs& inputs() const { return in_; }
    InkCanvasSurface& surface() { return surface_; }
    InkCanvasChrome& chrome() { return chrome_; }
    // Hover tooltips wait on these timers (tests move them on by hand).
    void setTimerSource(std::shared_ptr<TimerSource> timers) { timers_ = std::move(timers); }
    // The tooltip shown now, if any.
    QString shownTooltip() const;

    bool editing() const { return surface_.editing(); }
    QString stateText() const;
    int strokeCount() const { return int(surface_.strokes().size()); }
    double zoom() const { return surface_.viewport().matrix().scale; }
    QColor paperColor() const;
    QColor inkColor() const;

    Q_INVOKABLE void enterEditMode();
    // Full screen: the drawing leaves the note for an overlay over the whole
    // window and the block shows a bar until it comes back.
    Q_INVOKABLE void toggleFullscreen();
    bool fullscreen() const { return surface_.fullscreen(); }
    // Started from the colour popover's eyedropper button.
    void activateEyedropper();
    void cancelEyedropper();
    bool eyedropperActive() const { return eyedropper_; }
    // What the editor lays out in the block: this, or the bar while in
    // full screen.
    QQuickItem* blockItem();
    // The block's menu outside edit mode, the drawing's while editing, at a
    // global point; the chosen action is carried out.
    void showContextMenuAt(const QPointF& global);
    void runContextAction(InkContextAction action);
    // The file exports ("svg", "png", "jpg") through the save dialog, and
    // the transparent PNG on the clipboard.
    void runExport(const QString& format);
    void copyPngToClipboard();
    // Asks, then clears the drawing or deletes the block.
    void confirmClear();
    void confirmDeleteBlock();
    // The short message shown over the block now, if any.
    QString shownToast() const { return toast_; }
    // The open text edit's overlay, if one was made.
    InkTextEditOverlay* textOverlay() const;
    // The decorations' layer, once the drawing has any.
    DecorationLayerItem* decorationLayer() const;
    InkCanvasDecorationHost* decorationHost() const { return decoHost_.get(); }
    // The sticker picker's choice, as the rail's Decoration button adds it.
    QString addDecoration(const Decoration& d);
    // Every named piece a journey may look for: the canvas and its state.
    Q_INVOKABLE QVariantList itemMapParts() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void changed();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* e) override;
    void touchUngrabEvent() override;
    void wheelEvent(QWheelEvent* e) override;
    void hoverEnterEvent(QHoverEvent* e) override;
    void hoverLeaveEvent(QHoverEvent* e) override;
    void hoverMoveEvent(QHoverEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void surfaceChanged();
    void rebuildCollector();
    // The tools that act on a point (select, fill, text, the eyedropper),
    // the same whether a mouse, a stylus or a finger holds them. A press
    // they do not take draws as any press.
    bool pointPress(const QPointF& local);
    void pointMove(const QPointF& local, bool shift);
    bool pointRelease(const QPointF& local, bool shift);
    void pointCancel();
    bool tabletEvent(QTabletEvent* e);
    void releaseKeyboard();
    void openCanvasSettingsPopover(const QPointF& global);
    void openSizePopover(const QPointF& global);
    void openMoreActionsPopover(const QPointF& global);
    void openLayersPopover(const QPointF& global);
    void openExportMenuAt(const QPointF& global);
    InkPointerEvent toCanvas(InkPointerEvent e) const;
    void paintMinimap(QPainter* p);
    QRectF minimapRect() const;
    void navigateMinimap(const QPointF& local);
    bool handleKey(QKeyEvent* e, bool release);
    void watchWindow(QQuickWindow* w);
    void layOutChrome();
    void paintChrome(QPainter* p);
    void paintGlyph(QPainter* p, const QRectF& r, const QString& name, double px, const QColor& color);
    // A press on the chrome: chips and popover buttons act on the press,
    // tool buttons on a release over the same button.
    bool chromePress(const QPointF& local, const QPointF& global);
    bool chromeRelease(const QPointF& local);
    void runChromeRequest(InkChromeRequest request, const QPointF& global);
    void openMorePensMenu(const QPointF& global);
    void openColorPopover(const QPointF& global);
    void openWidthPopover(const QPointF& global);
    void hoverChrome(const std::optional<QPointF>& local);
    InkContextMenuState menuState() const;
    InkExportInput exportInput() const;
    void showToast(const QString& message, std::chrono::milliseconds shown);
    void openFullscreen();
    void closeFullscreen();
    void followFullscreenHost();
    void syncFullscreenButton();
    void openNibMenu(const QString& id);
    // The handle under a fixed block that drags its inline height.
    bool resizeHandleShown() const;
    QRectF resizeHandleRect() const;
    void paintResizeHandle(QPainter* p);
    // The select tool's overlay in canvas units: marquee, lasso, box,
    // handles, the transform's outline and the action bar.
    void paintSelection(QPainter* p);
    // The action bar's button under a canvas point: "copy", "cut",
    // "delete", "paste"; empty when none.
    QString selectionActionAt(const QPointF& canvas) const;
    void runSelectionAction(const QString& action);
    void sampleAt(const QPointF& canvasPoint);
    void paintEyedropperHint(QPainter* p);
    void paintToast(QPainter* p);
    // The open text edit's field and panels over the drawing.
    void syncTextOverlay();
    // The drawing's decorations through the page's decoration layer and
    // toolbar, made once there is one.
    void syncDecorationLayer();
    void ensureDecorationLayer();
    QCoro::Task<void> openStickerPanel();

    Inputs in_;
    InkCanvasSurface surface_;
    InkCanvasChrome chrome_{surface_};
    // The control a press on the chrome went down on.
    std::optional<QString> chromePressed_;
    std::optional<int> chromeTouch_;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::unique_ptr<TimerSource::Handle> tooltipTimer_;
    QString hoveredControl_;
    QString tooltipShown_;
    // Menus and popovers opened from the chrome: a press in them is no
    // press outside the block.
    int popoversOpen_ = 0;
    // The page look the settings popover shows until the block has it.
    std::optional<InkCanvasAttrs> previewAttrs_;
    QString toast_;
    std::unique_ptr<TimerSource::Handle> toastTimer_;
    std::unique_ptr<InkStrokeCollector> collector_;
    // Held while editing.
    InkEveryMoveHold everyMove_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool hovering_ = false;
    bool hadFocus_ = false;
    bool tabletSeen_ = false;
    bool tabletDown_ = false;
    // A stylus or finger holding one of the tools that act on a point.
    bool tabletPoint_ = false;
    std::optional<int> touchPoint_;
    std::optional<QPointF> middlePanLast_;
    // A drag across the minimap moves the view.
    bool minimapDrag_ = false;
    // The minimap's strokes, drawn again only when the drawing or its size
    // changes: every stroke of a large drawing each frame cost more than the
    // rest of the frame.
    struct MinimapCache {
        QImage image;
        // Held, so a new list never takes the old one's address.
        QList<InkStroke> strokes;
        bool drawn = false;
        QSizeF canvas;
        QColor paper;
    } minimap_;
    QPointer<QQuickWindow> watched_;
    // Full screen: the host over the window, the bar left in the block and
    // the round button (entering inline, leaving in full screen).
    QPointer<QQuickItem> fullscreenHost_;
    QPointer<InkFullscreenPlaceholder> placeholder_;
    QPointer<QQuickItem> fullscreenButton_;
    bool fullscreenButtonTried_ = false;
    // A pen button held down opens its nib menu.
    std::unique_ptr<TimerSource::Handle> longPressTimer_;
    bool resizing_ = false;
    // A press of the select tool went to the selection's gestures.
    bool selectDrag_ = false;
    // A press of the fill tool, which fills on its release.
    bool fillPressed_ = false;
    // The eyedropper: one tap on the drawing picks the colour under it
    // into the current tool's colour; Escape ends it.
    bool eyedropper_ = false;
    bool eyedropperSampling_ = false;
    bool eyedropperPressed_ = false;
    // A press of the text tool, which taps on its release.
    bool textPressed_ = false;
    // Clips the text edit's field and panels to the block.
    QPointer<QQuickItem> textLayer_;
    QPointer<InkTextEditOverlay> textOverlay_;
    std::unique_ptr<InkCanvasDecorationHost> decoHost_;
    QPointer<DecorationLayerItem> decoLayer_;
    QPointer<QQuickItem> decoOverlay_;
    InkMovingItemsPainter movingItems_;
};
