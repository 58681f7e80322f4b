#pragma once
// Where the process-wide instance of a service or platform interface lives
// when tests (or start-up) may replace it. There is one slot per type, so the
// files that use it keep no file-local globals of their own: such globals
// clash when the files of a folder are compiled as one unit.
//
// `Holder` says who owns what the slot holds:
//   std::unique_ptr<T>  the slot owns it (platform interfaces: a default made
//                       on first use, replaced by an in-memory double);
//   T*                  borrowed (a test's stand-in for a service whose
//                       default is a static; the stand-in clears itself);
//   std::shared_ptr<T>  shared with whoever asked for it.
#include <QtCore/QMutex>

#include <memory>
#include <utility>

template <typename T, typename Holder = std::unique_ptr<T>>
class InstanceSlot {
public:
    InstanceSlot() = delete;

    // What the slot holds; the first call on an empty slot stores
    // `makeDefault()`. `makeDefault` must not reach this slot again.
    template <typename MakeDefault>
    static T& getOr(MakeDefault&& makeDefault) {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.held) s.held = std::forward<MakeDefault>(makeDefault)();
        return *s.held;
    }

    // A copy of what the slot holds (empty when nothing); for borrowed and
    // shared holders.
    static Holder current() {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        return s.held;
    }

    // Stores `next` and hands back what was held, which the caller destroys
    // (outside the lock) or restores later.
    static Holder exchange(Holder next) {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        return std::exchange(s.held, std::move(next));
    }

    // Empties the slot if it holds `instance`: a borrowed instance that is
    // being destroyed must not stay reachable.
    static void releaseIf(const T* instance) {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        if (s.held && &*s.held == instance) s.held = Holder{};
    }

private:
    struct State {
        QMutex mutex;
        Holder held{};
    };
    static State& state() {
        static State s;
        return s;
    }
};

// A borrowed stand-in for a service whose default instance is a static.
template <typename T>
using InstanceOverride = InstanceSlot<T, T*>;
