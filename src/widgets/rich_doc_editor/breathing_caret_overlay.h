#pragma once
// The editor's caret, drawn as an overlay whose opacity breathes (ease in and
// out, 900 ms each way) while there is a selection; hidden without one. The
// surface's own caret is switched off while this one draws. Every selection
// change starts the breath again at full opacity. Ten seconds after the last
// input or pointer event in the window the caret stands solid and nothing is
// repainted until the user acts again: a breathing caret would keep an idle
// window drawing frames.
#include "utils/clock.h"
#include "utils/timer_source.h"
#include "widgets/rich_doc_editor/framework/document_editor_item.h"

#include <QtCore/QPointer>

#include <chrono>
#include <memory>

class QQuickWindow;

class BreathingCaretOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kTick{33};
    static constexpr std::chrono::milliseconds kBreathesFor{10000};

    explicit BreathingCaretOverlay(docedit::DocumentEditorItem* surface);
    // The source of the ticks and of the time they read (tests drive both).
    void setTimerSource(std::shared_ptr<TimerSource> timers, std::shared_ptr<const Clock> clock);
    // A colour with alpha 0 keeps the caret in place but invisible.
    void setColor(const QColor& color);
    // Opacity at a time into the cycle: 1 at 0 ms, lowest at 900, 1 at 1,800.
    static double opacityAt(qint64 elapsedMs);
    // What the caret is drawn with now: the breath's value, 1 once it rests.
    double opacity() const;
    // Whether the next tick is armed (the caret is shown and the user active).
    bool breathing() const { return tick_ != nullptr; }
    docedit::DocumentEditorItem::OverlayPainter painter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool caretShown() const;
    // The user did something: breathe again, from full opacity when the
    // caret moved or had come to rest.
    void wake(bool restart);
    void arm();
    void onTick();
    void watchWindow(QQuickWindow* window);

    QPointer<docedit::DocumentEditorItem> surface_;
    QPointer<QQuickWindow> window_;
    QColor color_ = Qt::black;
    std::shared_ptr<TimerSource> timers_ = TimerSource::system();
    std::shared_ptr<const Clock> clock_ = Clock::system();
    qint64 breathStartMs_ = 0;
    qint64 lastActivityMs_ = 0;
    std::unique_ptr<TimerSource::Handle> tick_;
};
