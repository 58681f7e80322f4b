// A rebuild fills its new index batch by batch, on whichever worker's turn it
// is, while later notes are read; that must give the same index as filling it
// from all the entries at once.
#include "core/derived/note_index_entries.h"
#include "core/derived/index_builders.h"
#include "support/coro.h"

#include "memory_vault.h"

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

}  // namespace
