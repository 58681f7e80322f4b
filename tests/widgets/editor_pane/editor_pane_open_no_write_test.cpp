// A note is written only when the user changed it: opening, idling and
// closing leave its file as it was, and a save after a real edit keeps every
// part of the stored note the editor does not show.
#include "editor_pane_fixture.h"

#include "support/json_text.h"
#include "core/blocks/virtual_nodes.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include <QtCore/QFileInfo>

namespace editor_pane_open_no_write_test {

using namespace editor_pane_test;

struct StoredCase {
    const char* name;
    const char* root;
    const char* blocks;
    // Root entries the editor cannot show: after an edit they stand where
    // they stood, their blocks unchanged.
    std::vector<const char*> kept;
};

// Each note starts with a paragraph "first" (the one typed into) and ends
// with a paragraph "last".
const std::vector<StoredCase>& storedCases() {
    static const std::vector<StoredCase> cases = {
        {"legacy link markup", R"j(["a","m","z"])j",
         R"j({"m":{"id":"m","type":"paragraph","content":{"text":"see [[Plan]] and [docs](notes.md)","spans":[]},"attrs":{}}})j",
         {}},
        {"bracketed text under a link to another note", R"j(["a","m","z"])j",
         R"j({"m":{"id":"m","type":"paragraph","content":{"text":"go [[x]] now","spans":[{"kind":"wiki","start":3,"end":7,"data":{"target":"y"}}]},"attrs":{}}})j",
         {}},
        {"a caption without its image", R"j(["a","c","z"])j",
         R"j({"c":{"id":"c","type":"image_caption","content":{"text":"lonely caption","spans":[]},"attrs":{"for_node_id":"gone"}}})j",
         {}},
        {"a raw HTML block", R"j(["a","h","z"])j",
         R"j({"h":{"id":"h","type":"raw","content":{"raw_kind":"html","raw":"<div class=\"x\">kept</div>"},"attrs":{}}})j",
         {"h"}},
        {"an unknown block kind", R"j(["a","u","z"])j",
         R"j({"u":{"id":"u","type":"sparkle","content":{"text":"future"},"attrs":{"glow":3}}})j",
         {"u"}},
        {"malformed root entries", R"j(["a",42,"ghost","s",{"odd":true},"z"])j", R"j({"s":"not a block"})j",
         {"42", "ghost", "s", R"j({"odd":true})j"}},
        {"empty blocks", R"j(["a","e1","e2","z"])j",
         R"j({"e1":{"id":"e1","type":"paragraph","content":{"text":"","spans":[]},"attrs":{}},
             "e2":{"id":"e2","type":"paragraph","content":{"text":"\u200b"},"attrs":{}}})j",
         {}},
    };
    return cases;
}

class OpenNoWriteTest : public EditorPaneTest {
protected:
    Json storedDoc(const StoredCase& c) {
        Json doc = Json::object();
        doc["root"] = parseJson(c.root);
        Json blocks = parseJson(c.blocks);
        blocks["a"] = primary_note::textBlock(QStringLiteral("a"), QStringLiteral("paragraph"), QStringLiteral("first"));
        blocks["z"] = primary_note::textBlock(QStringLiteral("z"), QStringLiteral("paragraph"), QStringLiteral("last"));
        doc["blocks"] = std::move(blocks);
        return doc;
    }

    std::shared_ptr<NoteEntry> noteStoring(const Json& doc) {
        auto note = newNote(QStringLiteral("Stored"));
        store->savePrimaryJsonDebounced(doc, note, note->id());
        runSync(store->flushPrimaryJson(note->id()));
        store->clearAllPrimaryJsonCache();
        return note;
    }

    QString fileOf(const std::shared_ptr<NoteEntry>& note) {
        return path(QStringLiteral("notes/") + note->id() + QStringLiteral(".json.enc"));
    }

    // `text` typed at the end of the first text block, the draft and its
    // save let run, the pane closed: the stored document.
    Json typeSaveAndClose(const std::shared_ptr<NoteEntry>& note, const QString& text) {
        EditorPaneState& pane = mount(note);
        typeAtEnd(pane, text);
        for (int i = 0; i < 6; ++i) {
            frame(pane);
            advance(500ms);
        }
        closeAll();
        const std::optional<Json> after = runSync(repo->readPrimaryJson(note->id()));
        return after ? *after : Json();
    }

    void closeAll() {
        panes.clear();
        settle();
        runSync(store->flushAllPrimaryJson());
    }

    // Opened, left alone past every timer the editor and the pane run, and
    // closed.
    void openIdleAndClose(const std::shared_ptr<NoteEntry>& note) {
        EditorPaneState& pane = mount(note);
        ASSERT_TRUE(pane.isLoaded());
        ASSERT_TRUE(editorOf(pane).params().footerNode) << "the footer's update is part of the case";
        for (int i = 0; i < 20; ++i) {
            // The link index catching up renews the header and footer, on a
            // busy machine seconds after the note opened.
            if (i == 1 || i == 5) {
                const QList<blocks::BacklinkEntry> incoming{{QStringLiteral("other-%1").arg(i), QStringLiteral("Linking note")}};
                editorOf(pane).virtualHeader().updateVirtualFooterNode(std::make_shared<blocks::NoteFooterNode>(note->id(), incoming));
                pane.part<EditorPaneHeader>()->linkIndexChanged();
            }
            frame(pane);
            advance(500ms);
        }
        closeAll();
    }
};

TEST_F(OpenNoWriteTest, OpeningAndClosingANoteWithoutAnEditLeavesItsFileAsItWas) {
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        auto note = noteStoring(storedDoc(c));
        const QString file = fileOf(note);
        const QByteArray before = vault_test::readBytes(file);
        ASSERT_FALSE(before.isEmpty());
        const QDateTime modified = QFileInfo(file).lastModified();
        const int writes = int(log.written.size());
        clock->advanceMs(5000);  // a rewrite would carry another time
        openIdleAndClose(note);
        EXPECT_EQ(int(log.written.size()), writes) << "the note store wrote the note";
        EXPECT_TRUE(vault_test::readBytes(file) == before) << "the sealed file changed";
        EXPECT_EQ(QFileInfo(file).lastModified(), modified);
        // Opened a second time it is still the same note.
        store->clearAllPrimaryJsonCache();
        openIdleAndClose(note);
        EXPECT_TRUE(vault_test::readBytes(file) == before) << "changed at the second opening";
    }
}

TEST_F(OpenNoWriteTest, ASaveAfterAnEditKeepsWhatTheEditorCannotShowInPlace) {
    for (const StoredCase& c : storedCases()) {
        SCOPED_TRACE(c.name);
        const Json original = storedDoc(c);
        const Json after = typeSaveAndClose(noteStoring(original), QStringLiteral("!"));
        ASSERT_TRUE(after.is_object());
        const Json& doc = after["doc"];
        ASSERT_EQ(textsOf(doc).value(0), QStringLiteral("first!")) << "the edit was written";
        // The kept entries in the stored order, between the same neighbours.
        std::vector<std::string> expected;
        for (const char* k : c.kept) expected.push_back(k);
        std::vector<std::string> found;
        std::optional<std::size_t> firstAt;
        std::optional<std::size_t> lastAt;
        for (std::size_t i = 0; i < doc["root"].size(); ++i) {
            const Json& entry = doc["root"][i];
            const std::string text = entry.is_string() ? entry.get<std::string>() : jsonText(entry);
            if (text == "a") firstAt = i;
            if (text == "z") lastAt = i;
            if (std::find(expected.begin(), expected.end(), text) != expected.end()) {
                EXPECT_TRUE(firstAt && !lastAt) << text << " moved out of its place";
                found.push_back(text);
            }
        }
        EXPECT_EQ(found, expected) << jsonText(doc["root"]);
        for (const char* k : c.kept) {
            const auto stored = original["blocks"].find(k);
            if (stored == original["blocks"].end()) continue;
            ASSERT_TRUE(doc["blocks"].contains(k)) << k;
            EXPECT_EQ(doc["blocks"][k], *stored) << k;
        }
        EXPECT_EQ(textsOf(doc).back(), QStringLiteral("last"));
    }
}

// Typing in a paragraph whose bracketed text lies under links to another
// note keeps those links: read as markup they would name a note "link".
TEST_F(OpenNoWriteTest, TypingBesideBracketedTextUnderALinkKeepsTheLink) {
    Json doc = Json::object();
    doc["root"] = Json::array({"w"});
    Json block = primary_note::textBlock(QStringLiteral("w"), QStringLiteral("paragraph"), QStringLiteral("[[link]] [[link]] "));
    block["content"]["spans"] = parseJson(R"([{"kind":"wiki","start":0,"end":8,"data":{"target":"note-id-1"}},
                                              {"kind":"wiki","start":9,"end":17,"data":{"target":"note-id-1"}}])");
    doc["blocks"]["w"] = block;
    const Json after = typeSaveAndClose(noteStoring(doc), QStringLiteral("x"));
    ASSERT_TRUE(after.is_object());
    const Json& written = after["doc"]["blocks"]["w"]["content"];
    EXPECT_EQ(written["text"], "[[link]] [[link]] x");
    // The two touching links to one note are one run in the editor.
    ASSERT_EQ(written["spans"].size(), 1u) << jsonText(written["spans"]);
    const Json& span = written["spans"][0];
    EXPECT_EQ(span["kind"], "wiki");
    EXPECT_EQ(span["data"]["target"], "note-id-1");
    EXPECT_EQ(span["start"], 0);
    EXPECT_EQ(span["end"], 17);
}

}  // namespace editor_pane_open_no_write_test
