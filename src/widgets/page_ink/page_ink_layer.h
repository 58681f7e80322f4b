#pragma once
// Handwriting over a note's page: a transparent item stacked over the
// editor. It paints the page's strokes where their blocks put them now and,
// in pen mode, turns the mouse, tablet and touch into strokes; the tool strip
// (PageInkToolStrip.qml) drives it through the invokables below. The state
// it keeps lives in PageInkLayerState.
#include "core/ink/ink_multi_finger_gesture.h"
#include "core/ink/ink_stroke_collector.h"
#include "utils/timer_source.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/ink_canvas/ink_every_move.h"
#include "widgets/page_ink/page_ink_layer_state.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickPaintedItem>

#include <memory>
#include <optional>

class QTabletEvent;
class WysController;

class PageInkLayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The pane's pen part: pen mode, the note, its editor and the reports.
    Q_PROPERTY(QObject* pen READ penObject WRITE setPenObject NOTIFY penChanged)
    // Where the editor's content begins inside the layer: its text surface's
    // corner; the value set (a fixed page's margins) until there is one.
    Q_PROPERTY(QPointF contentOrigin READ contentOrigin WRITE setContentOrigin NOTIFY contentOriginChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY changed)
    Q_PROPERTY(bool penMode READ penMode NOTIFY changed)
    Q_PROPERTY(bool inputOn READ inputOn NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY changed)
    Q_PROPERTY(QString tool READ toolName NOTIFY changed)
    Q_PROPERTY(QColor inkColor READ inkColor NOTIFY changed)
    Q_PROPERTY(QColor paperColor READ paperColor NOTIFY changed)
    Q_PROPERTY(QColor activeColor READ activeColor NOTIFY changed)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY changed)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY changed)
    Q_PROPERTY(bool confirmingClear READ confirmingClear NOTIFY changed)
    Q_PROPERTY(bool vertical READ vertical NOTIFY changed)
    // The strip's distance from the layer's right edge and its top.
    Q_PROPERTY(QPointF stripRightTop READ stripRightTop NOTIFY changed)
    Q_PROPERTY(bool chinese READ chinese NOTIFY changed)

public:
    explicit PageInkLayer(QQuickItem* parent = nullptr);
    ~PageInkLayer() override;

    // Tests give the store and the clock of the 250 ms re-arm.
    void setStore(InkStrokeStore* store);
    void setTimerSource(std::shared_ptr<TimerSource> timers) {
        timers_ = std::move(timers);
        timersGiven_ = true;
    }

    EditorPanePen* pen() const { return pen_; }
    void setPen(EditorPanePen* pen);
    QObject* penObject() const;
    void setPenObject(QObject* pen);
    QPointF contentOrigin() const;
    void setContentOrigin(QPointF origin);
    double topInset() const { return topInset_; }
    void setTopInset(double inset);

    PageInkLayerState& state() { return *state_; }
    bool penMode() const;
    bool inputOn() const;
    bool locked() const { return state_->phase() == PageInkLayerState::LoadPhase::locked; }
    QString phaseName() const;
    int strokeCount() const { return int(state_->strokes().size()); }
    QString toolName() const;
    QColor inkColor() const;
    QColor paperColor() const;
    QColor activeColor() const;
    bool canUndo() const { return state_->canUndoInk(); }
    bool canRedo() const { return state_->canRedoInk(); }
    bool confirmingClear() const { return state_->confirmingClear(); }
    bool vertical() const { return state_->toolbarVertical(); }
    QPointF stripRightTop() const;
    bool chinese() const;

    // ---- The tool strip ---------------------------------------------------------
    Q_INVOKABLE void selectTool(const QString& name);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void askClear();
    Q_INVOKABLE void cancelClear();
    Q_INVOKABLE void confirmClear();
    Q_INVOKABLE void done();
    Q_INVOKABLE void stripMeasured(double width, double height);
    Q_INVOKABLE void dragStrip(double dx, double dy);
    Q_INVOKABLE void endStripDrag();
    Q_INVOKABLE void resetStrip();
    Q_INVOKABLE void toggleOrientation();
    // At the button's bottom-left corner, in scene coordinates.
    Q_INVOKABLE void openColorPopover(QQuickItem* button);
    Q_INVOKABLE void openWidthPopover(QQuickItem* button);
    // A text of the strip in the shown language.
    Q_INVOKABLE QString text(const QString& key) const;

    // The layer's strokes where they show, and its state, for journeys.
    Q_INVOKABLE QVariantList itemMapParts() const;

    void paint(QPainter* painter) override;
    // Whether the layer, and the item of the stroke being written, keep a
    // picture of themselves: each is the size of the page, held for nothing
    // on a page without handwriting.
    bool holdsPicture() const;
    bool liveHoldsPicture() const;

Q_SIGNALS:
    void penChanged();
    void contentOriginChanged();
    void changed();

protected:
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* e) override;
    void touchUngrabEvent() override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void makeState();
    WysController* controller() const;
    double scrollOffset() const;
    void connectPane();
    void noteShown();
    void metaChanged();
    void storedNoteReplaced();
    void editorChanged();
    void penModeChanged();
    void stateChanged();
    void refreshInput();
    void grabPenFocus();
    void startResettle();
    void resettleStep();
    bool tabletEvent(QTabletEvent* e);
    void stylusNear();
    InkStrokeCollector::Config collectorConfig();
    void strokeUpdated(const InkStroke& stroke);
    void strokeCompleted(const InkStroke& stroke);
    void wheelScroll(double dy);
    void repaintAll();
    void watchWindow(QQuickWindow* w);

    QPointer<EditorPanePen> pen_;
    QList<QMetaObject::Connection> paneConnections_;
    QMetaObject::Connection viewportConnection_;
    QPointer<QObject> viewportNotifier_;
    QPointer<QQuickWindow> watched_;
    QMetaObject::Connection frameConnection_;
    QPointF contentOrigin_;
    double topInset_ = 0;
    InkStrokeStore* store_ = nullptr;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::unique_ptr<PageInkLayerState> state_;
    InkStrokeCollectorController collectorController_;
    std::unique_ptr<InkStrokeCollector> collector_;
    // Held while the layer takes input.
    InkEveryMoveHold everyMove_;
    std::unique_ptr<InkMultiFingerGestureDetector> multiFinger_;
    std::optional<QPointF> lastPanFocal_;
    std::shared_ptr<std::optional<InkStroke>> liveStroke_ = std::make_shared<std::optional<InkStroke>>();
    // Paints the live stroke above the others; a child of this item.
    QQuickPaintedItem* live_ = nullptr;
    bool stylusArmed_ = true;
    std::unique_ptr<TimerSource::Handle> rearmTimer_;
    bool tabletDown_ = false;
    bool tabletSeen_ = false;
    int resettleFramesLeft_ = 0;
    bool started_ = false;
    bool timersGiven_ = false;
    bool wasPenMode_ = false;
    int popoversOpen_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
