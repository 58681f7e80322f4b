#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"

EditorFrames::EditorFrames(TimerSource& timers, std::function<void()> frameWanted)
    : timers_(timers), frameWanted_(std::move(frameWanted)) {}

void EditorFrames::addPostFrameCallback(std::function<void()> fn) {
    postFrame_.push_back(std::move(fn));
    frameWanted_();
}

void EditorFrames::runPostFrameCallbacks() {
    // Callbacks added while these run wait for the next frame.
    std::vector<std::function<void()>> due;
    due.swap(postFrame_);
    for (auto& fn : due) fn();
}

void EditorFrames::queueChangeReaction(std::function<void()> reaction) {
    if (changeReactions_.empty()) addPostFrameCallback([this] { runDueChangeReactions(); });
    changeReactions_.push_back(std::move(reaction));
}

void EditorFrames::runDueChangeReactions() {
    // Reactions queued while these run wait for the next frame or key.
    std::vector<std::function<void()>> due;
    due.swap(changeReactions_);
    for (auto& fn : due) fn();
}

void EditorFrames::post(std::function<void()> fn, std::chrono::milliseconds delay) {
    const quint64 id = ++taskSeq_;
    tasks_[id] = timers_.startSingleShot(delay, [this, id, fn = std::move(fn)] {
        auto handle = std::move(tasks_[id]);
        tasks_.erase(id);
        fn();
    });
}

void EditorFrames::clear() {
    tasks_.clear();
    postFrame_.clear();
    changeReactions_.clear();
}
