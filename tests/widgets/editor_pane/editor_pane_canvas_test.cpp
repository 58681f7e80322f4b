// A note holding a whiteboard that one value makes unreadable: opening the
// note and editing its text must write the board back as it was stored, not
// the empty board a reader that gives up would leave.
#include "editor_pane_fixture.h"

#include "models/canvas/canvas_repair.h"
#include "models/primary_json_inject.h"
#include "support/json_text.h"

namespace editor_pane_canvas_test {

using namespace editor_pane_test;

const Json* canvasOf(const Json& doc) {
    for (const Json& id : doc["root"]) {
        const Json& b = doc["blocks"][id.get<std::string>()];
        if (b.value("type", std::string()) == "canvas") return &b["content"]["canvas_data"];
    }
    return nullptr;
}

TEST_F(EditorPaneTest, AnUnreadableBoardSurvivesAnOpenAndAnEditAsStored) {
    const Json board = parseJson(R"({"version":2,"nodes":[{"id":"keep","type":"text","x":0,"y":0,"text":"Tent"},
        {"id":"bad","width":"200","text":"Stove"}],"edges":[{"id":"e","from":"keep","to":"bad"}],
        "viewport":{"zoom":1.5,"x":3},"custom":"kept as stored"})");
    auto note = newNote(QStringLiteral("Camp"), {QStringLiteral("first line")});
    Json document = *runSync(repo->readPrimaryJson(note->id()));
    injectCanvasIntoPrimaryJson(QStringLiteral("append"), board, document, 1, 1);
    store->savePrimaryJsonDebounced(document["doc"], note, note->id());
    runSync(store->flushPrimaryJson(note->id()));
    store->clearAllPrimaryJsonCache();

    EditorPaneState& pane = mount(note);
    ASSERT_TRUE(pane.isLoaded());
    const int writes = int(log.written.size());
    typeAtEnd(pane, QStringLiteral(" and more"));
    advance(3s);
    ASSERT_TRUE(pumpUntil([&] { return int(log.written.size()) > writes; }));
    const Json saved = *runSync(repo->readPrimaryJson(note->id()));
    EXPECT_EQ(textsOf(saved["doc"]).first(), QStringLiteral("first line and more"));
    const Json* kept = canvasOf(saved["doc"]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(jsonText(*kept), jsonText(board)) << "the stored board, byte for byte";

    // The board itself opens read-only over what is stored.
    const CanvasRepairGate gate(*kept);
    EXPECT_TRUE(gate.readOnly());
    EXPECT_EQ(gate.data().nodes.size(), 1);
}

}  // namespace editor_pane_canvas_test
