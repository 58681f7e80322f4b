#include "services/enc_store/note_reads.h"

#include "services/enc_store/repo_io.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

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
};

NoteReadBatcher::Reading::~Reading() {
    // A reader dropped while it waits is not resumed.
    if (slot_ && !slot_->done) slot_->waiter = {};
}

bool NoteReadBatcher::Reading::await_ready() const noexcept { return slot_->done; }

void NoteReadBatcher::Reading::await_suspend(std::coroutine_handle<> waiter) noexcept { slot_->waiter = waiter; }

NoteReadBatcher::Outcome NoteReadBatcher::Reading::await_resume() { return std::move(slot_->outcome); }

NoteReadBatcher::NoteReadBatcher(Open open) : state_(std::make_shared<State>()) { state_->open = open; }

NoteReadBatcher::~NoteReadBatcher() = default;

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
            [this, weak] {
                // The batcher lives as long as its state.
                if (std::shared_ptr<State> st = weak.lock()) {
                    st->flushPosted = false;
                    flush();
                }
            },
            Qt::QueuedConnection);
    }
    return Reading(std::move(slot));
}

void NoteReadBatcher::flush() {
    State& s = *state_;
    if (s.pending.empty()) return;
    auto job = [open = s.open, home = s.home, slice = std::exchange(s.pending, {})]() mutable {
        for (const std::shared_ptr<Slot>& slot : slice) {
            try {
                open(slot->request, slot->outcome);
            } catch (...) {
                slot->outcome.failure = std::current_exception();
            }
            slot->request.mk.wipe();
        }
        QObject* target = home.get();
        QMetaObject::invokeMethod(
            target,
            [slice = std::move(slice)] {
                for (const std::shared_ptr<Slot>& slot : slice) {
                    slot->done = true;
                    if (std::coroutine_handle<> waiter = std::exchange(slot->waiter, {})) waiter.resume();
                }
            },
            Qt::QueuedConnection);
    };
    s.pending.reserve(kSlice);
    enc_io::pool()->start(std::move(job));
}
