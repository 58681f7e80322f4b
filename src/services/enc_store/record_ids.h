#pragma once
// The index's records by id: 64 shards chosen by the top bits of each id's
// hash, each an open-addressed table of the hash and the place where the
// list keeps the record. An unlock's table is built shard by shard on a few
// threads from the ids' hashes alone, made as the index's reader made each
// record (or hashed once, each record and its id's text fetched ahead),
// where one QHash of the 100,000 records of a large vault read each record
// and its id again, a cache miss for nearly every one.
//
// A place is the list's own element (a deque's elements stay where they
// are as records are added at either end); a list that moves or removes
// elements has its table built again before the next look-up.
#include "services/enc_store/index_record.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class RecordIds {
public:
    using Ptr = std::shared_ptr<StoredRecord>;
    static constexpr size_t kShards = 64;

    // Where the record of `id` is kept, or null.
    const Ptr* find(QStringView id) const;
    bool contains(QStringView id) const { return find(id) != nullptr; }
    // The record kept at `place`, in place of one there under the same id.
    void insert(const Ptr* place);
    void clear();
    size_t size() const;

    // The table of `list`, where the first record of an id is the one found.
    static RecordIds build(const std::vector<const Ptr*>& list);
    template <class Records>
    static std::vector<const Ptr*> placesOf(const Records& records) {
        std::vector<const Ptr*> out;
        out.reserve(records.size());
        for (const Ptr& r : records) out.push_back(&r);
        return out;
    }

    static uint64_t hashOf(QStringView id);

    // A table made on the threads that make a list's records (below).
    class Filling;

private:
    struct Slot {
        uint64_t hash = 0;
        const Ptr* place = nullptr;  // null: free
    };
    struct Shard {
        std::vector<Slot> cells;  // a power of two, at most half used
        size_t used = 0;
    };

    static size_t shardOf(uint64_t hash) { return static_cast<size_t>(hash >> 58); }
    static_assert(kShards == 64, "shardOf takes six bits");
    // Into a shard with room; false when the id was there (`replace` then
    // puts the new place in).
    static bool place(Shard& shard, uint64_t hash, const Ptr* at, bool replace);
    static void grow(Shard& shard, size_t least);

    std::array<Shard, kShards> shards_;
};

// A table made on the threads that make a list's records, in two
// steps: each chunk of records, as it is made, groups its ids' hashes
// by shard; once every chunk is made, each shard is filled from every
// chunk in list order (so the first record of an id is the one found),
// the shards shared among the same threads. Built after them, on
// threads of its own, the table was the last 2-3 ms of a 100,000-note
// unlock.
class RecordIds::Filling {
public:
    // `count` records in chunks of `chunk`, the last one maybe shorter.
    Filling(size_t count, size_t chunk);
    // hashOf the id of record `i`, set before its chunk is grouped.
    uint64_t& hashAt(size_t i) { return hashes_[i]; }
    // The chunk that starts at record `from`, once its hashes are set.
    // Chunks from any threads at once, each once.
    void group(size_t from);
    // Shard `s` of the table of `list`'s own elements, once every
    // chunk is grouped. Shards from any threads at once, each once.
    void fill(size_t s, const std::deque<Ptr>& list);
    RecordIds take() && { return std::move(ids_); }

private:
    size_t count_;
    size_t chunk_;
    std::vector<uint64_t> hashes_;
    // Each chunk's records' offsets in it, grouped by shard, and where
    // each shard's group starts.
    std::vector<uint16_t> byShard_;
    std::vector<std::array<uint16_t, kShards + 1>> starts_;
    RecordIds ids_;
};

namespace record_ids_detail {
// `work(from, to)` over [0, count) in chunks, on a few threads at once when
// `count` is large.
void inLanes(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work);
}  // namespace record_ids_detail
