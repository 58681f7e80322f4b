#include "services/enc_store/vault_fixture.h"
#include "services/note_service/note_service.h"

using namespace vault_test;

namespace {

class RecordingDerived : public DerivedIndexUpdates {
public:
    bool initialized = true;
    QStringList updated;
    bool isInitialized() const override { return initialized; }
    void updateNoteDebounced(const QString& noteId) override { updated << noteId; }
};

}  // namespace

TEST_F(VaultTest, SaveNoteCopiesListedFieldsAndStampsOnlyWhenTheyChanged) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Old")));
    NoteService svc(clock);
    RecordingDerived derived;
    svc.setDerivedIndex(&derived);

    auto entry = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                             NoteMeta(QStringLiteral("Old")), QString());
    entry->setTitle(QStringLiteral("New"));
    entry->setTags({QStringLiteral("t")});
    entry->meta().kind = NoteKind::task;
    entry->meta().dueDateMs = 55;
    entry->meta().isDeck = true;
    entry->meta().hidden = true;

    clock->setMs(2'000'000);
    EXPECT_TRUE(runSync(svc.saveNote(entry)));
    EXPECT_FALSE(entry->isDirty());
    EXPECT_EQ(entry->meta().updatedMs, 2'000'000);
    EXPECT_EQ(entry->meta().createdMs, 2'000'000);
    IndexRecord r = *repo->recordCopy(rec.id);
    EXPECT_EQ(r.title, QStringLiteral("New"));
    EXPECT_EQ(r.tags, QStringList{QStringLiteral("t")});
    EXPECT_EQ(r.kind, QStringLiteral("task"));
    EXPECT_EQ(r.dueDateMs, 55);
    EXPECT_TRUE(r.isDeck && r.hidden);
    EXPECT_EQ(derived.updated, QStringList{rec.id});

    // Unchanged: the entry keeps its time, the record is still written.
    clock->setMs(3'000'000);
    const QByteArray before = read(QStringLiteral("index.json.enc"));
    EXPECT_TRUE(runSync(svc.saveNote(entry)));
    EXPECT_EQ(entry->meta().updatedMs, 2'000'000);
    EXPECT_NE(read(QStringLiteral("index.json.enc")), before);
    EXPECT_EQ(repo->recordCopy(rec.id)->updated, 3'000'000);

    derived.initialized = false;
    runSync(svc.saveNote(entry));
    EXPECT_EQ(derived.updated.size(), 2) << "no derived update while the service is not running";
}

// An outside client made the note a deck note after its editor read it: the
// editor's save, which knows nothing of the deck, keeps it one.
TEST_F(VaultTest, AnEditorsSaveKeepsADeckNoteADeckNote) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("Talk")));
    NoteService svc(clock);
    auto deck = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                            NoteMeta(QStringLiteral("Talk")), QString());
    deck->meta().isDeck = true;
    EXPECT_TRUE(runSync(svc.saveNote(deck)));
    ASSERT_TRUE(repo->recordCopy(rec.id)->isDeck);
    auto entry = std::make_shared<NoteEntry>(repo->layout().noteFile(rec.id, QStringLiteral(".md.enc")),
                                             NoteMeta(QStringLiteral("Talk")), QString());
    entry->setTitle(QStringLiteral("Talk notes"));
    EXPECT_TRUE(runSync(svc.saveNote(entry)));
    EXPECT_EQ(repo->recordCopy(rec.id)->title, QStringLiteral("Talk notes"));
    EXPECT_TRUE(repo->recordCopy(rec.id)->isDeck);
}

TEST_F(VaultTest, SaveNoteRefusesAMaskedEntry) {
    auto repo = open(QStringLiteral("pw"));
    const IndexRecord rec = runSync(repo->createNote(QStringLiteral("note"), {}, QStringLiteral("T")));
    auto masked = NoteEntry::fromIndexRecord(*repo->recordCopy(rec.id), root);
    masked->setTitle(QStringLiteral("changed"));
    const auto state = folderState();
    NoteService svc(clock);
    EXPECT_FALSE(runSync(svc.saveNote(masked)));
    EXPECT_EQ(folderState(), state);
    EXPECT_EQ(repo->recordCopy(rec.id)->title, QStringLiteral("T"));
}
