#pragma once
// The index's records by id, in shards chosen by the id's hash: the shards of
// an unlock's table are filled on several threads at once, each small enough
// to stay in its thread's cache, where one table took the 100,000 records of
// a large vault on one thread, a cache miss for nearly every one.
#include "services/enc_store/index_record.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <cstddef>
#include <memory>
#include <functional>
#include <thread>
#include <vector>

class RecordIds {
public:
    using Ptr = std::shared_ptr<StoredRecord>;
    static constexpr size_t kShards = 64;

    // The stored pointer, or null. Valid until the table changes.
    const Ptr* find(QStringView id) const {
        const auto& s = shards_[shardOf(id)];
        auto it = s.constFind(id);
        return it == s.constEnd() ? nullptr : &*it;
    }
    bool contains(QStringView id) const { return shards_[shardOf(id)].contains(id); }
    // Under the record's id, in place of a record there under the same id.
    void insert(Ptr record) {
        const QStringView id = record->record.id;
        auto& s = shards_[shardOf(id)];
        // A key names the id of the record it is stored with: the earlier
        // one goes with its key.
        s.remove(id);
        s.emplace(id, std::move(record));
    }
    void clear() {
        for (auto& s : shards_) s.clear();
    }
    size_t size() const {
        size_t n = 0;
        for (const auto& s : shards_) n += static_cast<size_t>(s.size());
        return n;
    }

    // The top bits: a shard's own table places its ids by the low ones.
    static size_t shardOf(QStringView id) { return qHash(id, size_t(0)) >> (sizeof(size_t) * 8 - 6); }
    static_assert(kShards == 64, "shardOf takes six bits");

    // The table of `list`, where the first record of an id is the one
    // found; a long list's shards are filled on several threads at once.
    static RecordIds build(const std::vector<const Ptr*>& list);
    template <class Records>
    static std::vector<const Ptr*> placesOf(const Records& records) {
        std::vector<const Ptr*> out;
        out.reserve(records.size());
        for (const Ptr& r : records) out.push_back(&r);
        return out;
    }

private:
    // Keyed by a view of the id of the record stored with it: no id is
    // copied (an unlock's ids share their blocks' counts, which the threads
    // filling the shards all wrote to). A record whose id changes has its
    // table made again before the next look-up.
    std::array<QHash<QStringView, Ptr>, kShards> shards_;
};

// A table built on a thread of its own, from records that stay where they
// are and keep their ids until it is taken: a vault's unlock hands its
// records on without waiting for it, and the first look-up waits instead.
class RecordIdsLater {
public:
    explicit RecordIdsLater(std::vector<const RecordIds::Ptr*> records);
    ~RecordIdsLater();
    RecordIdsLater(const RecordIdsLater&) = delete;
    RecordIdsLater& operator=(const RecordIdsLater&) = delete;

    // Waits for the table.
    RecordIds take();

private:
    std::vector<const RecordIds::Ptr*> records_;
    RecordIds ids_;
    std::thread thread_;
};

namespace record_ids_detail {
// `work(from, to)` over [0, count) in chunks, on a few threads at once when
// `count` is large.
void inLanes(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work);
}  // namespace record_ids_detail
