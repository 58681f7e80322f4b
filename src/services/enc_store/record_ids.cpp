#include "services/enc_store/record_ids.h"

#include <QtCore/QThread>

#include <algorithm>
#include <atomic>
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

RecordIds RecordIds::build(const std::vector<const Ptr*>& list) {
    RecordIds ids;
    const size_t count = list.size();
    // The records lie apart in memory: each one's place and then its id's
    // text are fetched ahead, or every record waits for both.
    constexpr size_t kRecordAhead = 16;
    constexpr size_t kTextAhead = 8;
    // Each record's shard, then the records of each shard together (in list
    // order), so that a shard's thread reads only its own.
    std::vector<unsigned char> shardOfRecord(count);
    record_ids_detail::inLanes(count, 4096, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (i + kRecordAhead < to) __builtin_prefetch(list[i + kRecordAhead]->get(), 0, 1);
            if (i + kTextAhead < to) __builtin_prefetch((*list[i + kTextAhead])->record.id.constData(), 0, 1);
            shardOfRecord[i] = static_cast<unsigned char>(shardOf((*list[i])->record.id));
        }
    });
    std::array<size_t, kShards + 1> starts{};
    for (const unsigned char s : shardOfRecord) ++starts[s + 1];
    for (size_t s = 0; s < kShards; ++s) starts[s + 1] += starts[s];
    std::vector<const Ptr*> grouped(count);
    {
        std::array<size_t, kShards> next{};
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (size_t i = 0; i < count; ++i) grouped[next[shardOfRecord[i]]++] = list[i];
    }
    record_ids_detail::inLanes(kShards, 1, [&](size_t from, size_t to) {
        for (size_t s = from; s < to; ++s) {
            QHash<QStringView, Ptr>& shard = ids.shards_[s];
            shard.reserve(static_cast<qsizetype>(starts[s + 1] - starts[s]));
            const size_t end = starts[s + 1];
            for (size_t g = starts[s]; g < end; ++g) {
                if (g + kRecordAhead < end) __builtin_prefetch(grouped[g + kRecordAhead]->get(), 0, 1);
                if (g + kTextAhead < end) __builtin_prefetch((*grouped[g + kTextAhead])->record.id.constData(), 0, 1);
                // The first record of an id stays, under its own id.
                Ptr& slot = shard[QStringView((*grouped[g])->record.id)];
                if (!slot) slot = *grouped[g];
            }
        }
    });
    return ids;
}

RecordIdsLater::RecordIdsLater(std::vector<const RecordIds::Ptr*> records) : records_(std::move(records)) {
    try {
        thread_ = std::thread([this] { ids_ = RecordIds::build(records_); });
    } catch (const std::system_error&) {
        ids_ = RecordIds::build(records_);
    }
}

RecordIdsLater::~RecordIdsLater() {
    if (thread_.joinable()) thread_.join();
}

RecordIds RecordIdsLater::take() {
    if (thread_.joinable()) thread_.join();
    return std::move(ids_);
}
