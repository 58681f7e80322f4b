#include "services/note_resolver/flat_key_table.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

#include <random>

namespace {

QString keyOf(int i) { return QStringLiteral("key %1").arg(i); }

// Every key of the model is found with its value, and a few absent ones are not.
void expectSame(const FlatKeyTable<int>& table, const QHash<QString, int>& model, int keys) {
    ASSERT_EQ(table.size(), model.size());
    for (int i = 0; i < keys; ++i) {
        const int* got = table.find(keyOf(i));
        const auto want = model.constFind(keyOf(i));
        if (want == model.constEnd()) {
            ASSERT_EQ(got, nullptr) << i;
        } else {
            ASSERT_NE(got, nullptr) << i;
            ASSERT_EQ(*got, *want) << i;
        }
    }
}

}  // namespace

// Random adds, replacements and removals against a QHash: through growth,
// removals that leave tombstones, their reuse and the packing of the entries.
TEST(FlatKeyTable, AnswersAsAHashThroughAddsReplacementsAndRemovals) {
    struct Case {
        const char* name;
        int keys;
        int steps;
        int reserved;
        int removePercent;
    };
    for (const Case& c : {Case{"small, unreserved", 40, 2000, 0, 30}, Case{"large, reserved", 5000, 30000, 5000, 20},
                          Case{"reserved small, grows", 3000, 20000, 100, 10},
                          Case{"mostly removals", 500, 8000, 500, 70}}) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(1234);
        FlatKeyTable<int> table;
        if (c.reserved) table.reserve(c.reserved);
        QHash<QString, int> model;
        for (int step = 0; step < c.steps; ++step) {
            const int k = int(random() % unsigned(c.keys));
            if (int(random() % 100) < c.removePercent) {
                // Removes the keys whose value has the same last digit: many at once.
                const int digit = k % 10;
                const qsizetype removed = table.removeIf([&](const QString&, int v) { return v % 10 == digit; });
                const qsizetype wanted = model.removeIf([&](auto it) { return it.value() % 10 == digit; });
                ASSERT_EQ(removed, wanted) << step;
            } else {
                table.insert(keyOf(k), step);
                model.insert(keyOf(k), step);
            }
            if (step % 997 == 0) expectSame(table, model, c.keys);
        }
        expectSame(table, model, c.keys);
        table.clear();
        EXPECT_TRUE(table.isEmpty());
        EXPECT_EQ(table.find(keyOf(0)), nullptr);
    }
}

// Sized once: after reserve() the keys it was sized for, and the few edits
// after them, go in without the entries moving.
TEST(FlatKeyTable, AReservedTableHoldsItsKeysWhereTheyWereFirstPut) {
    for (const int n : {1, 100, 100000}) {
        SCOPED_TRACE(n);
        FlatKeyTable<QString> table;
        table.reserve(n);
        table.insert(keyOf(0), QStringLiteral("first"));
        const QString* first = table.find(keyOf(0));
        for (int i = 1; i < n + n / 20; ++i) table.insert(keyOf(i), keyOf(i));
        EXPECT_EQ(table.find(keyOf(0)), first);
        EXPECT_EQ(*table.find(keyOf(0)), QStringLiteral("first"));
        EXPECT_EQ(table.size(), n + n / 20);
    }
}
