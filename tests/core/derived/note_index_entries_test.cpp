// A rebuild fills its new index batch by batch, on whichever worker's turn it
// is, while later notes are read; that must give the same index as filling it
// from all the entries at once.
#include "core/derived/note_index_entries.h"
#include "core/derived/index_builders.h"
#include "support/coro.h"

#include "memory_vault.h"

#include <QtCore/QHash>
#include <QtCore/QThread>

#include <thread>

#include <gtest/gtest.h>

namespace {

// Notes whose entries cross batches: references to notes of other batches, one
// note linking a target several times out of turn, whiteboards, images, tags.
std::vector<std::pair<QString, Json>> mixedNotes(int count) {
    std::vector<std::pair<QString, Json>> notes;
    for (int i = 0; i < count; ++i) {
        const QString id = QString("n%1").arg(i, 3, 10, QChar('0'));
        Json note = noteJson(QString("Note %1 · 笔记").arg(i), {paragraph("p1", QString("text %1").arg(i))}, 100 + i);
        const QString far = QString("n%1").arg((i * 37) % count, 3, 10, QChar('0'));
        addRef(note, "r1", far);
        addRef(note, "r2", "hub");
        addRef(note, "r3", far, QString("again"));
        if (i % 9 == 0) {
            note["doc"]["blocks"]["c1"] = canvasBlock("c1", {{"k1", "hub", "Hub"}, {"k2", far, "Far"}},
                                                      {{"e1", "k1", "k2", {}}});
        }
        if (i % 4 == 0) {
            note["resources"] = Json{{"images", Json{{"img" + std::to_string(i % 3), Json::object()}}}};
        }
        addTag(note, QString("tag%1").arg(i % 7));
        addTag(note, "all");
        notes.emplace_back(id, note);
    }
    return notes;
}

// The plain fill, one thread, all entries at once: every note's references,
// then every note's whiteboard entries, resources, tags and search entry.
DerivedIndex fillAtOnce(std::vector<NoteIndexEntries> built) {
    DerivedIndex index(5);
    for (NoteIndexEntries& n : built) BacklinksBuilder::appendAll(index.mutableBacklinks(), n.refLinks);
    for (NoteIndexEntries& n : built) BacklinksBuilder::appendAll(index.mutableBacklinks(), n.canvasLinks);
    for (NoteIndexEntries& n : built) ResourceIndexBuilder::appendAll(index.mutableResources(), n.resources);
    for (NoteIndexEntries& n : built) TagIndexBuilder::appendAll(index.mutableTags(), n.tags);
    for (NoteIndexEntries& n : built) index.mutableSearch().insert(n.noteId, n.search);
    return index;
}

TEST(DerivedIndexFillTest, BatchByBatchOnWorkersMakesTheIndexOfAllEntriesAtOnce) {
    const std::vector<std::pair<QString, Json>> notes = mixedNotes(700);
    const DerivedIndex atOnce = fillAtOnce(buildNoteIndexEntries(notes, 5));
    ASSERT_EQ(atOnce.search().size(), 700);
    ASSERT_GT(atOnce.getInDegree("hub"), 700) << "the whiteboards link it too";

    // Batches of uneven sizes, an empty one among them.
    DerivedIndexFill fill(5, qsizetype(notes.size()));
    size_t at = 0;
    for (const size_t size : {size_t(1), size_t(0), size_t(128), size_t(3), size_t(300), size_t(700)}) {
        const size_t end = std::min(notes.size(), at + size);
        fill.add(buildNoteIndexEntries({notes.begin() + qsizetype(at), notes.begin() + qsizetype(end)}, 5));
        at = end;
    }
    const DerivedIndex filled = runSync(fill.finish());

    EXPECT_EQ(filled.toJson(), atOnce.toJson());
    EXPECT_EQ(filled.stats(), atOnce.stats());
    for (const QString id : {"n000", "n009", "n350", "n699"}) {
        EXPECT_EQ(filled.getTagsForNote(id), atOnce.getTagsForNote(id)) << id.toStdString();
        EXPECT_EQ(filled.getOutgoingLinksFrom(id), atOnce.getOutgoingLinksFrom(id)) << id.toStdString();
    }
    EXPECT_EQ(filled.getBacklinksTo("hub"), atOnce.getBacklinksTo("hub"));
}

// A batch whose turn comes while its reader still reads is left to that
// reader: it files it between its notes, or at its reading's end at the
// latest, when nothing else would come to file it.
TEST(DerivedIndexFillTest, ABatchLeftToItsReaderIsFiledByItsPollOrItsEnd) {
    const std::vector<std::pair<QString, Json>> notes = mixedNotes(60);
    const DerivedIndex atOnce = fillAtOnce(buildNoteIndexEntries(notes, 5));
    const auto entriesOf = [&](size_t from, size_t to) {
        return buildNoteIndexEntries({notes.begin() + qsizetype(from), notes.begin() + qsizetype(to)}, 5);
    };
    for (const bool polled : {true, false}) {
        SCOPED_TRACE(polled ? "polled" : "at its end");
        DerivedIndexFill fill(5, qsizetype(notes.size()));
        const int first = fill.nextNumber();
        const int second = fill.nextNumber();
        {
            DerivedIndexFill::Reading reading(fill);
            // Not its turn yet: the first batch is not in.
            reading.file(second, entriesOf(30, 60));
            // Another reader files the first and comes to the second while its reader still reads.
            std::thread other([&] {
                DerivedIndexFill::Reading theirs(fill);
                theirs.file(first, entriesOf(0, 30));
            });
            other.join();
            if (polled) reading.poll();
        }
        EXPECT_EQ(runSync(fill.finish()).toJsonText(), atOnce.toJsonText());
    }
}

// Batches read on the workers, each filed there (one left to the UI thread
// through deferred notes): a slow note holds one batch's reader, so the
// batches after it wait for their own readers while those read on, or go to
// whoever files the one before once their readers are done.
TEST(DerivedIndexFillTest, BatchesReadOnWorkersAreFiledInTheirOrder) {
    const std::vector<std::pair<QString, Json>> notes = mixedNotes(900);
    const DerivedIndex atOnce = fillAtOnce(buildNoteIndexEntries(notes, 5));
    QHash<QString, Json> byId;
    for (const auto& [id, json] : notes) byId.insert(id, json);
    constexpr size_t kBatch = 25;
    struct Case {
        const char* name;
        // The note whose read takes a while, and the batch whose notes are left to the UI thread.
        size_t slow;
        size_t deferredBatch;
    };
    for (const Case& c : {Case{"first batch slow", 3, 30}, Case{"middle batch slow", 410, 2},
                          Case{"last batch slow", 899, 35}, Case{"none slow", 900, 0}}) {
        SCOPED_TRACE(c.name);
        const QString slowId = c.slow < notes.size() ? notes[c.slow].first : QString();
        DerivedIndexFill fill(5, qsizetype(notes.size()));
        std::vector<QFuture<BuiltNotes>> batches;
        std::vector<int> numbers;
        for (size_t first = 0; first < notes.size(); first += kBatch) {
            QStringList ids;
            for (size_t i = first; i < std::min(notes.size(), first + kBatch); ++i) ids << notes[i].first;
            const bool deferAll = first / kBatch == c.deferredBatch;
            auto load = [&byId, slowId, deferAll](const QString& id) {
                if (deferAll) return WorkerNoteRead{std::nullopt, true};
                if (id == slowId) QThread::msleep(30);
                return WorkerNoteRead{byId.value(id), false};
            };
            numbers.push_back(fill.nextNumber());
            batches.push_back(loadNoteIndexEntriesInBackground(ids, load, 5, &fill, numbers.back()));
        }
        int filedOnWorkers = 0;
        for (size_t b = 0; b < batches.size(); ++b) {
            batches[b].waitForFinished();
            thread_hand_over::takenOver(batches[b]);
            BuiltNotes part = batches[b].takeResult();
            ASSERT_FALSE(part.error);
            if (part.filed) {
                ++filedOnWorkers;
                continue;
            }
            ASSERT_EQ(part.deferred.size(), kBatch);
            std::vector<std::pair<QString, Json>> deferred;
            for (const auto& [at, id] : part.deferred) deferred.emplace_back(id, byId.value(id));
            fill.add(numbers[b], buildNoteIndexEntries(std::move(deferred), 5));
        }
        EXPECT_EQ(filedOnWorkers, int(batches.size()) - 1);
        const DerivedIndex filled = runSync(fill.finish());
        EXPECT_EQ(filled.toJsonText(), atOnce.toJsonText());
    }
}

// A rebuild reserves the note maps for every note; in a vault where few
// notes carry tags or links, what it never filled is let go at the end, and
// the maps it leaves change as any others do.
TEST(DerivedIndexFillTest, RoomNoNoteFilledIsLetGoAndTheMapsChangeAfter) {
    constexpr int kNotes = 3000;
    std::vector<std::pair<QString, Json>> notes;
    for (int i = 0; i < kNotes; ++i) {
        const QString id = QString("n%1").arg(i, 4, 10, QChar('0'));
        Json note = noteJson(QString("Note %1").arg(i), {paragraph("p1", QString("text %1").arg(i))}, 100 + i);
        if (i % 100 == 0) {
            addRef(note, "r1", QString("n%1").arg((i + 7) % kNotes, 4, 10, QChar('0')));
            addTag(note, QString("tag%1").arg(i % 3));
        }
        notes.emplace_back(id, note);
    }
    DerivedIndex atOnce = fillAtOnce(buildNoteIndexEntries(notes, 5));
    DerivedIndexFill fill(5, kNotes);
    for (size_t at = 0; at < notes.size(); at += 400) {
        const size_t end = std::min(notes.size(), at + 400);
        fill.add(buildNoteIndexEntries({notes.begin() + qsizetype(at), notes.begin() + qsizetype(end)}, 5));
    }
    DerivedIndex filled = runSync(fill.finish());
    ASSERT_EQ(filled.toJsonText(), atOnce.toJsonText());

    // 30 tagged notes under 3 tags, 30 links to 30 targets: room for a few
    // dozen keys, where every note had a slot and two buckets.
    EXPECT_LE(filled.tags().slotRoom(), 64);
    EXPECT_LE(filled.tags().bucketRoom(), 128);
    EXPECT_LE(filled.backlinks().slotRoom(), 128);
    EXPECT_LE(filled.backlinks().bucketRoom(), 256);
    EXPECT_EQ(filled.resources().slotRoom(), 0);
    EXPECT_EQ(filled.search().slotRoom(), kNotes) << "a full map keeps its room";

    // The same changes on both: a tag and a link added to notes that had
    // none (the maps grow again), a tagged note removed, a search entry
    // replaced and one removed.
    for (DerivedIndex* index : {&filled, &atOnce}) {
        for (const int i : {1, 2, 1500, 2999}) {
            TagIndexEntry tag;
            tag.noteId = notes[size_t(i)].first;
            tag.updatedAt = 7;
            tag.tagId = QString("new%1").arg(i % 2);
            index->mutableTags().append(tag.tagId, tag);
            BacklinkIndexEntry link;
            link.noteId = notes[size_t(i)].first;
            link.updatedAt = 7;
            link.targetNoteId = "n0000";
            link.refId = "late";
            index->mutableBacklinks().append(link.targetNoteId, link);
        }
        index->mutableTags().removeNote("n0100");
        index->mutableBacklinks().removeNote("n0100");
        SearchIndexEntry changed = *index->search().find("n0005");
        changed.title = "Changed";
        index->mutableSearch().insert("n0005", changed);
        index->mutableSearch().remove("n0006");
    }
    EXPECT_EQ(filled.toJsonText(), atOnce.toJsonText());
    for (const QString id : {"n0001", "n0100", "n0200", "n2999"}) {
        EXPECT_EQ(filled.getTagsForNote(id), atOnce.getTagsForNote(id)) << id.toStdString();
        EXPECT_EQ(filled.getOutgoingLinksFrom(id), atOnce.getOutgoingLinksFrom(id)) << id.toStdString();
    }
    EXPECT_EQ(filled.getBacklinksTo("n0000").size(), 4);
    EXPECT_EQ(filled.getNotesWithTag("new1"), atOnce.getNotesWithTag("new1"));
    EXPECT_EQ(filled.search().find("n0005")->title, "Changed");
    EXPECT_FALSE(filled.search().contains("n0006"));
}

}  // namespace
