// Which paths of a merge are a trash meeting one device's edit, and which
// side's record the vault metadata merge keeps for it.
#include "core/sync/sync_trash_moves.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace tessik::detail_sync_trash_moves_test {

Idx live(const char* hash, qint64 ts = 10) { return Idx{ts, 4, QString::fromLatin1(hash), false}; }

struct Sides {
    IdxMap base, local, remote;
    MergeResult result;
};

TEST(SyncTrashMoves, FindsOnlyATrashMeetingAnEditOfTheOtherSide) {
    const QString note = QStringLiteral("notes/n1.json.enc");
    const QString trash = QStringLiteral(".trash/n1.json.enc");
    struct Case {
        const char* name;
        std::function<void(Sides&)> set;
        int meetings;
        bool trashedHere;
    };
    // Every case starts from the base version "b" of the note on both sides.
    const QList<Case> cases{
        {"trashed here, edited there", [&](Sides& s) {
             s.local.insert(note, Idx::tombstone(20));
             s.local.insert(trash, live("b"));
             s.remote.insert(note, live("e"));
             s.result.insert(note, MergeEntry{live("e"), MergeAction::download});
         }, 1, true},
        {"edited here, trashed there", [&](Sides& s) {
             s.local.insert(note, live("e"));
             s.remote.insert(note, Idx::tombstone(20));
             s.remote.insert(trash, live("b"));
             s.result.insert(note, MergeEntry{live("e"), MergeAction::upload});
         }, 1, false},
        {"deleted here for good, edited there", [&](Sides& s) {
             s.local.insert(note, Idx::tombstone(20));
             s.remote.insert(note, live("e"));
             s.result.insert(note, MergeEntry{live("e"), MergeAction::download});
         }, 0, false},
        {"trashed on both", [&](Sides& s) {
             s.local.insert(note, Idx::tombstone(20));
             s.local.insert(trash, live("b"));
             s.remote.insert(note, Idx::tombstone(21));
             s.remote.insert(trash, live("b"));
             s.result.insert(note, MergeEntry{Idx::tombstone(21), MergeAction::delete_});
         }, 0, false},
        {"an edit on one side only", [&](Sides& s) {
             s.local.insert(note, live("b"));
             s.remote.insert(note, live("e"));
             s.result.insert(note, MergeEntry{live("e"), MergeAction::download});
         }, 0, false},
        {"a remote view without hashes", [&](Sides& s) {
             s.local.insert(note, Idx::tombstone(20));
             s.local.insert(trash, live("b"));
             s.remote.insert(note, Idx{30, 0, std::nullopt, false});
             s.result.insert(note, MergeEntry{s.remote.get(note).value(), MergeAction::download});
         }, 0, false},
        {"an attachment", [&](Sides& s) {
             const QString att = QStringLiteral("notes/attachments/n1/a.json.enc");
             s.base.insert(att, live("b"));
             s.local.insert(att, Idx::tombstone(20));
             s.local.insert(QStringLiteral(".trash/a.json.enc"), live("b"));
             s.remote.insert(att, live("e"));
             s.result.insert(att, MergeEntry{live("e"), MergeAction::download});
         }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sides s;
        s.base.insert(note, live("b"));
        c.set(s);
        const QList<sync_trash_moves::Meeting> found = sync_trash_moves::find(s.result, s.base, s.local, s.remote);
        ASSERT_EQ(found.size(), c.meetings);
        if (found.isEmpty()) continue;
        EXPECT_EQ(found[0].notePath, note);
        EXPECT_EQ(found[0].trashPath, trash);
        EXPECT_EQ(found[0].noteId, QStringLiteral("n1"));
        EXPECT_EQ(found[0].trashedHere, c.trashedHere);
    }
}

TEST(SyncTrashMoves, TheTrashWinsOnlyWhereTheRecordMergeKeepsTheTrashedRecord) {
    auto record = [](qint64 updated, bool trashed) {
        return parseJson("{\"id\":\"n1\",\"updated\":" + std::to_string(updated) + ",\"trashed\":" +
                         (trashed ? "true" : "false") + "}");
    };
    const sync_trash_moves::Meeting here{QStringLiteral("notes/n1.json.enc"), QStringLiteral(".trash/n1.json.enc"),
                                         QStringLiteral("n1"), true};
    sync_trash_moves::Meeting there = here;
    there.trashedHere = false;
    struct Case {
        const char* name;
        const sync_trash_moves::Meeting& meeting;
        QList<Json> local;
        std::optional<QList<Json>> remote;
        bool wins;
    };
    const QList<Case> cases{
        {"trashed here after the edit", here, {record(200, true)}, QList<Json>{record(100, false)}, true},
        {"trashed here before a later edit", here, {record(100, true)}, QList<Json>{record(200, false)}, false},
        {"a tie keeps the local record", here, {record(100, true)}, QList<Json>{record(100, false)}, true},
        {"trashed there after the edit", there, {record(100, false)}, QList<Json>{record(200, true)}, true},
        {"trashed there before a later edit", there, {record(200, false)}, QList<Json>{record(100, true)}, false},
        {"no remote record list: kept listed", here, {record(200, true)}, std::nullopt, false},
        {"no remote record of the note", here, {record(200, true)}, QList<Json>{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sync_trash_moves::trashWins(c.meeting, c.local, c.remote), c.wins);
    }
}

}  // namespace tessik::detail_sync_trash_moves_test
