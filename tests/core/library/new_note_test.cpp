#include "core/library/new_note.h"

#include "models/note_model.h"
#include "services/enc_store/vault_fixture.h"

using namespace vault_test;

TEST_F(VaultTest, ANewNoteIsWrittenBeforeItIsHandedOver) {
    auto repo = open(QStringLiteral("pw"));
    const std::shared_ptr<NoteEntry> entry = runSync(library::createNote(repo, QStringLiteral("Dec 5, 2026 07:03")));
    ASSERT_TRUE(entry);
    // The record is in the index and the first document on disk, so the
    // editor's first save has something to replace.
    ASSERT_EQ(repo->allRecords().size(), 1);
    EXPECT_EQ(repo->allRecords().front().id, entry->id());
    EXPECT_EQ(repo->allRecords().front().kind, QStringLiteral("journal"));
    EXPECT_EQ(indexDocument(*repo)["items"][0]["title"], "Dec 5, 2026 07:03");
    const std::optional<Json> doc = runSync(repo->readPrimaryJson(entry->id()));
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ((*doc)["doc"]["root"].size(), 1u) << "one empty paragraph to type into";
    EXPECT_EQ(entry->file(), repo->layout().noteFile(entry->id(), QStringLiteral(".md.enc")));
}
