#pragma once
// The map every list of the derived index is kept in. It keeps insertion
// order (the saved file and several queries depend on it) and must stay
// cheap to change one note at a time in a vault of many thousand notes, so
// lookups are hashed and a removed key leaves a tombstone that is swept once
// they pile up.
#include "core/derived/ordered_hash_table.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace derived {

// A copy shares its slots with the original until either changes: a save
// reads a copy of the live index while the UI thread changes the original.
template <class V>
class OrderedHash : private detail::OrderedHashTable<V> {
    using Table = detail::OrderedHashTable<V>;
    using typename Table::Bucket;
    using typename Table::Slot;
    using Table::slots_;
    using Table::buckets_;
    using Table::count_;
    using Table::dead_;
    using Table::allSlots;
    using Table::own;
    using Table::buckets;
    using Table::ownBuckets;
    using Table::hashOf;
    using Table::bucketOf;
    using Table::slotIndex;
    using Table::slotOf;
    using Table::sweep;
    using Table::allMarks;
    using Table::remark;
    using Table::kMarked;

public:
    using Table::size;
    using Table::isEmpty;
    bool contains(const QString& key) const { return slotIndex(key) >= 0; }

    const V* find(const QString& key) const {
        const qsizetype at = slotIndex(key);
        return at < 0 ? nullptr : &allSlots()[static_cast<size_t>(at)].value;
    }
    V* find(const QString& key)
        requires(!kMarked)
    {
        const qsizetype at = slotIndex(key);
        return at < 0 ? nullptr : &own()[static_cast<size_t>(at)].value;
    }
    // A marked map's value, changed in place through a handle that marks
    // its slot again when it goes (at the end of the statement that took it).
    class Changing {
    public:
        Changing(OrderedHash* map, qsizetype at) : map_(map), at_(at) {}
        Changing(const Changing&) = delete;
        Changing& operator=(const Changing&) = delete;
        ~Changing() {
            if (at_ >= 0) map_->remark(size_t(at_));
        }
        explicit operator bool() const { return at_ >= 0; }
        V* operator->() const { return &map_->own()[size_t(at_)].value; }
        V& operator*() const { return *operator->(); }

    private:
        OrderedHash* map_;
        qsizetype at_;
    };
    Changing find(const QString& key)
        requires kMarked
    {
        return Changing(this, slotIndex(key));
    }

    // Replaces the value in place, or appends a new key at the end.
    // A new key's slot is made from the value itself: a search entry is a
    // few hundred bytes, which were written as a default value, then moved
    // twice.
    template <class T>
    V& insert(const QString& key, T&& value) {
        return insert(key, keyHash(key), std::forward<T>(value));
    }

    // The same, `hash` being keyHash(key); a key given as an rvalue is
    // moved into a new slot (each copy of a shared text changes its count).
    template <class K, class T>
        requires std::is_same_v<std::remove_cvref_t<K>, QString>
    V& insert(K&& key, uint32_t hash, T&& value) {
        bool made = false;
        const size_t at = slotOf(std::forward<K>(key), hash, made, [&]() -> T&& { return std::forward<T>(value); });
        V& v = (*slots_)[at].value;
        if (!made) {
            v = std::forward<T>(value);
            remark(at);
        }
        return v;
    }

    // The value under `key`, default-constructed at the end when absent.
    V& operator[](const QString& key)
        requires(!kMarked)
    {
        return valueOf(key, keyHash(key));
    }
    // The same, `hash` being keyHash(key).
    V& valueOf(const QString& key, uint32_t hash)
        requires(!kMarked)
    {
        qsizetype place = 0;
        return valueAndPlace(key, hash, place);
    }
    // The same, `hash` being keyHash(key), and the key's place: its slot,
    // which stays its own until a removal sweeps the slots (slotCount()
    // then drops).
    template <class K>
        requires(std::is_same_v<std::remove_cvref_t<K>, QString> && !kMarked)
    V& valueAndPlace(K&& key, uint32_t hash, qsizetype& place) {
        bool made = false;
        place = qsizetype(slotOf(std::forward<K>(key), hash, made, [] { return V(); }));
        return (*slots_)[size_t(place)].value;
    }

    // Fetches into the cache what a lookup of a key of this hash reads
    // first: its bucket, then (`slot`, a little later) the slot of the
    // first key of that hash. A map filled at once is larger than a core's
    // cache, and nearly every lookup waited on memory.
    void prefetch(uint32_t hash, bool slot = false) const {
        if (!buckets_) return;
        const std::vector<Bucket>& table = *buckets_;
        const size_t mask = table.size() - 1;
        size_t b = hash & mask;
        if (!slot) {
            __builtin_prefetch(&table[b], 0, 1);
            return;
        }
        for (; table[b].at != 0; b = (b + 1) & mask) {
            if (table[b].hash == hash) {
                __builtin_prefetch(&allSlots()[table[b].at - 1], 1, 1);
                return;
            }
        }
    }

    // The live value and key of slot i, or none (removed, or past the end).
    V* mutableValueAt(qsizetype i)
        requires(!kMarked)
    {
        if (i < 0 || size_t(i) >= allSlots().size() || !allSlots()[size_t(i)].live) return nullptr;
        return &own()[size_t(i)].value;
    }
    const QString* keyAt(qsizetype i) const {
        const std::vector<Slot>& all = allSlots();
        if (i < 0 || size_t(i) >= all.size() || !all[size_t(i)].live) return nullptr;
        return &all[size_t(i)].key;
    }

    // Room for `n` keys in all, for a map about to be filled at once; with a
    // spare, into the blocks a map let go (OrderedHashTable::reserve).
    using Table::reserve;
    using Spare = typename Table::Spare;
    using Table::holdsSlotsAlone;
    using Table::fitToLoad;
    using Table::slotRoom;
    using Table::bucketRoom;
    using Table::drop;
    using Table::clearInto;
    using Table::clear;

    bool remove(const QString& key) {
        if (isEmpty() || !buckets_) return false;
        const uint32_t h = hashOf(key);
        size_t b = bucketOf(key, h);
        if (buckets()[b].at == 0) return false;
        const size_t at = size_t(buckets()[b].at - 1);
        Slot& s = own()[at];
        s.live = false;
        s.value = V();
        s.key = QString();
        remark(at);
        // Later keys of the run move back over the gap, so that a probe
        // still stops at the first empty bucket.
        std::vector<Bucket>& table = ownBuckets();
        const size_t mask = table.size() - 1;
        for (size_t next = (b + 1) & mask; table[next].at != 0; next = (next + 1) & mask) {
            const size_t home = table[next].hash & mask;
            const bool between = b <= next ? (b < home && home <= next) : (b < home || home <= next);
            if (between) continue;
            table[b] = table[next];
            b = next;
        }
        table[b] = Bucket();
        --count_;
        ++dead_;
        if (dead_ > 64 && dead_ > size()) sweep();
        return true;
    }

    // A number that orders keys as the map does (valid until the next removal).
    qsizetype position(const QString& key) const { return slotIndex(key); }

    template <class F>
    void forEach(F&& f) const {
        for (const Slot& s : allSlots()) {
            if (s.live) f(s.key, s.value);
        }
    }
    // f(key, value) of the live values whose marks pass `test`, which reads
    // the marks side by side and a slot only for a mark it lets through.
    template <class Test, class F>
        requires kMarked
    void forEachMarked(Test&& test, F&& f) const {
        const std::vector<Slot>& all = allSlots();
        const auto& marks = allMarks();
        Q_ASSERT(marks.size() == all.size());
        for (size_t i = 0; i < marks.size(); ++i) {
            if (test(marks[i]) && all[i].live) f(all[i].key, all[i].value);
        }
    }
    template <class F>
        requires(!kMarked)
    void forEachMutable(F&& f) {
        for (Slot& s : own()) {
            if (s.live) f(s.key, s.value);
        }
    }

    // Slots hold the keys in map order, removed ones included until swept:
    // forEachIn() walks the live ones of a range, so that threads can share
    // one walk of the map.
    qsizetype slotCount() const { return qsizetype(allSlots().size()); }
    template <class F>
    void forEachIn(qsizetype first, qsizetype last, F&& f) const {
        const std::vector<Slot>& all = allSlots();
        for (qsizetype i = first; i < last; ++i) {
            const Slot& s = all[size_t(i)];
            if (s.live) f(s.key, s.value);
        }
    }
    // The same, f(slot, key, value).
    template <class F>
    void forEachSlotIn(qsizetype first, qsizetype last, F&& f) const {
        const std::vector<Slot>& all = allSlots();
        for (qsizetype i = first; i < last; ++i) {
            const Slot& s = all[size_t(i)];
            if (s.live) f(i, s.key, s.value);
        }
    }

    // The live value of slot i, or none (removed, or past the end).
    const V* valueAt(qsizetype i) const {
        const std::vector<Slot>& all = allSlots();
        if (i < 0 || size_t(i) >= all.size() || !all[size_t(i)].live) return nullptr;
        return &all[size_t(i)].value;
    }

    QStringList keys() const {
        QStringList out;
        out.reserve(size());
        forEach([&](const QString& k, const V&) { out << k; });
        return out;
    }
};

}  // namespace derived
