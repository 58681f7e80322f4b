#pragma once
// One entry of a sync index and the maps a round compares: the remote index,
// the base index (the state agreed at the end of the last round) and a scan
// of the local folder, each from a vault-relative "/"-separated path to its
// entry, in insertion order. Both index documents are built and read here.
#include "utils/json.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct Idx {
    qint64 ts = 0;    // ms since the epoch: modification time, or when a deletion was noticed
    qint64 size = 0;  // bytes; 0 for tombstones and entries of a remote directory scan
    std::optional<QString> hash;  // lower-case hex SHA-256 of the bytes
    bool deleted = false;         // tombstone

    static Idx tombstone(qint64 ts) { return Idx{ts, 0, std::nullopt, true}; }
    bool isLive() const { return !deleted; }

    // {"ts","size"} then "hash" when set, then "deleted": true for a tombstone.
    Json toJson() const;
    // Any JSON value; a non-object reads as an empty entry. TypeError when
    // "ts" or "size" is neither absent, null nor a number, or "hash" neither
    // absent, null nor text.
    static Idx fromDyn(const Json& value);

    bool operator==(const Idx&) const = default;
};

// A map that keeps the order in which keys were first inserted.
template <typename V>
class SyncMap {
public:
    bool contains(const QString& key) const { return pos_.contains(key); }
    int size() const { return static_cast<int>(pos_.size()); }
    bool isEmpty() const { return pos_.isEmpty(); }

    const V* find(const QString& key) const {
        auto it = pos_.constFind(key);
        return it == pos_.constEnd() ? nullptr : &items_[static_cast<size_t>(*it)].second;
    }
    V* find(const QString& key) {
        auto it = pos_.constFind(key);
        return it == pos_.constEnd() ? nullptr : &items_[static_cast<size_t>(*it)].second;
    }
    // The key's place in insertion order, -1 when absent.
    int indexOf(const QString& key) const { return pos_.value(key, -1); }
    std::optional<V> get(const QString& key) const {
        if (const V* v = find(key)) return *v;
        return std::nullopt;
    }
    // A new key goes last; an existing one keeps its place. The key is
    // hashed once: every scanned file and index entry comes through here.
    void insert(const QString& key, V value) {
        const qsizetype before = pos_.size();
        int& at = pos_[key];
        if (pos_.size() == before) {
            items_[static_cast<size_t>(at)].second = std::move(value);
            return;
        }
        at = static_cast<int>(items_.size());
        items_.emplace_back(key, std::move(value));
    }
    void reserve(qsizetype n) {
        items_.reserve(static_cast<size_t>(n));
        pos_.reserve(n);
    }
    void remove(const QString& key) { removeIf([&key](const QString& k, const V&) { return k == key; }); }
    void removeIf(const std::function<bool(const QString&, const V&)>& gone) {
        // Most calls remove nothing; the positions are then kept as they are.
        auto first = std::find_if(items_.begin(), items_.end(),
                                  [&gone](const auto& item) { return gone(item.first, item.second); });
        if (first == items_.end()) return;
        std::vector<std::pair<QString, V>> kept;
        kept.reserve(items_.size());
        for (auto& item : items_) {
            if (!gone(item.first, item.second)) kept.push_back(std::move(item));
        }
        items_ = std::move(kept);
        pos_.clear();
        for (size_t i = 0; i < items_.size(); ++i) pos_.insert(items_[i].first, static_cast<int>(i));
    }

    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    QStringList keys() const {
        QStringList out;
        out.reserve(static_cast<qsizetype>(items_.size()));
        for (const auto& item : items_) out << item.first;
        return out;
    }

    bool operator==(const SyncMap& other) const { return items_ == other.items_; }

    // The i-th key and value, in insertion order.
    const std::pair<QString, V>& at(int i) const { return items_[static_cast<size_t>(i)]; }
    // Whether both list the same keys in the same order: a round's maps
    // nearly always do, and are then walked side by side without look-ups.
    template <typename W>
    bool sameKeysAs(const SyncMap<W>& other) const {
        if (size() != other.size()) return false;
        for (size_t i = 0; i < items_.size(); ++i) {
            const QString& a = items_[i].first;
            const QString& b = other.items_[i].first;
            if (a.constData() != b.constData() && a != b) return false;
        }
        return true;
    }
    // A map of this one's keys, in its order, with `values` (one per key):
    // the key positions are shared, not hashed again.
    template <typename W>
    SyncMap<W> withValues(std::vector<W> values) const {
        Q_ASSERT(values.size() == items_.size());
        SyncMap<W> out;
        out.items_.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i) out.items_.emplace_back(items_[i].first, std::move(values[i]));
        out.pos_ = pos_;
        return out;
    }

private:
    template <typename>
    friend class SyncMap;

    std::vector<std::pair<QString, V>> items_;
    QHash<QString, int> pos_;
};

using IdxMap = SyncMap<Idx>;

namespace sync_paths {

// Paths that belong to no index: the engine's and the key guard's folders
// and the vault's own key and index files.
bool isReserved(const QString& path);
// Whether a path from outside (a remote index key, a listing name joined to
// its folder) stays inside the vault: relative, no "." or ".." or empty
// segment, no backslash, no control character.
bool isSafeRelative(const QString& path);
// A note document ("notes/..." outside "notes/attachments/").
bool isNoteFile(const QString& path);
bool isAttachment(const QString& path);
// "notes/abc.json.enc" -> "abc": the file name without its last extension,
// and without ".json" or ".md" after that.
QString noteIdOf(const QString& path);
// The last segment of the path.
QString fileNameOf(const QString& path);

}  // namespace sync_paths

namespace sync_index {

// The remote index document as compact JSON text:
// {"version":3,"capabilities":["hash"],"files":{...},"updatedAt":UTC}.
QByteArray remoteDocument(const IdxMap& entries, qint64 nowMs);
// The base index document: the same with "savedAt" (local time) in place of "updatedAt".
QByteArray baseDocument(const IdxMap& entries, qint64 nowMs);
// Both at once, as a round writes them: the entries are written out once.
struct Documents {
    QByteArray remote;
    QByteArray base;
};
Documents documents(const IdxMap& entries, qint64 nowMs);
// "2024-01-02T03:04:05.678Z" / "2024-01-02T03:04:05.678".
QString utcStamp(qint64 ms);
QString localStamp(qint64 ms);

// The entries of a "files" object (null reads as empty). Reserved paths are
// left out; keys that would leave the vault are left out with a line to
// `log`. TypeError when "files" is neither an object nor null, or an entry
// has a member of the wrong type.
IdxMap readFiles(const Json& files, const std::function<void(const QString&)>& log);

}  // namespace sync_index
