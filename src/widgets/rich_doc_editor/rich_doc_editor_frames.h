#pragma once
// Work the rich editor holds for later: steps for after the next frame (the
// view runs them after each frame; tests run them as a frame step), the
// reactions to changes that wait for it, and queued or delayed tasks on the
// editor's timer source, which a teardown drops unrun.
#include "utils/timer_source.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class EditorFrames {
public:
    // `frameWanted` asks the view for a frame: post-frame work waits for one.
    EditorFrames(TimerSource& timers, std::function<void()> frameWanted);

    void addPostFrameCallback(std::function<void()> fn);
    void runPostFrameCallbacks();
    bool hasPendingFrameCallbacks() const { return !postFrame_.empty(); }
    // A reaction to a change, run with the next frame or before the next key.
    void queueChangeReaction(std::function<void()> reaction);
    // The reactions to changes still waiting for their frame, run now: the
    // view calls it before it hands on the next key or input-method event,
    // so that a fast typist's next key finds the document a slow one would.
    void runDueChangeReactions();
    // Runs `fn` from the event loop after `delay` (0: as a queued task).
    void post(std::function<void()> fn, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    // Queued tasks go unrun.
    void cancelTasks() { tasks_.clear(); }
    // Everything held goes unrun.
    void clear();

private:
    TimerSource& timers_;
    std::function<void()> frameWanted_;
    std::vector<std::function<void()>> postFrame_;
    std::vector<std::function<void()>> changeReactions_;
    quint64 taskSeq_ = 0;
    std::map<quint64, std::unique_ptr<TimerSource::Handle>> tasks_;
};
