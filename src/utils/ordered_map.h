#pragma once
// Insertion-ordered map and set, for JSON maps whose stored order must survive
// a read and a write and for algorithms that depend on first-insertion order
// (QHash does not keep it and QMap replaces it by key order).
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <initializer_list>
#include <utility>
#include <vector>

template <typename K, typename V>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries) {
        for (const Entry& e : entries) insert(e.first, e.second);
    }

    bool contains(const K& key) const { return index_.contains(key); }
    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }

    // Inserts at the end, or replaces the value in place keeping the position.
    V& insert(const K& key, V value) {
        auto it = index_.constFind(key);
        if (it != index_.constEnd()) {
            entries_[static_cast<size_t>(*it)].second = std::move(value);
            return entries_[static_cast<size_t>(*it)].second;
        }
        index_.insert(key, static_cast<qsizetype>(entries_.size()));
        entries_.emplace_back(key, std::move(value));
        return entries_.back().second;
    }

    // The value under `key`, default-constructed at the end when absent.
    V& operator[](const K& key) {
        auto it = index_.constFind(key);
        if (it != index_.constEnd()) return entries_[static_cast<size_t>(*it)].second;
        return insert(key, V());
    }

    const V* find(const K& key) const {
        auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : &entries_[static_cast<size_t>(*it)].second;
    }
    V* find(const K& key) {
        auto it = index_.constFind(key);
        return it == index_.constEnd() ? nullptr : &entries_[static_cast<size_t>(*it)].second;
    }
    V value(const K& key, const V& fallback = V()) const {
        const V* v = find(key);
        return v ? *v : fallback;
    }

    bool remove(const K& key) {
        auto it = index_.constFind(key);
        if (it == index_.constEnd()) return false;
        const qsizetype at = *it;
        entries_.erase(entries_.begin() + at);
        index_.remove(key);
        for (qsizetype i = at; i < static_cast<qsizetype>(entries_.size()); ++i) {
            index_[entries_[static_cast<size_t>(i)].first] = i;
        }
        return true;
    }

    // Removes every entry for which `pred(key, value)` holds; keeps the order.
    // The predicate runs once per entry and may change the values it keeps.
    template <typename Pred>
    qsizetype removeIf(Pred pred) {
        std::vector<bool> drop(entries_.size(), false);
        qsizetype removed = 0;
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (pred(entries_[i].first, entries_[i].second)) {
                drop[i] = true;
                ++removed;
            }
        }
        if (removed == 0) return 0;
        std::vector<Entry> kept;
        kept.reserve(entries_.size() - static_cast<size_t>(removed));
        for (size_t i = 0; i < entries_.size(); ++i) {
            if (!drop[i]) kept.push_back(std::move(entries_[i]));
        }
        entries_ = std::move(kept);
        reindex();
        return removed;
    }

    QList<K> keys() const {
        QList<K> out;
        out.reserve(size());
        for (const auto& e : entries_) out.append(e.first);
        return out;
    }

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool operator==(const OrderedMap& other) const { return entries_ == other.entries_; }

private:
    void reindex() {
        index_.clear();
        for (qsizetype i = 0; i < static_cast<qsizetype>(entries_.size()); ++i) {
            index_.insert(entries_[static_cast<size_t>(i)].first, i);
        }
    }

    std::vector<Entry> entries_;
    QHash<K, qsizetype> index_;
};

// An insertion-ordered set of texts.
class OrderedSet {
public:
    bool contains(const QString& v) const { return set_.contains(v); }
    bool insert(const QString& v) {
        if (set_.contains(v)) return false;
        set_.insert(v);
        items_.append(v);
        return true;
    }
    bool remove(const QString& v) {
        if (!set_.remove(v)) return false;
        items_.removeOne(v);
        return true;
    }
    template <typename Pred>
    qsizetype removeIf(Pred pred) {
        const qsizetype before = items_.size();
        items_.removeIf([&](const QString& v) {
            if (!pred(v)) return false;
            set_.remove(v);
            return true;
        });
        return before - items_.size();
    }
    void clear() {
        set_.clear();
        items_.clear();
    }
    qsizetype size() const { return items_.size(); }
    bool isEmpty() const { return items_.isEmpty(); }
    const QStringList& items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const OrderedSet& o) const { return items_ == o.items_; }

private:
    QSet<QString> set_;
    QStringList items_;
};
