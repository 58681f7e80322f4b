#pragma once
// A rich editor state without a window, on driven timers and clock: tests
// move time with advance(), run frames with frame() and see every draft the
// state hands its owner.
#include "core/blocks/block_side_data.h"
#include "core/blocks/virtual_nodes.h"
#include "core/doc_editor/edit_requests.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/rich_doc_editor/rich_doc_editor_frames.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"

#include <gtest/gtest.h>

namespace editor_state_fixture {

using namespace docedit;
using namespace std::chrono_literals;

inline NodePtr para(const QString& id, const QString& text, Metadata meta = {}) {
    return std::make_shared<ParagraphNode>(id, AttributedText(text), std::move(meta));
}

inline QList<NodePtr> paragraphs(int count, const QString& prefix = QStringLiteral("p")) {
    QList<NodePtr> nodes;
    for (int i = 0; i < count; ++i) nodes << para(prefix + QString::number(i), QStringLiteral("Paragraph %1").arg(i));
    return nodes;
}

class EditorStateTest : public ::testing::Test {
protected:
    void SetUp() override { blocks::qvClearAllTaskReminders(); }

    // Makes the state; `adjust` changes the parameters first. A test that
    // records what the state asks of its parts puts in its own ports.
    RichDocEditorState& make(const std::function<void(RichDocEditorParams&)>& adjust = {}) {
        RichDocEditorParams p;
        p.onDraftPayloadChanged = [this](const doc_codec::DraftPayload& d) { drafts.append(d); };
        p.onMarkdownChanged = [this](const QString& md) { markdownChanges.append(md); };
        p.onFooterWordCountChanged = [this](int n) { wordCounts.append(n); };
        if (adjust) adjust(p);
        auto made = std::make_unique<RichDocEditorState>(std::move(p), timers, timers->clock());
        RichDocEditorState& ref = *made;
        state = std::move(made);
        return ref;
    }

    void advance(std::chrono::milliseconds by) { timers->advance(by); }
    // One frame: the post-frame steps of the state run.
    void frame() { state->frames().runPostFrameCallbacks(); }

    void typeAt(const QString& id, int offset, const QString& text) {
        state->editor()->execute(request<InsertTextRequest>(DocumentPosition::text(id, offset), text));
        state->drafts().noteUserInput();
    }
    void caret(const QString& id, int offset) {
        state->editor()->execute(request<ChangeSelectionRequest>(DocumentSelection::collapsed(DocumentPosition::text(id, offset))));
    }
    // An input method holding a non-empty composing range in the node.
    void compose(const QString& id, int start, int end) {
        caret(id, end);
        state->editor()->execute(request<ChangeComposingRegionRequest>(
            DocumentRange{DocumentPosition::text(id, start), DocumentPosition::text(id, end)}));
    }
    void endComposition() { state->editor()->execute(request<ChangeComposingRegionRequest>(std::nullopt)); }

    QString textOf(const QString& id) const { return asText(state->document()->nodeById(id))->text().text(); }

    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::unique_ptr<RichDocEditorState> state;
    QList<doc_codec::DraftPayload> drafts;
    QStringList markdownChanges;
    QList<int> wordCounts;
};

}  // namespace editor_state_fixture
