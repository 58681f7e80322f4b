#pragma once
// A small map that keeps its entries in insertion order, for JSON maps whose
// stored order must survive a read and a write. Lookups are linear: meant for
// maps of a handful to a few hundred entries.
#include <QtCore/QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

template <class K, class V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) insert(e.first, e.second);
    }

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    bool contains(const K& key) const { return find(key) != nullptr; }

    const V* find(const K& key) const {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
        return it == entries_.end() ? nullptr : &it->second;
    }
    V* find(const K& key) { return const_cast<V*>(std::as_const(*this).find(key)); }

    V value(const K& key, const V& fallback = V()) const {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    // Replaces the value in place when the key exists, else appends.
    void insert(const K& key, V value) {
        if (V* v = find(key)) {
            *v = std::move(value);
        } else {
            entries_.emplace_back(key, std::move(value));
        }
    }

    bool remove(const K& key) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }

    void clear() { entries_.clear(); }

    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const OrderedMap&) const = default;

private:
    std::vector<Entry> entries_;
};
