#pragma once
// The editor's caret: a 2 px bar in an item of its own over the surface,
// whose opacity breathes (ease in and out, 900 ms down to nothing and 900 ms
// back) while there is a selection, hidden without one and solid when the
// desktop asks for reduced motion. Every selection change starts the breath
// again at full opacity. A breath repaints the bar's item only, never the
// painted document under it. At the last full opacity no later than nine
// seconds after the last input or pointer event in the window, the caret
// stands solid and nothing is drawn until the user acts again: desktop carets
// stop blinking too, and an idle window must draw no frames.
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/common/text_cursor_rest.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQuick/QQuickItem>

#include <chrono>
#include <memory>
#include <optional>

class QQuickWindow;

// The bar itself: width 2, square corners, its colour's alpha multiplied by
// the opacity. Only its own scene graph node changes on a breath.
class CaretBox : public QQuickItem {
    Q_OBJECT
public:
    explicit CaretBox(QQuickItem* parent);
    void setColor(const QColor& color);
    void setBarOpacity(double opacity);
    // What the node is filled with.
    QColor drawnColor() const;
    // Scene graph updates of this item (each breath frame makes one).
    int nodeUpdates() const { return nodeUpdates_; }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QColor color_ = Qt::black;
    double opacity_ = 1.0;
    int nodeUpdates_ = 0;
};

// The layer over the document: finds the caret's rectangle from the
// surface's layout and places the bar there; ignores the pointer.
class BreathingCaretDocumentOverlay : public QQuickItem {
    Q_OBJECT
public:
    // How long after the last input the breath may go on at most.
    static constexpr std::chrono::milliseconds kBreathesFor = caret_rest::kMovesFor;

    BreathingCaretDocumentOverlay(docedit::DocumentEditorItem* surface, QColor color,
                                  std::chrono::milliseconds period);
    // The source of the ticks and of the time they read (tests drive both).
    void setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock);
    // A colour with alpha 0 keeps the caret in place but invisible.
    void setColor(const QColor& color);
    // Opacity at a time into the breath: 1 at 0 ms, 0 at one period, 1 at two.
    static double opacityAt(qint64 elapsedMs, qint64 periodMs = 900);
    // What the bar is drawn with now: 0 hidden, 1 solid or resting.
    double opacity() const;
    // Whether the next tick is armed (the caret is shown, the user active and
    // motion allowed).
    bool breathing() const { return tick_ != nullptr; }
    // The bar's rectangle in the layer (the surface's item coordinates), or
    // none without a selection or a laid-out caret place.
    std::optional<QRectF> caretRect();
    CaretBox* box() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool caretShown() const;
    // The user did something: breathe again, from full opacity when the
    // caret moved or had come to rest.
    void wake(bool restart);
    void arm();
    // When the breath comes to rest, given the last input.
    qint64 restsAtMs() const;
    void onTick();
    void watchWindow(QQuickWindow* window);
    // Moves the bar to the caret and gives it the current opacity.
    void relayout();
    void applyOpacity();

    QPointer<docedit::DocumentEditorItem> surface_;
    QPointer<QQuickWindow> window_;
    CaretBox* box_ = nullptr;
    qint64 periodMs_ = 900;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::shared_ptr<const Clock> clock_ = Clock::system();
    qint64 breathStartMs_ = 0;
    qint64 lastActivityMs_ = 0;
    bool reduced_ = false;
    bool relayingOut_ = false;
    std::unique_ptr<TimerSource::Handle> tick_;
};

// Makes the caret layer over a surface in place of the surface's own caret.
struct BreathingCaretOverlayBuilder {
    QColor color = Qt::black;
    std::chrono::milliseconds period{900};

    BreathingCaretDocumentOverlay* build(docedit::DocumentEditorItem* surface) const;
};
