#pragma once
// The containers of the derived index. Every map keeps insertion order (the
// saved file and several queries depend on it) and must stay cheap to change
// one note at a time in a vault of many thousand notes, so lookups are hashed
// and a removed key leaves a tombstone that is swept once they pile up.
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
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

// A copy shares its slots with the original until either changes: a save
// reads a copy of the live index while the UI thread changes the original.
template <class V>
class OrderedHash {
public:
    OrderedHash() = default;
    OrderedHash(const OrderedHash&) = default;
    OrderedHash& operator=(const OrderedHash&) = default;
    // A map moved from is left empty, as the hash it replaced was.
    OrderedHash(OrderedHash&& o) noexcept
        : slots_(std::move(o.slots_)),
          buckets_(std::move(o.buckets_)),
          count_(std::exchange(o.count_, 0)),
          dead_(std::exchange(o.dead_, 0)) {}
    OrderedHash& operator=(OrderedHash&& o) noexcept {
        if (this != &o) {
            slots_ = std::move(o.slots_);
            buckets_ = std::move(o.buckets_);
            count_ = std::exchange(o.count_, 0);
            dead_ = std::exchange(o.dead_, 0);
        }
        return *this;
    }

    qsizetype size() const { return count_; }
    bool isEmpty() const { return count_ == 0; }
    bool contains(const QString& key) const { return slotIndex(key) >= 0; }

    const V* find(const QString& key) const {
        const qsizetype at = slotIndex(key);
        return at < 0 ? nullptr : &allSlots()[static_cast<size_t>(at)].value;
    }
    V* find(const QString& key) {
        const qsizetype at = slotIndex(key);
        return at < 0 ? nullptr : &own()[static_cast<size_t>(at)].value;
    }

    // Replaces the value in place, or appends a new key at the end.
    // A new key's slot is made from the value itself: a search entry is a
    // few hundred bytes, which were written as a default value, then moved
    // twice.
    template <class T>
    V& insert(const QString& key, T&& value) {
        return insert(key, keyHash(key), std::forward<T>(value));
    }

    // The same, `hash` being keyHash(key).
    template <class T>
    V& insert(const QString& key, uint32_t hash, T&& value) {
        bool made = false;
        const size_t at = slotOf(key, hash, made, [&]() -> T&& { return std::forward<T>(value); });
        V& v = (*slots_)[at].value;
        if (!made) v = std::forward<T>(value);
        return v;
    }

    // The value under `key`, default-constructed at the end when absent.
    V& operator[](const QString& key) { return valueOf(key, keyHash(key)); }
    // The same, `hash` being keyHash(key).
    V& valueOf(const QString& key, uint32_t hash) {
        qsizetype place = 0;
        return valueAndPlace(key, hash, place);
    }
    // The same, `hash` being keyHash(key), and the key's place: its slot,
    // which stays its own until a removal sweeps the slots (slotCount()
    // then drops).
    V& valueAndPlace(const QString& key, uint32_t hash, qsizetype& place) {
        bool made = false;
        place = qsizetype(slotOf(key, hash, made, [] { return V(); }));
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
    V* mutableValueAt(qsizetype i) {
        if (i < 0 || size_t(i) >= allSlots().size() || !allSlots()[size_t(i)].live) return nullptr;
        return &own()[size_t(i)].value;
    }
    const QString* keyAt(qsizetype i) const {
        const std::vector<Slot>& all = allSlots();
        if (i < 0 || size_t(i) >= all.size() || !all[size_t(i)].live) return nullptr;
        return &all[size_t(i)].key;
    }

    // Room for `n` keys in all, for a map about to be filled at once.
    void reserve(qsizetype n) {
        own().reserve(static_cast<size_t>(n));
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
        }
        // Its buckets were emptied when it was left.
        if (isEmpty() && table.size() == roomFor(n) && table.size() > buckets().size()) {
            buckets_ = std::make_shared<std::vector<Bucket>>(std::move(table));
        }
        reserve(n);
    }

    bool holdsSlotsAlone() const { return !slots_ || slots_.use_count() == 1; }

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

    bool remove(const QString& key) {
        if (isEmpty() || !buckets_) return false;
        const uint32_t h = hashOf(key);
        size_t b = bucketOf(key, h);
        if (buckets()[b].at == 0) return false;
        Slot& s = own()[size_t(buckets()[b].at - 1)];
        s.live = false;
        s.value = V();
        s.key = QString();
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

    void clear() {
        slots_.reset();
        buckets_.reset();
        count_ = 0;
        dead_ = 0;
    }

    // A number that orders keys as the map does (valid until the next removal).
    qsizetype position(const QString& key) const { return slotIndex(key); }

    template <class F>
    void forEach(F&& f) const {
        for (const Slot& s : allSlots()) {
            if (s.live) f(s.key, s.value);
        }
    }
    template <class F>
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

private:
    // The slot of `key`; when absent, one made from `make()` at the end,
    // and `made` set. One lookup: a key the hash did not hold grows it by
    // one.
    template <class Make>
    size_t slotOf(const QString& key, uint32_t h, bool& made, Make&& make) {
        std::vector<Slot>& held = own();
        if (roomFor(count_ + 1) > buckets().size()) rehash(roomFor(count_ + 1));
        const size_t b = bucketOf(key, h);
        made = buckets()[b].at == 0;
        if (made) {
            Bucket& to = ownBuckets()[b];
            to.hash = h;
            to.at = uint32_t(held.size() + 1);
            ++count_;
            held.emplace_back(key, make());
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
    std::vector<Bucket>& ownBuckets() {
        if (buckets_.use_count() > 1) {
            buckets_ = std::make_shared<std::vector<Bucket>>(*buckets_);
        } else {
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *buckets_;
    }

    struct Slot {
        template <class T>
        Slot(const QString& k, T&& v) : key(k), value(std::forward<T>(v)) {}
        QString key;
        V value;
        bool live = true;
    };

public:
    class Spare {
    private:
        friend class OrderedHash;
        std::mutex mutex_;
        std::vector<Slot> block_;
        std::vector<Bucket> buckets_;
    };

private:
    const std::vector<Slot>& allSlots() const {
        static const std::vector<Slot> kNone;
        return slots_ ? *slots_ : kNone;
    }
    // The slots, made this map's own first. Only the thread that changes a
    // map copies it, so a count of one cannot grow behind its back.
    std::vector<Slot>& own() {
        if (!slots_) {
            slots_ = std::make_shared<std::vector<Slot>>();
        } else if (slots_.use_count() > 1) {
            slots_ = std::make_shared<std::vector<Slot>>(*slots_);
        } else {
            // Ordered after the reads of the copy that was let go last.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *slots_;
    }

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
        buckets_ = std::make_shared<std::vector<Bucket>>(std::move(table));
        dead_ = 0;
    }

    std::shared_ptr<std::vector<Slot>> slots_;
    std::shared_ptr<std::vector<Bucket>> buckets_;
    qsizetype count_ = 0;
    qsizetype dead_ = 0;
};

// Key -> ordered list of entries, each entry carrying the `noteId` it comes
// from. Remembers which keys hold entries of which note, so that replacing one
// note's entries touches only its own keys.
template <class E>
class EntryLists {
public:
    using Entry = E;
    qsizetype keyCount() const { return lists_.size(); }
    qsizetype entryCount() const { return entries_; }
    bool isEmpty() const { return lists_.isEmpty(); }

    const QList<E>* find(const QString& key) const { return lists_.find(key); }
    // Room for `keys` keys and the entries of `notes` notes.
    void reserve(qsizetype keys, qsizetype notes) {
        lists_.reserve(keys);
        keysByNote_.reserve(notes);
    }
    // A note's keys: the places of their slots in the map.
    using NoteKeys = QVarLengthArray<uint32_t, 4>;
    // What a map let go leaves for the next one filled at once: its keys'
    // slots (OrderedHash::Spare) and its lists, emptied with their room.
    struct Spare {
        typename OrderedHash<QList<E>>::Spare keySlots;
        typename OrderedHash<NoteKeys>::Spare noteSlots;
        std::mutex mutex;
        std::vector<QList<E>> lists;
    };
    // reserve(), the keys' slots into the spare's block (OrderedHash::reserve).
    void reserve(qsizetype keys, qsizetype notes, Spare& spare) {
        lists_.reserve(keys, spare.keySlots);
        keysByNote_.reserve(notes, spare.noteSlots);
    }
    // The spare's lists, for appendAllFrom() to make new keys' lists of.
    static std::vector<QList<E>> takeLists(Spare& spare) {
        const std::lock_guard lock(spare.mutex);
        return std::exchange(spare.lists, {});
    }
    static bool drop(Spare& spare) {
        const bool slotsHeld = OrderedHash<QList<E>>::drop(spare.keySlots);
        const bool notesHeld = OrderedHash<NoteKeys>::drop(spare.noteSlots);
        return !takeLists(spare).empty() || slotsHeld || notesHeld;
    }
    // Lets go of every entry, leaving the keys' slots and lists to `spare`
    // when this map holds them alone.
    void clearInto(Spare& spare) {
        if (lists_.holdsSlotsAlone()) {
            std::vector<QList<E>> emptied;
            emptied.reserve(size_t(lists_.size()));
            lists_.forEachMutable([&](const QString&, QList<E>& list) {
                if (list.capacity() == 0 || !list.isDetached()) return;
                list.clear();
                emptied.push_back(std::move(list));
            });
            const std::lock_guard lock(spare.mutex);
            if (emptied.size() > spare.lists.size()) spare.lists.swap(emptied);
        }
        lists_.clearInto(spare.keySlots);
        keysByNote_.clearInto(spare.noteSlots);
        entries_ = 0;
        holdsEmptyLists_ = false;
    }
    // The room a key's list is made with by appendAll(), for a map whose
    // keys mostly get a few entries each: grown from one, most lists were
    // made twice.
    void setFirstRoom(qsizetype entries) { firstRoom_ = entries; }
    QList<E> value(const QString& key) const {
        const QList<E>* l = lists_.find(key);
        return l ? *l : QList<E>();
    }

    // Appends under `key`, creating the key at the end of the map when new.
    void append(const QString& key, E entry) {
        qsizetype place = 0;
        QList<E>& list = lists_.valueAndPlace(key, keyHash(key), place);
        remember(keysByNote_[entry.noteId], place);
        list.append(std::move(entry));
        ++entries_;
    }

    // append() for each entry, under the key `keyOf` gives it.
    template <class KeyOf>
    void appendAll(QList<E> entries, KeyOf&& keyOf) {
        appendAllFrom(entries, keyOf);
    }

    // appendAll(), leaving `entries` empty with its room, to be filled again.
    // A new key's list is one of `made` (takeLists()) while any are left.
    // With `hashes`, hashes[i] is keyHash() of the key of entries[i], and
    // with `noteHash`, *noteHash that of the note id of the first entry.
    template <class KeyOf>
    void appendAllFrom(QList<E>& entries, KeyOf&& keyOf, std::vector<QList<E>>* made = nullptr,
                       const uint32_t* hashes = nullptr, const uint32_t* noteHash = nullptr) {
        // Walked mutably, an empty list would first be detached: a rebuild
        // files one for most notes in the resource map.
        if (entries.isEmpty()) return;
        NoteKeys* keys = nullptr;
        // A view, not a copy: the entry moved into its list keeps the text
        // alive, and a copy would change the count of a text that every
        // lane filing the note shares.
        QStringView keysNote;
        qsizetype left = entries.size();
        for (E& e : entries) {
            // A note's entries come together: its keys are looked up once,
            // and its copies of the note id share one text.
            const bool sameNote = keys && ((keysNote.data() == e.noteId.constData() &&
                                            keysNote.size() == e.noteId.size()) ||
                                           keysNote == e.noteId);
            if (!sameNote) {
                const uint32_t h = !keys && noteHash ? *noteHash : keyHash(e.noteId);
                keys = &keysByNote_.valueOf(e.noteId, h);
                keysNote = e.noteId;
                // Room for a few keys at once: the list of a note's first
                // entries grew one at a time.
                if (keys->isEmpty()) keys->reserve(std::min<qsizetype>(left, 8));
            }
            const qsizetype at = entries.size() - left--;
            const QString& key = keyOf(e);
            qsizetype place = 0;
            QList<E>& list = lists_.valueAndPlace(key, hashes ? hashes[at] : keyHash(key), place);
            remember(*keys, place);
            if (list.capacity() == 0) {
                if (made && !made->empty()) {
                    list = std::move(made->back());
                    made->pop_back();
                } else if (firstRoom_ > 1) {
                    list.reserve(firstRoom_);
                }
            }
            list.append(std::move(e));
            ++entries_;
        }
        entries.clear();
    }

    // A whole list as read from a saved index (which may hold an empty one).
    // A key read twice keeps the entries of both.
    void putList(const QString& key, QList<E> list) {
        if (list.isEmpty()) holdsEmptyLists_ = true;
        qsizetype place = 0;
        QList<E>& held = lists_.valueAndPlace(key, keyHash(key), place);
        for (const E& e : list) remember(keysByNote_[e.noteId], place);
        entries_ += list.size();
        if (held.isEmpty()) {
            held = std::move(list);
        } else {
            held.append(std::move(list));
        }
    }

    // Drops every entry of the note and every key left without entries.
    void removeNote(const QString& noteId) {
        NoteKeys places;
        if (NoteKeys* held = keysByNote_.find(noteId)) {
            places = std::move(*held);
            keysByNote_.remove(noteId);
        }
        // Removed once every list is done with: a removal may sweep the
        // slots and so move the places still to be visited.
        QStringList emptied;
        for (const uint32_t place : places) {
            QList<E>* list = lists_.mutableValueAt(place);
            // A place listed twice finds nothing of the note the second time.
            if (!list || list->isEmpty()) continue;
            const qsizetype before = list->size();
            list->removeIf([&](const E& e) { return e.noteId == noteId; });
            entries_ -= before - list->size();
            if (list->isEmpty()) emptied << *lists_.keyAt(place);
        }
        const qsizetype slotsBefore = lists_.slotCount();
        for (const QString& key : std::as_const(emptied)) lists_.remove(key);
        if (holdsEmptyLists_) {
            QStringList empty;
            lists_.forEach([&](const QString& k, const QList<E>& l) {
                if (l.isEmpty()) empty << k;
            });
            for (const QString& k : empty) lists_.remove(k);
            holdsEmptyLists_ = false;
        }
        if (lists_.slotCount() != slotsBefore) placeNotesAgain();
    }

    // The keys holding entries of the note, in map order, each once.
    QStringList keysOfNote(const QString& noteId) const {
        const NoteKeys* held = keysByNote_.find(noteId);
        if (!held) return {};
        std::vector<uint32_t> places(held->begin(), held->end());
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        QStringList keys;
        keys.reserve(qsizetype(places.size()));
        for (const uint32_t place : places) {
            if (const QString* key = lists_.keyAt(place)) keys << *key;
        }
        return keys;
    }

    template <class F>
    void forEach(F&& f) const {
        lists_.forEach(std::forward<F>(f));
    }
    // OrderedHash::prefetch() of the key's list.
    void prefetch(uint32_t hash, bool slot = false) const { lists_.prefetch(hash, slot); }
    // The same of a note's keys, by keyHash() of the note id.
    void prefetchNote(uint32_t noteHash) const { keysByNote_.prefetch(noteHash); }
    qsizetype slotCount() const { return lists_.slotCount(); }
    const QList<E>* listAt(qsizetype slot) const { return lists_.valueAt(slot); }
    template <class F>
    void forEachSlotIn(qsizetype first, qsizetype last, F&& f) const {
        lists_.forEachSlotIn(first, last, std::forward<F>(f));
    }
    template <class F>
    void forEachIn(qsizetype first, qsizetype last, F&& f) const {
        lists_.forEachIn(first, last, std::forward<F>(f));
    }

private:
    // Most notes hold entries under a few keys, which then need no list of
    // their own beside the note's slot. A place, not the key's text: each
    // copy of a key changed the count of a text that every thread filing it
    // shares.

    // Mostly without repeats: a place already among the last few is not
    // added again. A hash set per note cost more than all its entries.
    static void remember(NoteKeys& keys, qsizetype place) {
        const qsizetype from = std::max<qsizetype>(0, keys.size() - 8);
        for (qsizetype i = keys.size() - 1; i >= from; --i) {
            if (keys[i] == uint32_t(place)) return;
        }
        keys.append(uint32_t(place));
    }

    // Every note's places again, from the lists, once a sweep moved them.
    void placeNotesAgain() {
        keysByNote_.clear();
        lists_.forEachSlotIn(0, lists_.slotCount(), [&](qsizetype place, const QString&, const QList<E>& list) {
            for (const E& e : list) remember(keysByNote_[e.noteId], place);
        });
    }

    OrderedHash<QList<E>> lists_;
    // The places of the keys holding entries of each note; a place may be
    // listed more than once, and one whose key was removed is passed over.
    // Ordered only as any OrderedHash is: its stored hashes spare the text
    // compares of a QHash's probes, and a rebuild fills it in slots the
    // index it replaces left (Spare).
    OrderedHash<NoteKeys> keysByNote_;
    qsizetype entries_ = 0;
    qsizetype firstRoom_ = 1;
    bool holdsEmptyLists_ = false;
};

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
