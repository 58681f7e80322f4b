#include "core/derived/entry_lists.h"
#include "core/derived/ordered_hash.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <iterator>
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

// A map of lists remembers each note's keys by their places in the map;
// removals that sweep the slots move those places, and a note's keys and
// entries must still be exactly what a plain ordered model holds.
struct Entry {
    QString noteId;
    QString key;
    int n = 0;
};

using ListsModel = std::vector<std::pair<QString, std::vector<Entry>>>;

void addTo(derived::EntryLists<Entry>& lists, ListsModel& model, int note, int round) {
    const QString noteId = QStringLiteral("n%1").arg(note);
    QList<Entry> entries;
    // A repeated key, and one another note shares.
    for (const int k : {(note * 7) % 2000, (note * 13) % 2000, (note * 7) % 2000, -1}) {
        entries.append(Entry{noteId, QStringLiteral("k%1").arg(k), note * 10 + round});
    }
    for (const Entry& e : entries) {
        auto it = std::find_if(model.begin(), model.end(), [&](const auto& p) { return p.first == e.key; });
        if (it == model.end()) it = model.insert(model.end(), {e.key, {}});
        it->second.push_back(e);
    }
    lists.appendAll(entries, [](const Entry& e) -> const QString& { return e.key; });
}

void removeFrom(derived::EntryLists<Entry>& lists, ListsModel& model, int note) {
    const QString noteId = QStringLiteral("n%1").arg(note);
    for (auto& [key, list] : model) std::erase_if(list, [&](const Entry& e) { return e.noteId == noteId; });
    std::erase_if(model, [](const auto& p) { return p.second.empty(); });
    lists.removeNote(noteId);
}

void expectSameLists(const derived::EntryLists<Entry>& lists, const ListsModel& model, int notes) {
    qsizetype entries = 0;
    for (const auto& [key, list] : model) {
        entries += qsizetype(list.size());
        const QList<Entry> held = lists.value(key);
        ASSERT_EQ(held.size(), qsizetype(list.size())) << key.toStdString();
        for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(held[qsizetype(i)].n, list[i].n) << key.toStdString();
    }
    EXPECT_EQ(lists.keyCount(), qsizetype(model.size()));
    EXPECT_EQ(lists.entryCount(), entries);
    // Each note's keys in the model's order, from one pass over the model:
    // a pass for every note was most of the test's time.
    QHash<QString, QStringList> keysOf;
    for (const auto& [key, list] : model) {
        for (const Entry& e : list) {
            QStringList& keys = keysOf[e.noteId];
            if (keys.isEmpty() || keys.back() != key) keys << key;
        }
    }
    for (int note = 0; note < notes; ++note) {
        const QString noteId = QStringLiteral("n%1").arg(note);
        EXPECT_EQ(lists.keysOfNote(noteId), keysOf.value(noteId)) << note;
    }
}

TEST(EntryLists, NotesKeepTheirKeysThroughSweepsOfTheMap) {
    derived::EntryLists<Entry> lists;
    ListsModel model;
    constexpr int kNotes = 1000;
    for (int note = 0; note < kNotes; ++note) addTo(lists, model, note, 0);
    expectSameLists(lists, model, kNotes);

    // Most notes leave: most keys go, and the slots are swept on the way.
    const qsizetype slotsBefore = lists.slotCount();
    for (int note = 0; note < kNotes; ++note) {
        if (note % 10 != 3) removeFrom(lists, model, note);
    }
    EXPECT_LT(lists.slotCount(), slotsBefore);
    expectSameLists(lists, model, kNotes);

    // Notes come back, their keys at the end of the map, and more leave.
    for (int note = 0; note < kNotes; note += 4) addTo(lists, model, note, 1);
    for (int note = 3; note < kNotes; note += 20) removeFrom(lists, model, note);
    removeFrom(lists, model, kNotes + 5);
    expectSameLists(lists, model, kNotes);

    for (int note = 0; note < kNotes; ++note) removeFrom(lists, model, note);
    EXPECT_TRUE(lists.isEmpty());
    EXPECT_EQ(lists.entryCount(), 0);
}

}  // namespace
