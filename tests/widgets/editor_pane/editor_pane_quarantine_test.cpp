// A note the integrity check moved to quarantine stays listed by its record:
// its pane does not open it, says where its files went, and never writes an
// empty note under its id, whatever reaches the editor.
#include "editor_pane_fixture.h"

#include "core/repair/repair_service.h"

namespace editor_pane_quarantine_test {

using namespace editor_pane_test;

class EditorPaneQuarantineTest : public EditorPaneTest {};

TEST_F(EditorPaneQuarantineTest, AQuarantinedNoteIsNotOpenedAndNeverWritten) {
    auto note = newNote(QStringLiteral("Broken"), {QStringLiteral("lost words")});
    const QString file = QStringLiteral("notes/") + note->id() + QStringLiteral(".json.enc");
    const QString kept = QStringLiteral(".quarantine/20270102T011430/") + note->id() + QStringLiteral("/") + note->id() +
                         QStringLiteral(".json.enc");
    write(kept, read(file));
    dropStoredDocument(note);

    EditorPaneState& pane = mount(note);
    EXPECT_TRUE(pane.isQuarantined());
    EXPECT_TRUE(pane.quarantineNotice().contains(QStringLiteral(".quarantine/20270102T011430"))) << qPrintable(pane.quarantineNotice());
    if (pane.editorItem()) typeAtEnd(pane, QStringLiteral("typed"));
    pane.flushSaveChain();
    for (int i = 0; i < 5; ++i) {
        frame(pane);
        advance(1s);
    }
    runSync(store->flushAllPrimaryJson());
    EXPECT_FALSE(exists(file)) << "an empty note was written under the quarantined note's id";
    EXPECT_FALSE(exists(QStringLiteral("history/") + note->id()));

    // An ordinary note whose document went missing still gets one when typed into.
    auto plain = newNote(QStringLiteral("Plain"), {QStringLiteral("words")});
    dropStoredDocument(plain);
    EXPECT_FALSE(mount(plain).isQuarantined());
}

}  // namespace editor_pane_quarantine_test
