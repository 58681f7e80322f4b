#pragma once
// The storage under OrderedHash: the slots in the order keys came, a table of
// buckets over them, both shared with copies until one changes, and the
// spare that hands a map's blocks to the next one filled at once.
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <algorithm>
#include <atomic>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace derived {

// The hash an OrderedHash files a key under, for a caller that makes it
// ahead of the lookup.
inline uint32_t keyHash(QStringView key) {
    const size_t h = qHash(key, QHashSeed::globalSeed());
    return uint32_t(h ^ (uint64_t(h) >> 32));
}

namespace detail {

// A value that gives a small mark of itself (V::Mark, v.mark()) has the
// marks of all slots kept side by side, in slot order: a walk that turns
// most values away by their marks alone reads those instead of every slot.
template <class V>
concept Marked = requires(const V& v) {
    typename V::Mark;
    { v.mark() } -> std::same_as<typename V::Mark>;
};
template <class V>
struct MarkOf {
    struct type {};
};
template <Marked V>
struct MarkOf<V> {
    using type = typename V::Mark;
};

template <class V>
class OrderedHashTable {
public:
    static constexpr bool kMarked = Marked<V>;
    using Mark = typename MarkOf<V>::type;

    OrderedHashTable() = default;
    OrderedHashTable(const OrderedHashTable&) = default;
    OrderedHashTable& operator=(const OrderedHashTable&) = default;
    // A map moved from is left empty, as the hash it replaced was.
    OrderedHashTable(OrderedHashTable&& o) noexcept
        : slots_(std::move(o.slots_)),
          marks_(std::move(o.marks_)),
          buckets_(std::move(o.buckets_)),
          count_(std::exchange(o.count_, 0)),
          dead_(std::exchange(o.dead_, 0)) {}
    OrderedHashTable& operator=(OrderedHashTable&& o) noexcept {
        if (this != &o) {
            slots_ = std::move(o.slots_);
            marks_ = std::move(o.marks_);
            buckets_ = std::move(o.buckets_);
            count_ = std::exchange(o.count_, 0);
            dead_ = std::exchange(o.dead_, 0);
        }
        return *this;
    }

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

    // Room for `n` keys in all, for a map about to be filled at once.
    void reserve(qsizetype n) {
        own().reserve(static_cast<size_t>(n));
        if constexpr (kMarked) ownMarks().reserve(static_cast<size_t>(n));
        if (roomFor(n) > buckets().size()) rehash(roomFor(n));
    }

    // The slots' block of a map let go, kept for the next map of about its
    // size: a block of megabytes comes back from the system a page at a
    // time, a fault each, as it is filled.
    class Spare;

    // reserve(n), into the spare's block when that has room for n keys and
    // is no more than twice that size (else it is let go), and into its
    // table of buckets when that is the size n keys take.
    void reserve(qsizetype n, Spare& spare) {
        std::vector<Slot> block;
        std::vector<Bucket> table;
        {
            const std::lock_guard lock(spare.mutex_);
            block.swap(spare.block_);
            table.swap(spare.buckets_);
        }
        const size_t room = block.capacity();
        if (isEmpty() && room >= size_t(n) && room <= 2 * size_t(std::max<qsizetype>(n, 1)) &&
            (!slots_ || slots_.use_count() == 1)) {
            if (!slots_) slots_ = std::make_shared<std::vector<Slot>>();
            slots_->swap(block);
            // Removed slots may have gone with the block swapped out.
            if constexpr (kMarked) ownMarks().clear();
        }
        // Its buckets were emptied when it was left.
        if (isEmpty() && table.size() == roomFor(n) && table.size() > buckets().size()) {
            buckets_ = std::make_shared<std::vector<Bucket>>(std::move(table));
        }
        reserve(n);
    }

    bool holdsSlotsAlone() const { return !slots_ || slots_.use_count() == 1; }

    // Lets go of room reserved and never filled: a rebuild reserves the note
    // maps for every note of the vault, and in most vaults only some notes
    // carry tags or links. Left alone while a copy shares the blocks.
    void fitToLoad() {
        if (slots_ && slots_.use_count() == 1) {
            std::vector<Slot>& held = *slots_;
            if (held.empty()) {
                slots_.reset();
                marks_.reset();
            } else if (held.size() <= held.capacity() / 2) {
                held.shrink_to_fit();
                if constexpr (kMarked) ownMarks().shrink_to_fit();
            }
        }
        if (buckets_ && buckets_.use_count() == 1) {
            if (count_ == 0) {
                buckets_.reset();
            } else if (roomFor(count_) < buckets_->size()) {
                rehash(roomFor(count_));
            }
        }
    }
    // The slots and buckets held, filled or not.
    qsizetype slotRoom() const { return slots_ ? qsizetype(slots_->capacity()) : 0; }
    qsizetype bucketRoom() const { return buckets_ ? qsizetype(buckets_->size()) : 0; }

    // Lets go of what the spare holds; false when it held nothing.
    static bool drop(Spare& spare) {
        std::vector<Slot> block;
        std::vector<Bucket> table;
        const std::lock_guard lock(spare.mutex_);
        block.swap(spare.block_);
        table.swap(spare.buckets_);
        return block.capacity() > 0 || !table.empty();
    }

    // clear(), leaving the slots' block and the table of buckets to `spare`
    // when this map holds them alone. Both are zeroed: what the entries
    // held stays nowhere, and a table of a large map (a few hundred
    // kilobytes) came back from the system a page at a time, a fault each.
    void clearInto(Spare& spare) {
        if (slots_ && slots_.use_count() == 1) {
            std::vector<Slot> block;
            block.swap(*slots_);
            block.clear();
            // An empty map may hold no block at all (data() is null then).
            if (block.capacity() > 0) std::memset(static_cast<void*>(block.data()), 0, block.capacity() * sizeof(Slot));
            const std::lock_guard lock(spare.mutex_);
            if (block.capacity() > spare.block_.capacity()) spare.block_.swap(block);
        }
        if (buckets_ && buckets_.use_count() == 1) {
            std::vector<Bucket> table;
            table.swap(*buckets_);
            std::fill(table.begin(), table.end(), Bucket());
            const std::lock_guard lock(spare.mutex_);
            if (table.size() > spare.buckets_.size()) spare.buckets_.swap(table);
        }
        clear();
    }

    void clear() {
        slots_.reset();
        marks_.reset();
        buckets_.reset();
        count_ = 0;
        dead_ = 0;
    }

protected:
    // The slot of `key`; when absent, one made from `make()` at the end,
    // and `made` set. One lookup: a key the hash did not hold grows it by
    // one.
    // A key given as an rvalue is moved into a new slot, not copied.
    template <class K, class Make>
    size_t slotOf(K&& key, uint32_t h, bool& made, Make&& make) {
        std::vector<Slot>& held = own();
        if (roomFor(count_ + 1) > buckets().size()) rehash(roomFor(count_ + 1));
        const size_t b = bucketOf(key, h);
        made = buckets()[b].at == 0;
        if (made) {
            Bucket& to = ownBuckets()[b];
            to.hash = h;
            to.at = uint32_t(held.size() + 1);
            ++count_;
            held.emplace_back(std::forward<K>(key), make());
            if constexpr (kMarked) ownMarks().push_back(held.back().value.mark());
            return held.size() - 1;
        }
        return size_t(buckets()[b].at - 1);
    }

    // A key's bucket holds its hash beside its slot's place, so a probe
    // past another key compares numbers, not text: many keys (note ids)
    // share their length and most of their characters.
    struct Bucket {
        uint32_t hash = 0;
        uint32_t at = 0;  // the slot's place + 1; 0 for an empty bucket
    };

    static uint32_t hashOf(const QString& key) { return keyHash(key); }
    // Buckets for n keys, at most half of them used.
    static size_t roomFor(qsizetype n) { return std::bit_ceil(std::max<size_t>(16, 2 * size_t(n))); }

    // The key's bucket, or the empty one ending its run. Needs a table.
    size_t bucketOf(const QString& key, uint32_t h) const {
        const std::vector<Bucket>& table = buckets();
        const std::vector<Slot>& all = allSlots();
        const size_t mask = table.size() - 1;
        for (size_t b = h & mask;; b = (b + 1) & mask) {
            const Bucket& at = table[b];
            if (at.at == 0) return b;
            if (at.hash != h) continue;
            // A key that shares the map's text (a note id the resolver gave
            // every link to it) is that key.
            const QString& held = all[at.at - 1].key;
            if ((held.constData() == key.constData() && held.size() == key.size()) || held == key) return b;
        }
    }
    qsizetype slotIndex(const QString& key) const {
        if (isEmpty() || !buckets_) return -1;
        const uint32_t at = buckets()[bucketOf(key, hashOf(key))].at;
        return qsizetype(at) - 1;
    }

    void rehash(size_t room) {
        std::vector<Bucket> table(room);
        const size_t mask = room - 1;
        for (const Bucket& from : buckets()) {
            if (from.at == 0) continue;
            size_t b = from.hash & mask;
            while (table[b].at != 0) b = (b + 1) & mask;
            table[b] = from;
        }
        buckets_ = std::make_shared<std::vector<Bucket>>(std::move(table));
    }

    const std::vector<Bucket>& buckets() const {
        static const std::vector<Bucket> kNone;
        return buckets_ ? *buckets_ : kNone;
    }
    // Shared with copies as the slots are; made this map's own first.
    std::vector<Bucket>& ownBuckets() { return madeOwn(buckets_); }

    // The vector `held` points to, made this map's own first. Only the
    // thread that changes a map copies it, so a count of one cannot grow
    // behind its back.
    template <class T>
    static std::vector<T>& madeOwn(std::shared_ptr<std::vector<T>>& held) {
        if (!held) {
            held = std::make_shared<std::vector<T>>();
        } else if (held.use_count() > 1) {
            held = std::make_shared<std::vector<T>>(*held);
        } else {
            // Ordered after the reads of the copy that was let go last.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *held;
    }

    struct Slot {
        template <class K, class T>
        Slot(K&& k, T&& v) : key(std::forward<K>(k)), value(std::forward<T>(v)) {}
        QString key;
        V value;
        bool live = true;
    };

public:
    class Spare {
    private:
        friend class OrderedHashTable;
        std::mutex mutex_;
        std::vector<Slot> block_;
        std::vector<Bucket> buckets_;
    };

protected:
    // One mark a slot, in slot order, when V is Marked: kept by every change
    // a map makes through its own members (which is why a marked map lends
    // no value to be changed in place).
    const std::vector<Mark>& allMarks() const {
        static const std::vector<Mark> kNone;
        return marks_ ? *marks_ : kNone;
    }
    std::vector<Mark>& ownMarks() { return madeOwn(marks_); }
    // Marks slot i again after its value changed.
    void remark(size_t i) {
        if constexpr (kMarked) ownMarks()[i] = allSlots()[i].value.mark();
    }

    const std::vector<Slot>& allSlots() const {
        static const std::vector<Slot> kNone;
        return slots_ ? *slots_ : kNone;
    }
    // The slots, made this map's own first.
    std::vector<Slot>& own() { return madeOwn(slots_); }

    void sweep() {
        std::vector<Slot>& held = own();
        std::vector<Slot> kept;
        kept.reserve(static_cast<size_t>(size()));
        std::vector<Bucket> table(roomFor(size()));
        const size_t mask = table.size() - 1;
        for (Slot& s : held) {
            if (!s.live) continue;
            const uint32_t h = hashOf(s.key);
            size_t b = h & mask;
            while (table[b].at != 0) b = (b + 1) & mask;
            table[b] = Bucket{h, uint32_t(kept.size() + 1)};
            kept.push_back(std::move(s));
        }
        held = std::move(kept);
        if constexpr (kMarked) {
            std::vector<Mark> marks;
            marks.reserve(held.size());
            for (const Slot& s : held) marks.push_back(s.value.mark());
            marks_ = std::make_shared<std::vector<Mark>>(std::move(marks));
        }
        buckets_ = std::make_shared<std::vector<Bucket>>(std::move(table));
        dead_ = 0;
    }

    std::shared_ptr<std::vector<Slot>> slots_;
    std::shared_ptr<std::vector<Mark>> marks_;
    std::shared_ptr<std::vector<Bucket>> buckets_;
    qsizetype count_ = 0;
    qsizetype dead_ = 0;
};
}  // namespace detail

}  // namespace derived
