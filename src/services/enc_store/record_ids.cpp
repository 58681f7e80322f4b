#include "services/enc_store/record_ids.h"

#include <QtCore/QThread>

#include <algorithm>
#include <utility>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace record_ids_detail {

void inLanes(size_t count, size_t chunk, const std::function<void(size_t, size_t)>& work) {
    // Below this many records a thread's start costs more than it saves.
    constexpr size_t kLeastRecordsForLanes = 8192;
    const size_t chunks = (count + chunk - 1) / chunk;
    const size_t lanes = count * (chunk == 1 ? 4096 : 1) < kLeastRecordsForLanes
                             ? 1
                             : std::min(chunks, size_t(std::clamp(QThread::idealThreadCount(), 1, 4)));
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t p = next.fetch_add(1, std::memory_order_relaxed); p < chunks;
             p = next.fetch_add(1, std::memory_order_relaxed)) {
            work(p * chunk, std::min(count, (p + 1) * chunk));
        }
    };
    std::vector<std::thread> helpers;
    if (lanes > 1) helpers.reserve(lanes - 1);
    try {
        for (size_t i = 1; i < lanes; ++i) helpers.emplace_back(run);
    } catch (const std::system_error&) {
        // The threads there are do the rest.
    }
    run();
    for (std::thread& t : helpers) t.join();
}

}  // namespace record_ids_detail

uint64_t RecordIds::hashOf(QStringView id) { return static_cast<uint64_t>(qHash(id, size_t(0x9e3779b97f4a7c15ULL))); }

const RecordIds::Ptr* RecordIds::find(QStringView id) const {
    const uint64_t h = hashOf(id);
    const Shard& shard = shards_[shardOf(h)];
    if (shard.cells.empty()) return nullptr;
    const size_t mask = shard.cells.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
        const Slot& slot = shard.cells[i];
        if (!slot.place) return nullptr;
        if (slot.hash == h && QStringView((*slot.place)->record.id) == id) return slot.place;
    }
}

bool RecordIds::place(Shard& shard, uint64_t hash, const Ptr* at, bool replace) {
    const size_t mask = shard.cells.size() - 1;
    const QStringView id = (*at)->record.id;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
        Slot& slot = shard.cells[i];
        if (!slot.place) {
            slot = {hash, at};
            ++shard.used;
            return true;
        }
        if (slot.hash == hash && QStringView((*slot.place)->record.id) == id) {
            if (replace) slot.place = at;
            return false;
        }
    }
}

void RecordIds::grow(Shard& shard, size_t least) {
    size_t size = 16;
    while (size < least * 2) size *= 2;
    if (size <= shard.cells.size()) return;
    std::vector<Slot> old = std::exchange(shard.cells, std::vector<Slot>(size));
    const size_t mask = size - 1;
    // Ids are unique in the table: each goes to the first free slot.
    for (const Slot& slot : old) {
        if (!slot.place) continue;
        size_t i = static_cast<size_t>(slot.hash) & mask;
        while (shard.cells[i].place) i = (i + 1) & mask;
        shard.cells[i] = slot;
    }
}

void RecordIds::insert(const Ptr* at) {
    const uint64_t h = hashOf((*at)->record.id);
    Shard& shard = shards_[shardOf(h)];
    grow(shard, shard.used + 1);
    place(shard, h, at, true);
}

void RecordIds::clear() {
    for (Shard& shard : shards_) shard = Shard();
}

size_t RecordIds::size() const {
    size_t n = 0;
    for (const Shard& shard : shards_) n += shard.used;
    return n;
}

RecordIds RecordIds::build(const std::vector<const Ptr*>& list) {
    RecordIds ids;
    const size_t count = list.size();
    // The records lie apart in memory: each one's place and then its id's
    // text are fetched ahead, or every record waits for both.
    constexpr size_t kRecordAhead = 16;
    constexpr size_t kTextAhead = 8;
    std::vector<uint64_t> hashes(count);
    record_ids_detail::inLanes(count, 4096, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (i + kRecordAhead < to) __builtin_prefetch(list[i + kRecordAhead]->get(), 0, 1);
            if (i + kTextAhead < to) __builtin_prefetch((*list[i + kTextAhead])->record.id.constData(), 0, 1);
            hashes[i] = hashOf((*list[i])->record.id);
        }
    });
    // The records of each shard together, in list order.
    std::array<size_t, kShards + 1> starts{};
    for (const uint64_t h : hashes) ++starts[shardOf(h) + 1];
    for (size_t s = 0; s < kShards; ++s) starts[s + 1] += starts[s];
    std::vector<size_t> grouped(count);
    {
        std::array<size_t, kShards> next{};
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (size_t i = 0; i < count; ++i) grouped[next[shardOf(hashes[i])]++] = i;
    }
    record_ids_detail::inLanes(kShards, 1, [&](size_t from, size_t to) {
        for (size_t s = from; s < to; ++s) {
            Shard& shard = ids.shards_[s];
            grow(shard, starts[s + 1] - starts[s]);
            // The first record of an id stays; records are read only where
            // two hashes agree.
            for (size_t g = starts[s]; g < starts[s + 1]; ++g) place(shard, hashes[grouped[g]], list[grouped[g]], false);
        }
    });
    return ids;
}

RecordIds::Filling::Filling(size_t count, size_t chunk)
    : count_(count), chunk_(chunk), hashes_(count), byShard_(count), starts_((count + chunk - 1) / chunk) {
    // Offsets in a chunk are kept in 16 bits.
    if (chunk_ == 0 || chunk_ > 65535) throw std::invalid_argument("RecordIds::Filling: chunk");
}

void RecordIds::Filling::group(size_t from) {
    const size_t c = from / chunk_;
    const size_t to = std::min(count_, from + chunk_);
    std::array<uint16_t, kShards + 1>& starts = starts_[c];
    starts.fill(0);
    for (size_t i = from; i < to; ++i) ++starts[shardOf(hashes_[i]) + 1];
    for (size_t s = 0; s < kShards; ++s) starts[s + 1] = static_cast<uint16_t>(starts[s + 1] + starts[s]);
    std::array<uint16_t, kShards> next;
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (size_t i = from; i < to; ++i) byShard_[from + next[shardOf(hashes_[i])]++] = static_cast<uint16_t>(i - from);
}

void RecordIds::Filling::fill(size_t s, const std::deque<Ptr>& list) {
    size_t total = 0;
    for (const auto& starts : starts_) total += starts[s + 1] - starts[s];
    Shard& shard = ids_.shards_[s];
    grow(shard, total);
    for (size_t c = 0; c < starts_.size(); ++c) {
        const size_t from = c * chunk_;
        for (size_t k = starts_[c][s]; k < starts_[c][s + 1]; ++k) {
            const size_t i = from + byShard_[from + k];
            place(shard, hashes_[i], &list[i], false);
        }
    }
}
