#include "services/enc_store/note_reads.h"
#include "services/enc_store/repo_io.h"
#include "utils/thread_hand_over.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

struct NoteReadBatcher::Slot {
    Request request;
    Outcome outcome;
    std::coroutine_handle<> waiter;  // touched on the owning thread only
    bool done = false;
};

struct NoteReadBatcher::State {
    Open open = nullptr;
    QThread* thread = nullptr;
    // Slices come back through it; it goes with deleteLater, so a worker
    // that still holds it can post to it.
    std::shared_ptr<QObject> home;
    std::vector<std::shared_ptr<Slot>> pending;
    bool flushPosted = false;
    // Below: the owning thread's and the workers', under the mutex. Slices
    // out, each from its start until it is read, or until the owning thread
    // took its answers when they hold documents; and those waiting. A worker
    // that ends a slice starts the next itself, so reads that keep only a
    // part of each document go on while the owning thread is busy.
    std::mutex mutex;
    int running = 0;
    std::deque<std::vector<std::shared_ptr<Slot>>> queued;
    // The batcher went: a worker that still holds the state starts nothing.
    bool closed = false;
};

namespace tessik::detail_note_reads {

using Slice = std::vector<std::shared_ptr<NoteReadBatcher::Slot>>;

void start(const std::shared_ptr<NoteReadBatcher::State>& state, Slice slice);

// Whether a slice's answers hold whole documents, until the owning thread
// takes them: a read without `keep` answers with its document where its
// view fails.
bool holdsDocuments(const Slice& slice) {
    return std::any_of(slice.begin(), slice.end(),
                       [](const std::shared_ptr<NoteReadBatcher::Slot>& slot) { return !slot->request.keep; });
}

// Takes the waiting slices that may go out now. Under the state's mutex.
std::vector<Slice> takeStartable(NoteReadBatcher::State& s) {
    std::vector<Slice> out;
    if (s.closed) return out;
    while (s.running < NoteReadBatcher::kRunningSlices && !s.queued.empty()) {
        ++s.running;
        out.push_back(std::move(s.queued.front()));
        s.queued.pop_front();
    }
    return out;
}

void startAll(const std::shared_ptr<NoteReadBatcher::State>& state, std::vector<Slice> slices) {
    for (Slice& slice : slices) start(state, std::move(slice));
}

// Sends the reads asked for so far. On the owning thread.
void flush(const std::shared_ptr<NoteReadBatcher::State>& state) {
    NoteReadBatcher::State& s = *state;
    if (s.pending.empty()) return;
    Slice slice = std::exchange(s.pending, {});
    s.pending.reserve(NoteReadBatcher::kSlice);
    std::vector<Slice> startable;
    {
        std::lock_guard lock(s.mutex);
        if (s.closed) return;
        s.queued.push_back(std::move(slice));
        startable = takeStartable(s);
    }
    startAll(state, std::move(startable));
}

}  // namespace tessik::detail_note_reads

NoteReadBatcher::Reading::~Reading() {
    // A reader dropped while it waits is not resumed.
    if (slot_ && !slot_->done) slot_->waiter = {};
}

bool NoteReadBatcher::Reading::await_ready() const noexcept { return slot_->done; }

void NoteReadBatcher::Reading::await_suspend(std::coroutine_handle<> waiter) noexcept { slot_->waiter = waiter; }

NoteReadBatcher::Outcome NoteReadBatcher::Reading::await_resume() { return std::move(slot_->outcome); }

NoteReadBatcher::NoteReadBatcher(Open open) : state_(std::make_shared<State>()) { state_->open = open; }

NoteReadBatcher::~NoteReadBatcher() {
    // Workers may hold the state past this: what waits is dropped here, on
    // the owning thread, and nothing more goes out.
    std::deque<std::vector<std::shared_ptr<Slot>>> queued;
    {
        std::lock_guard lock(state_->mutex);
        state_->closed = true;
        queued.swap(state_->queued);
    }
    state_->pending.clear();
}

bool NoteReadBatcher::servesThisThread() const {
    return QCoreApplication::instance() && (!state_->thread || state_->thread == QThread::currentThread());
}

NoteReadBatcher::Reading NoteReadBatcher::read(Request request) {
    State& s = *state_;
    if (!s.home) {
        s.thread = QThread::currentThread();
        s.home = std::shared_ptr<QObject>(new QObject, [](QObject* o) { o->deleteLater(); });
    }
    auto slot = std::make_shared<Slot>();
    slot->request = std::move(request);
    s.pending.push_back(slot);
    if (static_cast<int>(s.pending.size()) >= kSlice) {
        flush();
    } else if (!s.flushPosted) {
        s.flushPosted = true;
        std::weak_ptr<State> weak = state_;
        QMetaObject::invokeMethod(
            s.home.get(),
            [weak] {
                // A worker may hold the state after the batcher went: the
                // flush goes through the state, which then sends nothing.
                if (std::shared_ptr<State> st = weak.lock()) {
                    st->flushPosted = false;
                    tessik::detail_note_reads::flush(st);
                }
            },
            Qt::QueuedConnection);
    }
    return Reading(std::move(slot));
}

void NoteReadBatcher::flush() { tessik::detail_note_reads::flush(state_); }

namespace tessik::detail_note_reads {

void start(const std::shared_ptr<NoteReadBatcher::State>& state, Slice slice) {
    auto job = [open = state->open, home = state->home, weak = std::weak_ptr<NoteReadBatcher::State>(state),
                slice = std::move(slice)]() mutable {
        const bool documents = holdsDocuments(slice);
        std::vector<const NoteReadBatcher::Request*> requests;
        std::vector<NoteReadBatcher::Outcome*> outcomes;
        requests.reserve(slice.size());
        outcomes.reserve(slice.size());
        for (const std::shared_ptr<NoteReadBatcher::Slot>& slot : slice) {
            requests.push_back(&slot->request);
            outcomes.push_back(&slot->outcome);
        }
        try {
            open(requests, outcomes);
        } catch (...) {
            // Each note's own failure is caught with it; whatever else
            // stopped the job fails the notes it left unread.
            for (NoteReadBatcher::Outcome* out : outcomes) {
                if (!out->document && !out->kept && !out->failure) out->failure = std::current_exception();
            }
        }
        for (const std::shared_ptr<NoteReadBatcher::Slot>& slot : slice) {
            slot->request.place.reset();
            slot->request.keep = nullptr;
            slot->request.see = nullptr;
        }
        // A slice without documents is done with here: the next goes out
        // from this worker, before its answers are posted.
        if (!documents) {
            if (std::shared_ptr<NoteReadBatcher::State> st = weak.lock()) {
                std::vector<Slice> startable;
                {
                    std::lock_guard lock(st->mutex);
                    --st->running;
                    startable = takeStartable(*st);
                }
                startAll(st, std::move(startable));
            }
        }
        // Back through a posted call, which goes through Qt's own lock.
        thread_hand_over::post(home.get(), [weak, documents, slice = std::move(slice)] {
            // The next slice goes out before these readers run, so that
            // the workers read while they do.
            if (std::shared_ptr<NoteReadBatcher::State> st = weak.lock(); st && documents) {
                std::vector<Slice> startable;
                {
                    std::lock_guard lock(st->mutex);
                    --st->running;
                    startable = takeStartable(*st);
                }
                startAll(st, std::move(startable));
            }
            for (const std::shared_ptr<NoteReadBatcher::Slot>& slot : slice) {
                slot->done = true;
                if (std::coroutine_handle<> waiter = std::exchange(slot->waiter, {})) waiter.resume();
            }
        });
    };
    enc_io::pool()->start(thread_hand_over::job(std::move(job)));
}

}  // namespace tessik::detail_note_reads
