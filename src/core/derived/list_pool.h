#pragma once
// A pool of emptied entry lists that the workers filling an index take
// again.
#include <QtCore/QList>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <vector>

namespace derived {

// Entry lists the fill of an index emptied, kept to be filled again by the
// workers reading the next notes: each was made on a worker and freed on a
// lane, so neither thread's cache of freed blocks ever served one, and both
// took the allocator's lock for every note.
template <class E>
class ListPool {
public:
    static ListPool& instance() {
        static ListPool* const pool = new ListPool;  // used by workers until the end
        return *pool;
    }

    // An empty list with room for at least `n` entries.
    QList<E> take(qsizetype n) {
        // A thread takes a few at once: one lock for many notes.
        thread_local std::vector<QList<E>> taken;
        if (taken.empty()) {
            const std::lock_guard lock(mutex_);
            const size_t k = std::min(held_.size(), kTakenAtOnce);
            std::move(held_.end() - qsizetype(k), held_.end(), std::back_inserter(taken));
            held_.resize(held_.size() - k);
        }
        QList<E> out;
        if (!taken.empty()) {
            out = std::move(taken.back());
            taken.pop_back();
        }
        out.reserve(n);
        return out;
    }

    // Lets go of every list held.
    void drop() {
        std::vector<QList<E>> lists;
        const std::lock_guard lock(mutex_);
        lists.swap(held_);
    }

    // Keeps the empty ones of `lists` (up to a bound) and lets the rest go.
    void giveBack(std::vector<QList<E>>& lists) {
        {
            const std::lock_guard lock(mutex_);
            for (QList<E>& l : lists) {
                if (held_.size() >= kHeldAtMost) break;
                if (l.isEmpty() && l.isDetached() && l.capacity() > 0) held_.push_back(std::move(l));
            }
        }
        lists.clear();
    }

private:
    // A few batches' worth, a few hundred kilobytes at most.
    static constexpr size_t kHeldAtMost = 1024;
    static constexpr size_t kTakenAtOnce = 64;
    std::mutex mutex_;
    std::vector<QList<E>> held_;
};

}  // namespace derived
