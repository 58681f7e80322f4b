#pragma once
// The note graph's state behind its view: the graph, the force simulation
// and its 16 ms runs, pins, edge bundles, the view transform with its
// flights, hover and focus emphasis, and the pointer handling that moves
// them. Driven by an injectable clock and timer source, so tests run its
// frames without sleeping; a frame timer runs only while something moves.
#include "core/layout/force_simulation.h"
#include "ui/graph/graph_data.h"
#include "ui/graph/graph_painter.h"
#include "utils/clock.h"
#include "utils/tap_time.h"
#include "utils/timer_source.h"

#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <QtCore/QSizeF>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

class TagGraph;

// A note's card beside the point where it was asked for, in window
// coordinates: title, author line, creation day, links out and in, and the
// first three tags, with the node's colour as its accent.
struct GraphInfoCard {
    static constexpr double kWidth = 270;
    QString noteId;
    QString title;
    QString authorLine;
    // "yyyy-MM-dd", or empty when the note has no creation time.
    QString date;
    int outCount = 0;
    int inCount = 0;
    QStringList tags;
    std::optional<QColor> accent;
    QPointF topLeft;

    // Right of the point unless that runs past the window's edge, then left
    // of it; kept 16 px inside the top and bottom.
    static QPointF place(const QPointF& point, const QSizeF& window);
};

struct GraphViewInputs {
    QList<GraphNoteInput> notes;
    std::optional<QString> currentNoteId;
    bool hideOrphans = false;
    NodeColorMode colorMode = NodeColorMode::uniform;
    GraphNodeShape nodeShape = GraphNodeShape::dot;
    bool edgeBundling = false;
};

class GraphViewController {
public:
    static constexpr int kFrameMs = 16;
    static constexpr qint64 kRunBudgetMs = 5000;
    static constexpr int kDebounceMs = 500;
    static constexpr qint64 kHoverFadeMs = 200;
    static constexpr qint64 kFlightMs = 350;
    // A tap waits this long for a second one: a double tap opens the note
    // and must not first move the view by focusing it.
    static constexpr int kDoubleTapMs = 300;
    // A press held this long without moving is a long press.
    static constexpr int kLongPressMs = 500;
    // Above this many nodes the ticks of a frame run on a pool thread and
    // the frame draws what the last batch left: a tick of a large graph
    // takes longer than a frame. Smaller graphs tick within the frame.
    static constexpr int kInlineTickNodes = 1000;
    static constexpr double kMinScale = 0.05;
    static constexpr double kMaxScale = 50;

    GraphViewController(std::shared_ptr<const Clock> clock, std::shared_ptr<TimerSource> timers);
    ~GraphViewController();

    // The link index (empty while it is not ready) and the loaded tags (null
    // while none are).
    void setSources(GraphOutgoingLinks links, const TagGraph* tags);
    // New inputs; `notesChanged` when the list itself is another one.
    void setInputs(const GraphViewInputs& inputs, bool notesChanged);
    void setViewportSize(const QSizeF& size);
    // An index event: all but rebuildStarted and rebuildFailed rebuild the
    // graph 500 ms after the last of a burst.
    void indexChanged(bool relevant);

    // Called after every change the view must draw.
    std::function<void()> onChanged;
    std::function<void(const QString& noteId)> onOpenNote;

    std::shared_ptr<GraphData> graphData() const { return data_; }
    double scale() const { return scale_; }
    QPointF offset() const { return offset_; }
    QSizeF viewportSize() const { return viewport_; }
    int viewChangeCount() const { return viewChanges_; }
    bool isAnimating() const { return animating_; }
    // Anything still moves: a layout to place, a run, a fade or a flight.
    bool isMoving() const { return layoutPending_ || animating_ || fading_ || flight_.has_value(); }
    bool hasPinnedNodes() const { return sim_ && !pinnedAt_.isEmpty(); }
    QSet<QString> pinnedNodeIds() const;
    // The simulation; read it only while no batch of ticks runs (ticking()).
    const ForceSimulation* simulation() const { return sim_.get(); }
    // A batch of ticks runs on a pool thread.
    bool ticking() const;
    // Blocks until the running batch, if any, is done: for tests, which then
    // step frames as they would on a fast machine.
    void waitForTicks() const;
    std::shared_ptr<const QHash<QString, QList<QPointF>>> bundles() const { return bundles_; }
    // Ticks of the simulation in one frame.
    static int ticksPerFrame(int nodeCount, bool dragging);

    // The seeds of a layout: groups on a ring, members on small circles,
    // the rest scattered from seed 42.
    static QHash<QString, QPointF> preLayout(const LayoutInput& input, const QSizeF& viewport);

    // ---- Navigation ----
    void centerOnNode(const QString& id);
    void flyToPoint(const QPointF& world);
    void centerOnCurrentNote();
    void resetView();
    void resetPins();

    // ---- Pointer ----
    std::optional<QString> hitTest(const QPointF& screen) const;
    void hover(const QPointF& screen);
    void hoverLeave();
    void tap(const QPointF& screen);
    void doubleTap(const QPointF& screen);
    // A right click: the card of the note under it, at `windowPoint` in a
    // window of `windowSize`; elsewhere only the open card goes.
    void secondaryTap(const QPointF& screen, const QPointF& windowPoint, const QSizeF& windowSize);
    // A press goes down: held still for kLongPressMs it is a long press,
    // which shows the card as a right click does. Moving past the slop or
    // letting go before ends the wait. `inputMs` is the input event's own
    // time, when it has one: how long the press was held is judged by the
    // press's and the release's times, however late a busy view gets to them.
    void pressStarted(const QPointF& screen, const QPointF& windowPoint, const QSizeF& windowSize,
                      std::optional<qint64> inputMs = std::nullopt);
    void pressMoved();
    // Whether the press that ends was a long press (then it is no tap).
    bool pressEnded(std::optional<qint64> inputMs = std::nullopt);
    const std::optional<GraphInfoCard>& infoCard() const { return infoCard_; }
    void dismissInfoCard();
    void wheel(const QPointF& screen, double deltaY);
    void gestureStart(const QPointF& focal);
    // `spread` is the pointers' spread relative to the start (1 for one pointer).
    void gestureUpdate(const QPointF& focal, double spread = 1);
    void gestureEnd();
    std::optional<QString> draggedNodeId() const { return dragged_; }
    std::optional<QString> hoveredNodeId() const { return hovered_; }
    std::optional<QString> focusedNodeId() const { return focused_; }
    double hoverProgress() const { return hoverProgress_; }

    // What the painter draws now.
    GraphPaintInput paintInput() const;

    // Runs one frame at once (the timer's work); tests step with it.
    void frame();

private:
    void rebuildGraph();
    void initializeLayout();
    void startRun();
    void syncPositions();
    void fitToView();
    void recomputeBundling();
    void flyTo(const QPointF& targetOffset, std::optional<double> targetScale);
    void setFocus(const std::optional<QString>& id);
    void fadeTo(double target);
    void applyTap(const QPointF& screen);
    void ensureFrames();
    // Advances the run by one frame's ticks; false when the run is over.
    bool stepRun(qint64 now);
    // Runs the change on the simulation now, or once the running batch of
    // ticks is done, in the order asked.
    void withSimulation(std::function<void(ForceSimulation&)> change);
    void changed();
    void viewChanged();

    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<TimerSource> timers_;
    GraphOutgoingLinks links_;
    const TagGraph* tags_ = nullptr;
    GraphViewInputs in_;

    std::shared_ptr<GraphData> data_;
    std::shared_ptr<ForceSimulation> sim_;
    struct TickBatch;
    std::shared_ptr<TickBatch> batch_;
    std::vector<std::function<void(ForceSimulation&)>> pendingChanges_;
    // The simulation's pinned nodes and where they are held, kept here so
    // the frame reads them while a batch of ticks runs.
    QHash<QString, QPointF> pinnedAt_;
    double scale_ = 1;
    QPointF offset_;
    QSizeF viewport_;
    int viewChanges_ = 0;
    bool animating_ = false;
    bool fitPending_ = true;
    bool layoutPending_ = false;
    qint64 runStart_ = 0;
    std::shared_ptr<const QHash<QString, QList<QPointF>>> bundles_;

    std::optional<QString> hovered_;
    QSet<QString> hoverNeighbours_;
    std::optional<QString> focused_;
    QSet<QString> focusNeighbours_;
    std::optional<QString> dragged_;
    std::optional<GraphInfoCard> infoCard_;
    std::optional<QPointF> lastFocal_;
    double gestureStartScale_ = 1;

    // Hover fade: from `fadeFrom_` at `fadeStart_` towards `fadeTarget_`.
    double hoverProgress_ = 0;
    double fadeFrom_ = 0;
    double fadeTarget_ = 0;
    qint64 fadeStart_ = 0;
    bool fading_ = false;

    struct Flight {
        QPointF fromOffset, toOffset;
        double fromScale = 1, toScale = 1;
        qint64 start = 0;
    };
    std::optional<Flight> flight_;

    std::unique_ptr<TimerSource::Handle> frameTimer_;
    std::unique_ptr<TimerSource::Handle> debounce_;
    std::unique_ptr<TimerSource::Handle> pendingTap_;
    std::unique_ptr<TimerSource::Handle> longPress_;
    bool longPressed_ = false;
    // The press that may turn into a long press; gone once it moves.
    struct HeldPress {
        QPointF screen, windowPoint;
        QSizeF windowSize;
        TapTime at;
    };
    std::optional<HeldPress> held_;
};
