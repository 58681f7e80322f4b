// Two-space indentation and Enter's kept indentation in the code editors.
#include "core/diagram/mermaid_code_edits.h"

#include <gtest/gtest.h>

namespace tessik::test_mermaid_code_edits {

using namespace mermaid_code_edits;

TEST(MermaidCodeEdits, IndentAndOutdentOneLine) {
    EXPECT_EQ(indent(QStringLiteral("a"), 0, 0), (Edit{"  a", 2, 2}));
    // Outdent only when the two spaces stand before the caret.
    EXPECT_EQ(outdent(QStringLiteral("  a"), 2, 2), (Edit{"a", 0, 0}));
    EXPECT_EQ(outdent(QStringLiteral("  a"), 1, 1), (Edit{"  a", 1, 1}));
    EXPECT_EQ(outdent(QStringLiteral("x\n    b"), 7, 7), (Edit{"x\n  b", 5, 5}));
    EXPECT_EQ(indent(QStringLiteral("ab"), 2, 0), (Edit{"  ", 2, 2}));
    EXPECT_FALSE(indent(QStringLiteral("a"), -1, -1));
    EXPECT_FALSE(outdent(QStringLiteral("a"), 0, -1));
    EXPECT_FALSE(newline(QStringLiteral("a"), -1, 0));
}

TEST(MermaidCodeEdits, IndentAndOutdentSeveralLinesKeepTheSelectedCharacters) {
    const QString text = QStringLiteral("graph TD\nA --> B\n  B --> C\nD");
    // From the middle of line 1 to the middle of line 3.
    const auto in = indent(text, 3, 21);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->text, "  graph TD\n  A --> B\n    B --> C\nD");
    EXPECT_EQ(in->text.mid(in->selectionStart, in->selectionEnd - in->selectionStart),
              "ph TD\n  A --> B\n    B ");
    // A selection ending at a line's very start still indents that line.
    EXPECT_EQ(indent(QStringLiteral("a\nb"), 0, 2)->text, "  a\n  b");

    const auto out = outdent(in->text, in->selectionStart, in->selectionEnd);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->text, text);
    EXPECT_EQ(out->selectionStart, 3);
    EXPECT_EQ(out->selectionEnd, 21);
    // One space goes when there are not two; lines without any stay.
    EXPECT_EQ(outdent(QStringLiteral(" a\nb\n   c"), 0, 8)->text, "a\nb\n c");
    EXPECT_EQ(outdent(QStringLiteral("a\nb"), 0, 3), (Edit{"a\nb", 0, 3}));
}

TEST(MermaidCodeEdits, EnterKeepsTheLinesIndentation) {
    EXPECT_EQ(newline(QStringLiteral("    A --> B"), 11, 11), (Edit{"    A --> B\n    ", 16, 16}));
    EXPECT_EQ(newline(QStringLiteral("graph"), 0, 0), (Edit{"\ngraph", 1, 1}));
    // Only the whitespace before the caret counts, and a selection is replaced.
    EXPECT_EQ(newline(QStringLiteral("  \tab cd"), 3, 6), (Edit{"  \t\n  \tcd", 7, 7}));
    EXPECT_EQ(newline(QStringLiteral("x\n  "), 3, 3), (Edit{"x\n \n  ", 5, 5}));
}

}  // namespace tessik::test_mermaid_code_edits
