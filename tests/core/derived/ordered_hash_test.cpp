#include "core/derived/entry_lists.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>
#include <QtCore/QString>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Model = std::vector<std::pair<QString, int>>;

QString id(int i) { return QStringLiteral("note-%1").arg(i, 5, 10, QLatin1Char('0')); }

// Every key of the model is found with its value, in the model's order, and
// keys the model lacks are not.
void expectSame(const derived::OrderedHash<int>& map, const Model& model, int idsTried) {
    ASSERT_EQ(map.size(), qsizetype(model.size()));
    QStringList order;
    QSet<QString> held;
    for (const auto& [key, value] : model) {
        order << key;
        held.insert(key);
        const int* found = map.find(key);
        ASSERT_NE(found, nullptr) << key.toStdString();
        EXPECT_EQ(*found, value) << key.toStdString();
    }
    EXPECT_EQ(map.keys(), order);
    for (int i = 0; i < idsTried; ++i) EXPECT_EQ(map.contains(id(i)), held.contains(id(i))) << i;
    qsizetype last = -1;
    for (const auto& entry : model) {
        const qsizetype at = map.position(entry.first);
        EXPECT_GT(at, last);
        last = at;
    }
}

// Keys of one length sharing most characters, many removed from the middle
// of their probe runs, the map swept and grown on the way.
TEST(OrderedHash, LookupsOrderAndRemovalsFollowAPlainList) {
    derived::OrderedHash<int> map;
    Model model;
    constexpr int kIds = 3000;
    for (int i = 0; i < kIds; ++i) {
        map.insert(id(i), i);
        model.emplace_back(id(i), i);
    }
    expectSame(map, model, kIds);

    for (int i = 0; i < kIds; i += 3) EXPECT_TRUE(map.remove(id(i)));
    EXPECT_FALSE(map.remove(id(0)));
    EXPECT_FALSE(map.remove(id(kIds)));
    std::erase_if(model, [](const auto& p) { return p.second % 3 == 0; });
    expectSame(map, model, kIds + 10);

    // Removed keys come back at the end; held ones change in place.
    for (int i = 0; i < 300; i += 3) {
        map[id(i)] = -i;
        model.emplace_back(id(i), -i);
    }
    map.insert(id(1), 100);
    model[0].second = 100;
    expectSame(map, model, kIds);

    // Far more removals than keys left: the slots are swept.
    for (int i = 0; i < kIds; ++i) {
        if (i % 7 != 0) map.remove(id(i));
    }
    std::erase_if(model, [](const auto& p) { return p.first.mid(5).toInt() % 7 != 0; });
    expectSame(map, model, kIds);
    EXPECT_LT(map.slotCount(), qsizetype(kIds / 2));
}

TEST(OrderedHash, CopiesAndMovesKeepTheirOwnKeys) {
    derived::OrderedHash<int> map;
    for (int i = 0; i < 100; ++i) map.insert(id(i), i);
    const derived::OrderedHash<int> copy = map;
    map.remove(id(5));
    map.insert(id(200), 200);
    map[id(6)] = -6;
    EXPECT_EQ(copy.size(), 100);
    ASSERT_NE(copy.find(id(5)), nullptr);
    EXPECT_EQ(*copy.find(id(6)), 6);
    EXPECT_FALSE(copy.contains(id(200)));
    EXPECT_FALSE(map.contains(id(5)));

    derived::OrderedHash<int> moved = std::move(map);
    EXPECT_EQ(moved.size(), 100);
    EXPECT_EQ(*moved.find(id(200)), 200);
    // A map moved from is empty and usable.
    EXPECT_TRUE(map.isEmpty());  // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(map.contains(id(1)));
    EXPECT_FALSE(map.remove(id(1)));
    map.insert(id(1), 1);
    EXPECT_EQ(*map.find(id(1)), 1);

    moved.clear();
    EXPECT_EQ(moved.find(id(200)), nullptr);
    moved[id(3)] = 3;
    EXPECT_EQ(moved.keys(), QStringList{id(3)});
}

}  // namespace
