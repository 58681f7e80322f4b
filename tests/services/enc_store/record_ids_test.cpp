#include "services/enc_store/record_ids.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <thread>
#include <vector>

namespace {

using Ptr = RecordIds::Ptr;

std::deque<Ptr> listOf(size_t count, const std::map<size_t, size_t>& sameIdAs) {
    std::deque<Ptr> list;
    for (size_t i = 0; i < count; ++i) {
        auto s = std::make_shared<StoredRecord>();
        const auto same = sameIdAs.find(i);
        s->record.id = QStringLiteral("n%1").arg(same == sameIdAs.end() ? i : same->second);
        list.push_back(std::move(s));
    }
    return list;
}

}  // namespace

// The table an unlock's lanes fill, chunk by chunk and shard by shard in
// whatever order their threads take them, finds what the table built after
// the list finds: every id at its first record, nothing for an id not there.
TEST(RecordIds, ATableFilledOnManyThreadsFindsWhatOneBuiltAfterTheListFinds) {
    const struct {
        const char* what;
        size_t count;
        size_t chunk;
        std::map<size_t, size_t> sameIdAs;  // record -> the record whose id it repeats
    } cases[] = {
        {"no records", 0, 256, {}},
        {"one record", 1, 256, {}},
        {"one past a chunk", 257, 256, {}},
        {"an id again in a later chunk", 5000, 256, {{4000, 7}}},
        {"an id again in its own chunk", 5000, 256, {{10, 7}}},
        {"the last record repeats the first, short chunks", 3001, 100, {{3000, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::deque<Ptr> list = listOf(c.count, c.sameIdAs);
        RecordIds::Filling filling(c.count, c.chunk);
        for (size_t i = 0; i < c.count; ++i) filling.hashAt(i) = RecordIds::hashOf(list[i]->record.id);
        const size_t chunks = (c.count + c.chunk - 1) / c.chunk;
        // Later chunks and shards first, on threads of their own.
        std::vector<std::thread> threads;
        for (size_t lane = 0; lane < 4; ++lane) {
            threads.emplace_back([&, lane] {
                for (size_t k = chunks; k-- > 0;) {
                    if (k % 4 == lane) filling.group(k * c.chunk);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        threads.clear();
        for (size_t lane = 0; lane < 4; ++lane) {
            threads.emplace_back([&, lane] {
                for (size_t s = RecordIds::kShards; s-- > 0;) {
                    if (s % 4 == lane) filling.fill(s, list);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        const RecordIds filled = std::move(filling).take();
        const RecordIds built = RecordIds::build(RecordIds::placesOf(list));

        EXPECT_EQ(filled.size(), built.size());
        EXPECT_EQ(filled.size(), c.count - c.sameIdAs.size());
        for (size_t i = 0; i < c.count; ++i) {
            const QString& id = list[i]->record.id;
            ASSERT_NE(filled.find(id), nullptr) << i;
            ASSERT_EQ(filled.find(id), built.find(id)) << i;
            const bool repeats = c.sameIdAs.count(i) > 0;
            ASSERT_EQ(filled.find(id) == &list[i], !repeats) << i;
        }
        EXPECT_EQ(filled.find(QStringLiteral("n%1").arg(c.count + 1)), nullptr);
    }
}
