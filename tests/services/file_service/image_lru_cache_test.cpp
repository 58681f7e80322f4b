#include "services/file_service/image_lru_cache.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;

QByteArray bytes(qint64 n, char fill = 'x') { return QByteArray(n, fill); }

TEST(ImageLruCache, BudgetIsOneHundredMiBAndKeysJoinNoteAndResource) {
    EXPECT_EQ(ImageLruCache::instance().maxBytes(), 100 * MiB);
    EXPECT_EQ(ImageLruCache::cacheKey("n1", "img.png"), "n1/img.png");
}

TEST(ImageLruCache, EvictsByBytesAtTheRealBudget) {
    ImageLruCache cache;
    cache.put("A", bytes(60 * MiB));
    cache.put("B", bytes(50 * MiB));
    EXPECT_EQ(cache.keys(), QStringList({"B"}));
    EXPECT_EQ(cache.currentBytes(), 50 * MiB);

    cache.put("C", bytes(120 * MiB));
    EXPECT_EQ(cache.size(), 0);  // larger than the budget: it goes, with everything older
    EXPECT_EQ(cache.currentBytes(), 0);
}

TEST(ImageLruCache, LeastRecentlyUsedGoesFirst) {
    ImageLruCache cache(100);
    cache.put("A", bytes(40, 'a'));
    cache.put("B", bytes(40, 'b'));
    ASSERT_EQ(cache.get("A"), bytes(40, 'a'));  // A is now the most recent
    cache.put("C", bytes(30));                   // 110 > 100: B goes, not A
    EXPECT_EQ(cache.keys(), QStringList({"A", "C"}));
    EXPECT_EQ(cache.get("B"), std::nullopt);
    EXPECT_EQ(cache.currentBytes(), 70);

    // Eviction stops as soon as the budget holds.
    cache.put("D", bytes(60));  // 130: A goes, and the 90 left fit
    EXPECT_EQ(cache.keys(), QStringList({"C", "D"}));
    EXPECT_EQ(cache.currentBytes(), 90);

    // Exactly at the budget is allowed.
    cache.put("E", bytes(10));
    EXPECT_EQ(cache.currentBytes(), 100);
    EXPECT_EQ(cache.size(), 3);
}

TEST(ImageLruCache, ReplacingAKeyCountsItsBytesOnce) {
    ImageLruCache cache(100);
    cache.put("A", bytes(30));
    cache.put("B", bytes(30));
    cache.put("A", bytes(50, 'n'));
    EXPECT_EQ(cache.currentBytes(), 80);
    EXPECT_EQ(cache.keys(), QStringList({"B", "A"}));  // the new value is the most recent
    EXPECT_EQ(cache.get("A"), bytes(50, 'n'));
    cache.put("A", bytes(0));
    EXPECT_EQ(cache.currentBytes(), 30);
    EXPECT_EQ(cache.get("A"), QByteArray());  // an empty entry is still a hit
}

TEST(ImageLruCache, EvictForNoteMatchesTheWholeNoteId) {
    ImageLruCache cache;
    cache.put(ImageLruCache::cacheKey("abc", "1"), bytes(10));
    cache.put(ImageLruCache::cacheKey("abcd", "1"), bytes(20));
    cache.put(ImageLruCache::cacheKey("abc", "2"), bytes(30));
    cache.put(ImageLruCache::cacheKey("xabc", "3"), bytes(40));
    cache.evictForNote("abc");
    EXPECT_EQ(cache.keys(), QStringList({"abcd/1", "xabc/3"}));
    EXPECT_EQ(cache.currentBytes(), 60);

    cache.clear();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.currentBytes(), 0);
    EXPECT_EQ(cache.get("abcd/1"), std::nullopt);
}

}  // namespace
