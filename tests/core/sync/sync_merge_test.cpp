#include "core/sync/sync_merge.h"

#include <gtest/gtest.h>

namespace tessik::detail_sync_merge_test {

constexpr qint64 kNow = 1'750'000'000'000;
constexpr qint64 kDay = 24LL * 3600 * 1000;

Idx live(qint64 ts, qint64 size, const char* hash) {
    return Idx{ts, size, hash ? std::optional<QString>(QString::fromLatin1(hash)) : std::nullopt, false};
}

// One path's three entries (each optional) and what the merge must decide.
struct Row {
    const char* name;
    std::optional<Idx> b, l, r;
    MergeAction action;
    // The entry the path carries afterwards: 'L', 'R' or 'T' (a tombstone at `ts`).
    char entry;
    qint64 ts = 0;
};

MergeResult mergeOne(const Row& row, bool rebuilt = false) {
    IdxMap base, local, remote;
    const QString p = QStringLiteral("notes/x.json.enc");
    if (row.b) base.insert(p, *row.b);
    if (row.l) local.insert(p, *row.l);
    if (row.r) remote.insert(p, *row.r);
    return sync_merge::threeWayMerge({base, local, remote, kNow, rebuilt, {}});
}

std::vector<Row> tableRows() {
    namespace t = tessik::detail_sync_merge_test;
    using t::live;
    const Idx tomb = Idx::tombstone(t::kNow - 5 * t::kDay);
    const Idx tombOld = Idx::tombstone(t::kNow - 7 * t::kDay);
    const Idx b = live(100, 10, "B");
    return {
        // Deletions.
        {"both tombstones", b, tomb, tombOld, MergeAction::delete_, 'T', tomb.ts},
        {"local tombstone, remote absent", b, tomb, std::nullopt, MergeAction::delete_, 'T', tomb.ts},
        {"tombstones, newest is the base", live(t::kNow - t::kDay, 1, "B"), tombOld, tombOld, MergeAction::delete_, 'T',
         t::kNow - t::kDay},
        // With hashes everywhere.
        {"nothing changed", b, live(200, 10, "B"), live(300, 10, "B"), MergeAction::noop, 'L'},
        {"changed here", b, live(200, 11, "L"), live(300, 10, "B"), MergeAction::upload, 'L'},
        {"changed there", b, live(200, 10, "B"), live(300, 12, "R"), MergeAction::download, 'R'},
        {"same edit on both", b, live(200, 11, "X"), live(300, 11, "X"), MergeAction::noop, 'L'},
        {"different edits", b, live(200, 11, "L"), live(300, 12, "R"), MergeAction::conflict, 'R'},
        // A hash missing: change against the base by time and size, never by time alone.
        {"no hashes, nothing changed", live(100, 10, nullptr), live(100, 10, "L"), live(100, 10, nullptr),
         MergeAction::noop, 'L'},
        {"no base hash, local changed", live(100, 10, nullptr), live(200, 11, "L"), live(100, 10, nullptr),
         MergeAction::upload, 'L'},
        {"no base hash, remote changed", live(100, 10, nullptr), live(100, 10, "L"), live(300, 12, nullptr),
         MergeAction::download, 'R'},
        {"no base hash, both changed: conflict, even with the remote older", live(100, 10, nullptr),
         live(500, 11, "L"), live(300, 12, nullptr), MergeAction::conflict, 'R'},
        {"no base hash, both changed: conflict, even with the local older", live(100, 10, nullptr),
         live(200, 11, "L"), live(900, 12, nullptr), MergeAction::conflict, 'R'},
        {"no remote hash, both changed alike", live(100, 10, nullptr), live(200, 11, "L"), live(200, 11, nullptr),
         MergeAction::noop, 'L'},
        // Against a deletion, an edit wins.
        {"remote deleted, local unchanged", b, live(200, 10, "B"), tomb, MergeAction::delete_, 'T', tomb.ts},
        {"remote gone, local unchanged", b, live(200, 10, "B"), std::nullopt, MergeAction::delete_, 'T', t::kNow},
        {"remote deleted, local edited", b, live(200, 11, "L"), tomb, MergeAction::upload, 'L'},
        {"local deleted, remote unchanged", b, tomb, live(300, 10, "B"), MergeAction::delete_, 'T', tomb.ts},
        {"local deleted, remote edited", b, tomb, live(300, 12, "R"), MergeAction::download, 'R'},
        // No live base.
        {"new on both, same", std::nullopt, live(200, 11, "X"), live(300, 11, "X"), MergeAction::noop, 'L'},
        {"new on both, different", std::nullopt, live(200, 11, "L"), live(300, 12, "R"), MergeAction::conflict, 'R'},
        {"base tombstone, both new, different", tomb, live(200, 11, "L"), live(300, 12, "R"), MergeAction::conflict,
         'R'},
        {"new on both, a hash missing, different", std::nullopt, live(900, 11, "L"), live(300, 12, nullptr),
         MergeAction::conflict, 'R'},
        {"new on both, a hash missing, same time and size", std::nullopt, live(300, 12, "L"), live(300, 12, nullptr),
         MergeAction::noop, 'L'},
        {"new here", std::nullopt, live(200, 11, "L"), std::nullopt, MergeAction::upload, 'L'},
        {"new here, remote tombstone", std::nullopt, live(200, 11, "L"), tomb, MergeAction::upload, 'L'},
        {"new there", std::nullopt, std::nullopt, live(300, 12, "R"), MergeAction::download, 'R'},
        {"new there, local tombstone without base", tomb, tomb, live(300, 12, "R"), MergeAction::download, 'R'},
        // Both sides carry the very same entry: nothing to do, whatever the base holds.
        {"identical sides, base agrees", b, live(200, 10, "B"), live(200, 10, "B"), MergeAction::noop, 'R'},
        {"identical sides, base differs", b, live(200, 11, "X"), live(200, 11, "X"), MergeAction::noop, 'R'},
        {"identical sides without hashes, base differs", live(100, 10, nullptr), live(200, 11, nullptr),
         live(200, 11, nullptr), MergeAction::noop, 'R'},
        {"identical sides, base tombstone", tomb, live(200, 11, "X"), live(200, 11, "X"), MergeAction::noop, 'R'},
        {"identical sides, no base", std::nullopt, live(200, 11, "X"), live(200, 11, "X"), MergeAction::noop, 'R'},
    };
}

}  // namespace tessik::detail_sync_merge_test

TEST(ThreeWayMerge, EveryRowOfTheTable) {
    namespace t = tessik::detail_sync_merge_test;
    const Idx b = t::live(100, 10, "B");
    const std::vector<t::Row> rows = t::tableRows();
    for (const t::Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MergeResult out = t::mergeOne(row);
        ASSERT_EQ(out.size(), 1);
        const MergeEntry& m = out.begin()->second;
        EXPECT_EQ(m.action, row.action);
        const Idx expected = row.entry == 'L' ? *row.l : row.entry == 'R' ? *row.r : Idx::tombstone(row.ts);
        EXPECT_EQ(m.entry, expected);
    }
    // Absent on both sides (base only): the path leaves the result.
    EXPECT_TRUE(t::mergeOne({"base only", b, std::nullopt, std::nullopt, MergeAction::noop, 'L'}).isEmpty());
}

TEST(ThreeWayMerge, MapsOfTheSamePathsInOrderMergeAsMapsInAnyOrder) {
    namespace t = tessik::detail_sync_merge_test;
    // Every row with all three entries, one path each, plus a path the
    // filter leaves out and an expired tombstone.
    IdxMap base, local, remote;
    int n = 0;
    auto add = [&](const Idx& b, const Idx& l, const Idx& r) {
        const QString p = QStringLiteral("notes/%1.json.enc").arg(n++);
        base.insert(p, b);
        local.insert(p, l);
        remote.insert(p, r);
    };
    for (const t::Row& row : t::tableRows()) {
        if (row.b && row.l && row.r) add(*row.b, *row.l, *row.r);
    }
    add(t::live(1, 1, "S"), t::live(2, 2, "L"), t::live(3, 3, "R"));
    const QString skipped = QStringLiteral("notes/%1.json.enc").arg(n - 1);
    const Idx expired = Idx::tombstone(t::kNow - 200 * t::kDay);
    add(t::live(1, 1, "E"), expired, expired);
    ASSERT_GT(n, 20);
    auto merge = [&](const IdxMap& l, const IdxMap& r) {
        return sync_merge::threeWayMerge(
            {base, l, r, t::kNow, false, [&skipped](const QString& p) { return p == skipped; }});
    };
    const MergeResult walked = merge(local, remote);
    // The same local and remote entries listed backwards.
    IdxMap localBack, remoteBack;
    for (int i = local.size() - 1; i >= 0; --i) localBack.insert(local.at(i).first, local.at(i).second);
    for (int i = remote.size() - 1; i >= 0; --i) remoteBack.insert(remote.at(i).first, remote.at(i).second);
    EXPECT_EQ(walked, merge(localBack, remote));
    EXPECT_EQ(walked, merge(local, remoteBack));
    EXPECT_EQ(walked.size(), n - 1);  // the expired tombstone is gone
    EXPECT_EQ(walked.find(skipped)->entry, t::live(3, 3, "R"));
    for (int i = 0; i < walked.size(); ++i) EXPECT_EQ(walked.indexOf(walked.at(i).first), i);
}

TEST(ThreeWayMerge, TombstonesLiveNinetyDays) {
    namespace t = tessik::detail_sync_merge_test;
    const Idx b = t::live(100, 10, "B");
    const struct {
        qint64 age;
        bool kept;
    } cases[] = {{90 * t::kDay, true}, {90 * t::kDay + 1, false}, {91 * t::kDay, false}, {t::kDay, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        const Idx tomb = Idx::tombstone(t::kNow - c.age);
        // A decided deletion and a local deletion meeting a remote unchanged file.
        EXPECT_EQ(t::mergeOne({"", b, tomb, tomb, MergeAction::delete_, 'T'}).size(), c.kept ? 1 : 0);
        EXPECT_EQ(t::mergeOne({"", b, tomb, t::live(300, 10, "B"), MergeAction::delete_, 'T'}).size(), c.kept ? 1 : 0);
    }
}

TEST(ThreeWayMerge, ResultOrderIsBaseThenLocalThenRemote) {
    namespace t = tessik::detail_sync_merge_test;
    IdxMap base, local, remote;
    const Idx e = t::live(1, 1, "h");
    for (const char* p : {"b2", "b1"}) base.insert(QString::fromLatin1(p), e);
    for (const char* p : {"r1", "l2", "b1", "l1", "b2"}) {
        if (QByteArray(p).startsWith('r')) continue;
        local.insert(QString::fromLatin1(p), e);
    }
    for (const char* p : {"r2", "l1", "r1", "b2", "b1"}) remote.insert(QString::fromLatin1(p), e);
    const MergeResult out = sync_merge::threeWayMerge({base, local, remote, t::kNow, false, {}});
    EXPECT_EQ(out.keys(), (QStringList{"b2", "b1", "l2", "l1", "r2", "r1"}));
}

TEST(ThreeWayMerge, ARebuiltRemoteViewNeverDeletesWhatItDoesNotList) {
    namespace t = tessik::detail_sync_merge_test;
    IdxMap base, local, remote;
    // Listed in neither rebuilt folder, unchanged here since the base.
    base.insert(QStringLiteral("tag_graph_v2.json"), t::live(100, 10, "T"));
    local.insert(QStringLiteral("tag_graph_v2.json"), t::live(100, 10, "T"));
    // A sub-folder attachment a files-only listing misses.
    base.insert(QStringLiteral("notes/attachments/n/a.png.enc"), t::live(100, 10, "A"));
    local.insert(QStringLiteral("notes/attachments/n/a.png.enc"), t::live(100, 10, "A"));
    // Listed, with the listing's made-up time: changed here, so both are kept.
    base.insert(QStringLiteral("notes/n.json.enc"), t::live(100, 10, "N"));
    local.insert(QStringLiteral("notes/n.json.enc"), t::live(200, 11, "N2"));
    remote.insert(QStringLiteral("notes/n.json.enc"), Idx{t::kNow, 0, std::nullopt, false});
    // Listed and unchanged here: the remote's copy is fetched.
    base.insert(QStringLiteral("notes/m.json.enc"), t::live(100, 10, "M"));
    local.insert(QStringLiteral("notes/m.json.enc"), t::live(100, 10, "M"));
    remote.insert(QStringLiteral("notes/m.json.enc"), Idx{t::kNow, 0, std::nullopt, false});
    // Deleted here.
    base.insert(QStringLiteral("notes/gone.json.enc"), t::live(100, 10, "G"));
    local.insert(QStringLiteral("notes/gone.json.enc"), Idx::tombstone(t::kNow));

    const MergeResult out = sync_merge::threeWayMerge({base, local, remote, t::kNow, true, {}});
    EXPECT_EQ(out.find(QStringLiteral("tag_graph_v2.json"))->action, MergeAction::upload);
    EXPECT_EQ(out.find(QStringLiteral("notes/attachments/n/a.png.enc"))->action, MergeAction::upload);
    EXPECT_EQ(out.find(QStringLiteral("notes/n.json.enc"))->action, MergeAction::conflict);
    EXPECT_EQ(out.find(QStringLiteral("notes/m.json.enc"))->action, MergeAction::download);
    EXPECT_EQ(out.find(QStringLiteral("notes/gone.json.enc"))->action, MergeAction::delete_);

    // The same view taken as a real index would have deleted the two unlisted files.
    const MergeResult asIndex = sync_merge::threeWayMerge({base, local, remote, t::kNow, false, {}});
    EXPECT_EQ(asIndex.find(QStringLiteral("tag_graph_v2.json"))->action, MergeAction::delete_);
}

TEST(ThreeWayMerge, PathsThisDeviceStoppedSyncingKeepTheRemoteEntry) {
    namespace t = tessik::detail_sync_merge_test;
    IdxMap base, local, remote;
    const QString reminder = QStringLiteral("reminders/r1.json");
    base.insert(reminder, t::live(100, 10, "R"));
    remote.insert(reminder, t::live(100, 10, "R"));
    base.insert(QStringLiteral("reminders/only_base.json"), t::live(100, 10, "R"));
    auto filtered = [](const QString& p) { return p.startsWith(QLatin1String("reminders/")); };
    const MergeResult out = sync_merge::threeWayMerge({base, local, remote, t::kNow, false, filtered});
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out.find(reminder)->action, MergeAction::noop);
    EXPECT_EQ(out.find(reminder)->entry, *remote.find(reminder));
}

TEST(ThreeWayMerge, NewestTime) {
    const Idx a = Idx::tombstone(5);
    const Idx b{9, 1, std::nullopt, false};
    EXPECT_EQ(sync_merge::newestTs({&a, nullptr, &b}, 77), 9);
    EXPECT_EQ(sync_merge::newestTs({nullptr, nullptr}, 77), 77);
    const Idx zero = Idx::tombstone(0);
    EXPECT_EQ(sync_merge::newestTs({&zero}, 77), 77);
}
