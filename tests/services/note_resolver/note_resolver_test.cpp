#include "services/note_resolver/note_resolver.h"

#include "foundation/io/process_pools.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

namespace {

std::shared_ptr<NoteEntry> note(const QString& id, const QString& title, QStringList aliases = {}) {
    NoteMeta m(title);
    m.aliases = std::move(aliases);
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/") + id + QStringLiteral(".md.enc"), m, QString());
}

}  // namespace

TEST(NoteResolver, ResolvesTitlesBeforeAliasesWithLaterEntriesWinning) {
    NoteResolver r;
    QSignalSpy spy(&r, &NoteResolver::changed);
    auto planA = note(QStringLiteral("a"), QStringLiteral("Plan"), {QStringLiteral("B"), QStringLiteral(" plan ")});
    auto planB = note(QStringLiteral("b"), QStringLiteral("plan"));
    auto titledB = note(QStringLiteral("c"), QStringLiteral("B"));
    auto meeting = note(QStringLiteral("m"), QStringLiteral("meeting notes"));
    auto untitled = note(QStringLiteral("u"), QStringLiteral("  "));
    r.rebuild({planA, planB, titledB, meeting, untitled}, NoteEntry::idFromFile);
    EXPECT_EQ(spy.count(), 1);

    EXPECT_EQ(r.resolveToId(QStringLiteral("  Meeting Notes  ")), QStringLiteral("m"));
    EXPECT_EQ(r.resolveToId(QStringLiteral("plan")), QStringLiteral("b")) << "the later of two equal titles";
    EXPECT_EQ(r.resolveToId(QStringLiteral("b")), QStringLiteral("c")) << "a title beats an alias";
    EXPECT_EQ(r.resolveToId(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(r.resolveToId(QStringLiteral("unknown")), std::nullopt);

    r.updateNote(planA, QStringLiteral("a"));
    EXPECT_EQ(r.resolveToId(QStringLiteral("plan")), QStringLiteral("a"));
    EXPECT_EQ(spy.count(), 2);
}

// The tables take their ids from the path as the caller reads it, not from
// the entry, even where the two differ.
TEST(NoteResolver, IdsAreThePathsAsTheCallerReadsThem) {
    for (int count : {3, 3000}) {
        SCOPED_TRACE(count);
        QList<std::shared_ptr<NoteEntry>> notes;
        for (int i = 0; i < count; ++i) {
            notes.push_back(std::make_shared<NoteEntry>(QStringLiteral("/v/notes/n%1.txt").arg(i),
                                                        NoteMeta(QStringLiteral("Title %1").arg(i)), QString()));
        }
        NoteResolver r;
        r.rebuild(notes, [](const QString& path) { return path.section(u'/', -1).section(u'.', 0, 0); });
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(notes[i]->id(), QStringLiteral("n%1.txt").arg(i));
            ASSERT_EQ(r.resolveToId(QStringLiteral("title %1").arg(i)), QStringLiteral("n%1").arg(i)) << i;
            ASSERT_EQ(r.entry(QStringLiteral("n%1").arg(i)), notes[i]) << i;
        }
        EXPECT_EQ(r.entry(QStringLiteral("n0.txt")), nullptr);
    }
}

// A large list fills its tables on two threads: every note must still be
// found by id, title and alias, and a later note still wins a shared title.
TEST(NoteResolver, ALargeListIsIndexedWholeWithLaterEntriesWinning) {
    for (int count : {2047, 2048, 6001}) {
        SCOPED_TRACE(count);
        QList<std::shared_ptr<NoteEntry>> notes;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("n%1").arg(i);
            // Every tenth note shares its title with the note before it.
            const int titled = i % 10 == 9 ? i - 1 : i;
            notes.push_back(note(id, QStringLiteral("Title %1").arg(titled), {QStringLiteral("aka %1").arg(i)}));
        }
        NoteResolver r;
        r.rebuild(notes, NoteEntry::idFromFile);
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("n%1").arg(i);
            ASSERT_EQ(r.entry(id), notes[i]) << i;
            ASSERT_EQ(r.resolveToId(QStringLiteral("aka %1").arg(i)), id) << i;
            const int winner = i % 10 == 8 && i + 1 < count ? i + 1 : i;
            if (i % 10 != 9) {
                ASSERT_EQ(r.resolveToId(QStringLiteral("title %1").arg(i)), QStringLiteral("n%1").arg(winner)) << i;
            }
        }
    }
}

TEST(NoteResolver, ATitleChangeKeepsTheOldTitleAsAnAlias) {
    NoteResolver r;
    auto sketch = note(QStringLiteral("s"), QStringLiteral("Sketch"));
    r.rebuild({sketch}, NoteEntry::idFromFile);

    EXPECT_TRUE(r.handleTitleChange(QStringLiteral("s"), QStringLiteral("Sketch"), QStringLiteral("Final")));
    EXPECT_EQ(r.resolveToId(QStringLiteral("sketch")), QStringLiteral("s"));
    EXPECT_EQ(r.resolveToId(QStringLiteral("final")), QStringLiteral("s"));
    EXPECT_EQ(sketch->meta().aliases, QStringList{QStringLiteral("Sketch")});
    EXPECT_FALSE(sketch->isDirty()) << "the caller saves";

    EXPECT_FALSE(r.handleTitleChange(QStringLiteral("s"), QStringLiteral("Final"), QStringLiteral("Final ")));
    EXPECT_FALSE(r.handleTitleChange(QStringLiteral("nobody"), QStringLiteral("x"), QStringLiteral("y")));

    // Only letter case changed: re-indexed, no alias equal to the title.
    auto old = note(QStringLiteral("o"), QStringLiteral("old"));
    r.updateNote(old, QStringLiteral("o"));
    EXPECT_TRUE(r.handleTitleChange(QStringLiteral("o"), QStringLiteral("Old"), QStringLiteral("old")));
    EXPECT_TRUE(old->meta().aliases.isEmpty());
}

// An updated note replaces the entry the resolver held for it: edits of a
// title must not keep every earlier entry of the note alive.
TEST(NoteResolver, AnUpdatedNoteLetsItsEarlierEntryGo) {
    NoteResolver r;
    auto first = note(QStringLiteral("s"), QStringLiteral("Sketch"));
    std::weak_ptr<NoteEntry> earlier = first;
    r.rebuild({first, note(QStringLiteral("t"), QStringLiteral("Other"))}, NoteEntry::idFromFile);
    first.reset();
    ASSERT_FALSE(earlier.expired()) << "the resolver holds the listed entry";
    for (int i = 0; i < 3; ++i) {
        auto next = note(QStringLiteral("s"), QStringLiteral("Sketch %1").arg(i));
        r.updateNote(next, QStringLiteral("s"));
        EXPECT_TRUE(earlier.expired()) << i;
        EXPECT_EQ(r.entry(QStringLiteral("s")), next);
        EXPECT_EQ(r.resolveToId(QStringLiteral("sketch %1").arg(i)), QStringLiteral("s"));
        EXPECT_EQ(r.resolveToId(QStringLiteral("other")), QStringLiteral("t"));
        earlier = next;
    }
    // A note not listed yet is added.
    auto added = note(QStringLiteral("n"), QStringLiteral("New"));
    r.updateNote(added, QStringLiteral("n"));
    EXPECT_EQ(r.entry(QStringLiteral("n")), added);
    EXPECT_EQ(r.entry(QStringLiteral("s"))->title(), QStringLiteral("Sketch 2"));
}

// The tables are built after the rebuild returns: every lookup made before
// then must answer from the new list, and nothing of the old list may
// answer once the list is replaced.
TEST(NoteResolver, ARebuildAnswersAtOnceAndIsBuiltByTheEventLoop) {
    const auto list = [] {
        return QList<std::shared_ptr<NoteEntry>>{note(QStringLiteral("a"), QStringLiteral("Alpha"), {QStringLiteral("first")}),
                                                 note(QStringLiteral("b"), QStringLiteral("Beta"))};
    };
    {
        SCOPED_TRACE("lookups before the event loop turns");
        NoteResolver r;
        const auto notes = list();
        r.rebuild(notes, NoteEntry::idFromFile);
        EXPECT_EQ(r.entry(QStringLiteral("b")), notes[1]);
        EXPECT_EQ(r.resolveToId(QStringLiteral("FIRST")), QStringLiteral("a"));
        r.rebuild(notes, NoteEntry::idFromFile);
        EXPECT_EQ(r.snapshot()(QStringLiteral("beta")), QStringLiteral("b"));
    }
    {
        SCOPED_TRACE("a note updated right after the rebuild keeps its keys");
        NoteResolver r;
        const auto notes = list();
        r.rebuild(notes, NoteEntry::idFromFile);
        auto renamed = note(QStringLiteral("b"), QStringLiteral("Gamma"));
        r.updateNote(renamed, QStringLiteral("b"));
        QCoreApplication::sendPostedEvents(&r);
        EXPECT_EQ(r.resolveToId(QStringLiteral("gamma")), QStringLiteral("b"));
        EXPECT_EQ(r.resolveToId(QStringLiteral("beta")), std::nullopt);
        EXPECT_EQ(r.entry(QStringLiteral("b")), renamed);
        r.rebuild(notes, NoteEntry::idFromFile);
        EXPECT_TRUE(r.handleTitleChange(QStringLiteral("a"), QStringLiteral("Alpha"), QStringLiteral("Delta")));
        QCoreApplication::sendPostedEvents(&r);
        EXPECT_EQ(r.resolveToId(QStringLiteral("delta")), QStringLiteral("a"));
        EXPECT_EQ(r.resolveToId(QStringLiteral("alpha")), QStringLiteral("a")) << "the old title as an alias";
    }
    {
        SCOPED_TRACE("an emptied index forgets the list at once");
        NoteResolver r;
        r.rebuild(list(), NoteEntry::idFromFile);
        r.rebuild({}, {});
        EXPECT_EQ(r.entry(QStringLiteral("a")), nullptr);
        EXPECT_EQ(r.resolveToId(QStringLiteral("alpha")), std::nullopt);
        QCoreApplication::sendPostedEvents(&r);
        EXPECT_EQ(r.resolveToId(QStringLiteral("beta")), std::nullopt);
    }
    // A large list's tables are built on a worker from what its entries
    // held at that turn of the event loop; a small one's at that turn.
    for (const int count : {2, 3000}) {
        SCOPED_TRACE(count);
        const auto longList = [&] {
            QList<std::shared_ptr<NoteEntry>> notes = list();
            for (int i = 2; i < count; ++i) notes.push_back(note(QStringLiteral("n%1").arg(i), QStringLiteral("Filler %1").arg(i)));
            return notes;
        };
        {
            SCOPED_TRACE("built by the event loop with no lookup");
            NoteResolver r;
            const auto notes = longList();
            r.rebuild(notes, NoteEntry::idFromFile);
            // Changed before the build: indexed as it is then.
            notes[0]->meta().title = QStringLiteral("Omega");
            QCoreApplication::sendPostedEvents(&r);
            // Changed after the build began: the index keeps what it built.
            notes[1]->meta().title = QStringLiteral("Zeta");
            EXPECT_EQ(r.resolveToId(QStringLiteral("omega")), QStringLiteral("a"));
            EXPECT_EQ(r.resolveToId(QStringLiteral("beta")), QStringLiteral("b"));
            EXPECT_EQ(r.resolveToId(QStringLiteral("zeta")), std::nullopt);
            EXPECT_EQ(r.entry(notes.back()->id()), notes.back());
        }
        {
            SCOPED_TRACE("a list replaced while its build runs");
            NoteResolver r;
            r.rebuild(longList(), NoteEntry::idFromFile);
            QCoreApplication::sendPostedEvents(&r);
            const auto other = QList<std::shared_ptr<NoteEntry>>{note(QStringLiteral("c"), QStringLiteral("Gamma"))};
            r.rebuild(other, NoteEntry::idFromFile);
            drainProcessPools();
            QCoreApplication::sendPostedEvents(&r);
            EXPECT_EQ(r.resolveToId(QStringLiteral("alpha")), std::nullopt);
            EXPECT_EQ(r.entry(QStringLiteral("a")), nullptr);
            EXPECT_EQ(r.entry(QStringLiteral("c")), other[0]);
            r.rebuild(longList(), NoteEntry::idFromFile);
            QCoreApplication::sendPostedEvents(&r);
            r.rebuild({}, {});
            drainProcessPools();
            EXPECT_EQ(r.resolveToId(QStringLiteral("beta")), std::nullopt);
            EXPECT_EQ(r.entry(QStringLiteral("b")), nullptr);
        }
        {
            SCOPED_TRACE("a note updated while the build runs keeps its keys");
            NoteResolver r;
            const auto notes = longList();
            r.rebuild(notes, NoteEntry::idFromFile);
            QCoreApplication::sendPostedEvents(&r);
            auto renamed = note(QStringLiteral("b"), QStringLiteral("Gamma"));
            r.updateNote(renamed, QStringLiteral("b"));
            EXPECT_EQ(r.resolveToId(QStringLiteral("gamma")), QStringLiteral("b"));
            EXPECT_EQ(r.resolveToId(QStringLiteral("beta")), std::nullopt);
            EXPECT_EQ(r.entry(QStringLiteral("b")), renamed);
            EXPECT_EQ(r.entry(QStringLiteral("a")), notes[0]);
        }
    }
}
