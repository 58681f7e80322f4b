#pragma once
// Text keys to values in two flat arrays: the entries side by side, in the
// order they came, and a power-of-two array of their places, probed in turn.
// A QHash of a vault's 100,000 titles kept them in 2,048 span stores, each
// made for 48 entries and most grown to 80, the first store of every grown
// span left as a hole in the allocator's pages; here the stores are two
// blocks, sized once by reserve().
#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

template <class V>
class FlatKeyTable {
public:
    // Room for `n` keys and a sixteenth more (later edits add a few) without
    // moving the entries or probing the places again.
    void reserve(qsizetype n) {
        const size_t want = size_t(n) + size_t(n) / 16 + 16;
        if (want > entries_.capacity()) entries_.reserve(want);
        if (placesFor(want) > places_.size()) rehash(placesFor(want));
    }

    qsizetype size() const { return qsizetype(entries_.size() - removed_); }
    bool isEmpty() const { return size() == 0; }

    void clear() { *this = FlatKeyTable(); }

    // The value of `key`, or null; valid until the table next changes.
    const V* find(QStringView key) const {
        if (places_.empty()) return nullptr;
        const size_t mask = places_.size() - 1;
        for (size_t at = hashOf(key) & mask;; at = (at + 1) & mask) {
            const std::int32_t p = places_[at];
            if (p == kEmpty) return nullptr;
            if (p != kRemoved && entries_[size_t(p)].key == key) return &entries_[size_t(p)].value;
        }
    }
    bool contains(QStringView key) const { return find(key) != nullptr; }

    // Adds `key`, or gives it the new value when it is there. A null key
    // marks a removed entry, so is never given.
    void insert(const QString& key, V value) {
        Q_ASSERT(!key.isNull());
        if (places_.empty() || (used_ + 1) * 2 > places_.size()) grow();
        const size_t mask = places_.size() - 1;
        size_t free = SIZE_MAX;
        size_t at = hashOf(key) & mask;
        for (;; at = (at + 1) & mask) {
            const std::int32_t p = places_[at];
            if (p == kEmpty) break;
            if (p == kRemoved) {
                if (free == SIZE_MAX) free = at;
            } else if (entries_[size_t(p)].key == key) {
                entries_[size_t(p)].value = std::move(value);
                return;
            }
        }
        if (entries_.size() == entries_.capacity()) {
            // Growing the entries' block by a little, or packing it when
            // removals left room: doubling would add a vault's worth.
            if (removed_ > 0) {
                pack();
                insert(key, std::move(value));
                return;
            }
            entries_.reserve(entries_.size() + entries_.size() / 8 + 16);
        }
        if (free == SIZE_MAX) {
            free = at;
            ++used_;
        }
        places_[free] = std::int32_t(entries_.size());
        entries_.push_back({key, std::move(value)});
    }

    // Removes every entry `pred(key, value)` holds for; returns how many.
    template <class Pred>
    qsizetype removeIf(Pred pred) {
        qsizetype n = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            Entry& e = entries_[i];
            if (e.key.isNull() || !pred(std::as_const(e.key), std::as_const(e.value))) continue;
            const size_t mask = places_.size() - 1;
            size_t at = hashOf(e.key) & mask;
            while (places_[at] != std::int32_t(i)) at = (at + 1) & mask;
            places_[at] = kRemoved;
            e = Entry{};
            ++removed_;
            ++n;
        }
        return n;
    }

private:
    // A removed entry's key is null.
    struct Entry {
        QString key;
        V value{};
    };
    static constexpr std::int32_t kEmpty = -1;
    static constexpr std::int32_t kRemoved = -2;

    static size_t hashOf(QStringView key) { return qHash(key, size_t(0x9e3779b97f4a7c15ULL)); }

    // At most half the places are in use.
    static size_t placesFor(size_t keys) {
        size_t n = 16;
        while (n < keys * 2) n *= 2;
        return n;
    }

    void grow() {
        if (removed_ * 4 >= entries_.size() && removed_ > 0) pack();
        else rehash(placesFor(std::max<size_t>(entries_.size() + 1, places_.size())));
    }

    // Drops the removed entries and places the others again.
    void pack() {
        std::vector<Entry> kept;
        kept.reserve(entries_.capacity());
        for (Entry& e : entries_) {
            if (!e.key.isNull()) kept.push_back(std::move(e));
        }
        entries_ = std::move(kept);
        removed_ = 0;
        rehash(std::max(places_.size(), placesFor(entries_.size() + 1)));
    }

    void rehash(size_t places) {
        places_.assign(places, kEmpty);
        used_ = 0;
        const size_t mask = places - 1;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].key.isNull()) continue;
            size_t at = hashOf(entries_[i].key) & mask;
            while (places_[at] != kEmpty) at = (at + 1) & mask;
            places_[at] = std::int32_t(i);
            ++used_;
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::int32_t> places_;
    // Places not empty (entries and tombstones).
    size_t used_ = 0;
    size_t removed_ = 0;
};
