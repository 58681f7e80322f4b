// Markdown put into an open note from outside: at the caret, at the end, or
// replacing everything; each undone in one step.
#include "editor_state_fixture.h"

#include "core/doc_codec/codec_chars.h"
#include "widgets/rich_doc_editor/rich_doc_editor_history.h"
#include "widgets/rich_doc_editor/rich_doc_editor_loading.h"
#include "widgets/rich_doc_editor/rich_doc_editor_undo.h"
#include "widgets/rich_doc_editor/editor_text_helpers.h"
#include "widgets/rich_doc_editor/rich_doc_editor_markdown.h"

namespace editor_insertion_test {

using namespace editor_state_fixture;

class EditorInsertionTest : public EditorStateTest {
protected:
    RichDocEditorState& open(QList<NodePtr> nodes) {
        auto& s = make([](RichDocEditorParams& p) { p.footerNode = std::make_shared<blocks::NoteFooterNode>(); });
        s.initEditorWithNodes(std::move(nodes));
        frame();
        return s;
    }
    QStringList texts() const {
        QStringList out;
        for (const NodePtr& n : state->document()->nodes()) {
            if (n->id() == blocks::kVirtualFooterId) {
                out << QStringLiteral("<footer>");
            } else if (auto* t = asText(n)) {
                const QString text = t->text().text();
                out << (text == doc_codec::kZwsp                                ? QStringLiteral("~")
                        : isEffectivelyEmptyText(text) ? QString()
                                                                           : text);
            }
        }
        return out;
    }
};

TEST_F(EditorInsertionTest, AtTheCaret) {
    struct Case {
        const char* name;
        QString caretNode;
        QStringList expected;
    };
    // "~" stands for the caret paragraph's zero-width space.
    const QList<Case> cases{
        {"an empty paragraph is replaced", QStringLiteral("empty"),
         {QStringLiteral("first"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("last"), QStringLiteral("<footer>")}},
        {"a paragraph keeps its text", QStringLiteral("first"),
         {QStringLiteral("first"), QStringLiteral("A"), QStringLiteral("B"), QString(), QStringLiteral("last"),
          QStringLiteral("<footer>")}},
        {"at the end a caret paragraph follows, before the footer", QStringLiteral("last"),
         {QStringLiteral("first"), QString(), QStringLiteral("last"), QStringLiteral("A"), QStringLiteral("B"),
          QStringLiteral("~"), QStringLiteral("<footer>")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& s = open({para(QStringLiteral("first"), QStringLiteral("first")), para(QStringLiteral("empty"), QStringLiteral(" \u200B ")),
                        para(QStringLiteral("last"), QStringLiteral("last"))});
        caret(c.caretNode, 0);
        drafts.clear();
        markdownChanges.clear();
        s.loading().insertMarkdownAtCursorFromOutside(QStringLiteral("A\n\nB\n"));
        const QStringList got = texts();
        EXPECT_EQ(got, c.expected) << got.join('|').toStdString();
        const auto sel = s.getCurrentSelection();
        ASSERT_TRUE(sel);
        EXPECT_EQ(textOf(sel->extent.nodeId), "B");
        EXPECT_EQ(sel->extent.position.offset, 1) << "the caret ends the inserted text";
        ASSERT_EQ(drafts.size(), 1);
        ASSERT_EQ(markdownChanges.size(), 1);
        EXPECT_EQ(markdownChanges.first(), s.markdown().exportMarkdown());
        EXPECT_TRUE(drafts.first().json().contains("\"A\""));

        advance(1s);
        s.undo().undoWys();
        EXPECT_EQ(texts(), (QStringList{QStringLiteral("first"), QString(), QStringLiteral("last"), QStringLiteral("<footer>")}))
            << "one undo step";
    }
}

TEST_F(EditorInsertionTest, WithoutACaretAtTheEndBeforeTheFooter) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("text"))});
    s.setSelection(std::nullopt);
    s.loading().insertMarkdownAtCursorFromOutside(QStringLiteral("- item\n"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("text"), QStringLiteral("item"), QStringLiteral("~"), QStringLiteral("<footer>")}));
    EXPECT_FALSE(s.getCurrentSelection()) << "the selection is left alone";
    EXPECT_EQ(s.history().undoStack().size(), 1);
}

TEST_F(EditorInsertionTest, ReplacingEverythingIsOneUndoStep) {
    auto& s = open({para(QStringLiteral("a"), QStringLiteral("mine")), para(QStringLiteral("b"), QStringLiteral("also mine"))});
    s.loading().replaceAllMarkdownFromOutside(QStringLiteral("# Template\n\nbody\n"));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Template"), QStringLiteral("body"), QStringLiteral("<footer>")}));
    EXPECT_EQ(markdownChanges.last(), "# Template\n\nbody\n");
    ASSERT_FALSE(drafts.isEmpty());
    EXPECT_TRUE(drafts.last().json().contains("Template"));
    frame();  // the new content's own first entry
    EXPECT_TRUE(s.undo().canUndo());

    s.undo().undoWys();
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("mine"), QStringLiteral("also mine"), QStringLiteral("<footer>")}));
    EXPECT_EQ(s.history().redoStack().size(), 1);
    s.undo().redoWys();
    EXPECT_EQ(texts().first(), "Template");
}

TEST(RichDocEditorTextUtilities, SplitKeepsSpansAndEmptinessIgnoresZeroWidthSpaces) {
    AttributedText text(QStringLiteral("abcdef"));
    text.addAttribution(named(attr::kBold), 2, 4);
    const auto [before, after] = splitAttributedTextKeepingSpans(text, 3);
    EXPECT_EQ(before.text(), "abc");
    EXPECT_EQ(after.text(), "def");
    ASSERT_EQ(before.spans().size(), 1);
    EXPECT_EQ(before.spans().first().start, 2);
    EXPECT_EQ(before.spans().first().end, 2);
    ASSERT_EQ(after.spans().size(), 1);
    EXPECT_EQ(after.spans().first().start, 0);
    EXPECT_EQ(after.spans().first().end, 1);

    const auto [none, all] = splitAttributedTextKeepingSpans(text, 99);
    EXPECT_EQ(none.text(), "abcdef");
    EXPECT_TRUE(all.text().isEmpty());

    EXPECT_TRUE(isEffectivelyEmptyText(QStringLiteral(" \u200B\u200B \t")));
    EXPECT_FALSE(isEffectivelyEmptyText(QStringLiteral("\u200Bx")));
}

}  // namespace editor_insertion_test
