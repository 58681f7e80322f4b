// Code blocks of the vector PDF writer: how highlighter nodes become
// coloured lines, and when code is highlighted at all.
#include "export/renderers/pdf_semantic_renderer.h"

#include "../renderers/renderer_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

CodeHighlightNode text(const QString& t) {
    CodeHighlightNode n;
    n.isText = true;
    n.value = t;
    return n;
}

CodeHighlightNode token(const QString& cls, const QString& value) {
    CodeHighlightNode n;
    n.className = cls;
    n.value = value;
    return n;
}

CodeHighlightNode parent(std::optional<QString> cls, QList<CodeHighlightNode> children) {
    CodeHighlightNode n;
    n.className = std::move(cls);
    n.children = std::move(children);
    return n;
}

// Each line as "text@colour" pieces joined by "|"; no colour is "-".
QStringList describe(const QList<QList<pdf_text_spans::Piece>>& lines) {
    QStringList out;
    for (const auto& line : lines) {
        QStringList pieces;
        for (const auto& p : line) pieces << p.text + u'@' + (p.style.color ? p.style.color->name().toUpper() : QStringLiteral("-"));
        out << pieces.join(u'|');
    }
    return out;
}

}  // namespace

TEST(PdfCodeBlocks, LanguageNamesAndTokenColours) {
    const std::pair<const char*, const char*> names[] = {
        {"C++", "cpp"}, {"Objective-C", "objectivec"}, {"Dockerfile", "docker"}, {"  PY ", "python"},
        {"zsh", "bash"}, {"c#", "csharp"}, {"tex", "latex"}, {"Haskell", "haskell"},
    };
    for (const auto& [name, want] : names)
        EXPECT_EQ(code_highlighter::normalizeLanguage(QString::fromUtf8(name)), QString::fromLatin1(want)) << name;
    const std::pair<const char*, std::optional<const char*>> colours[] = {
        {"keyword", "#0000FF"}, {"string", "#A31515"}, {"title function_", "#795E26"}, {"title.class_", "#795E26"},
        {"meta-string", "#AF00DB"}, {"deletion", "#A31515"}, {"subst", "#000000"}, {"operator", std::nullopt},
        {"punctuation", std::nullopt}, {"unheard-of", std::nullopt},
    };
    for (const auto& [cls, want] : colours) {
        const std::optional<QString> got = PdfSemanticRenderer::highlightColor(QString::fromLatin1(cls));
        EXPECT_EQ(got.has_value(), want.has_value()) << cls;
        if (got && want) EXPECT_EQ(*got, QString::fromLatin1(*want)) << cls;
    }
    // Word's table has no "subst": its tokens keep their surroundings' colour there.
    EXPECT_FALSE(code_highlighter::tokenColor(QStringLiteral("subst")));
}

TEST(PdfCodeBlocks, NodesBecomeColouredLines) {
    // A string over a line feed is red on both lines; a classless node
    // passes its parent's colour on; a class of no colour keeps it too; an
    // empty line keeps a blank.
    const QList<CodeHighlightNode> nodes{
        token(QStringLiteral("keyword"), QStringLiteral("const")), text(QStringLiteral(" s = ")),
        token(QStringLiteral("string"), QStringLiteral("\"a\nb\"")), text(QStringLiteral(";\n\n")),
        parent(QStringLiteral("comment"), {text(QStringLiteral("// x ")), parent(std::nullopt, {text(QStringLiteral("y"))}),
                                           token(QStringLiteral("operator"), QStringLiteral("+"))}),
        token(QStringLiteral("title function_"), QStringLiteral("\nf")),
    };
    QList<PdfSemanticRenderer::HighlightSegment> segments;
    PdfSemanticRenderer::flattenHighlightNodes(nodes, segments, std::nullopt);
    ASSERT_EQ(segments.size(), 8);
    EXPECT_EQ(segments[5], (PdfSemanticRenderer::HighlightSegment{QStringLiteral("y"), QStringLiteral("#008000")}));
    EXPECT_EQ(segments[6], (PdfSemanticRenderer::HighlightSegment{QStringLiteral("+"), QStringLiteral("#008000")}));

    const PdfFontSet fonts;
    CodeBlockStyle style;
    style.fontSize = 9;
    const auto fake = [&](const QString&, const std::optional<QString>&) { return std::optional(nodes); };
    const auto lines = PdfSemanticRenderer::highlightCodeToSpanLines(QStringLiteral("ignored"), QStringLiteral("js"), fonts, style, fake);
    ASSERT_TRUE(lines);
    EXPECT_EQ(describe(*lines), (QStringList{QStringLiteral("const@#0000FF| s = @-|\"a@#A31515"),
                                             QStringLiteral("b\"@#A31515|;@-"), QStringLiteral(" @-"),
                                             QStringLiteral("// x @#008000|y@#008000|+@#008000"), QStringLiteral("f@#795E26")}));
    for (const auto& line : *lines)
        for (const auto& p : line) EXPECT_EQ(p.style.size, 9);
}

TEST(PdfCodeBlocks, WhatIsAskedOfTheHighlighter) {
    const PdfFontSet fonts;
    const CodeBlockStyle style;
    QList<std::optional<QString>> asked;
    const auto recording = [&](const QString&, const std::optional<QString>& language) -> std::optional<QList<CodeHighlightNode>> {
        asked << language;
        return std::nullopt;
    };
    // A name of blanks asks the highlighter to find the language itself.
    EXPECT_FALSE(PdfSemanticRenderer::highlightCodeToSpanLines(QStringLiteral("x"), QStringLiteral("   "), fonts, style, recording));
    EXPECT_FALSE(PdfSemanticRenderer::highlightCodeToSpanLines(QStringLiteral("x"), QStringLiteral("C++"), fonts, style, recording));
    EXPECT_EQ(asked, (QList<std::optional<QString>>{std::nullopt, QStringLiteral("cpp")}));
    // A highlighter that fails gives plain lines, not a failed export.
    const auto failing = [](const QString&, const std::optional<QString>&) -> std::optional<QList<CodeHighlightNode>> {
        throw std::runtime_error("lexer broke");
    };
    EXPECT_FALSE(PdfSemanticRenderer::highlightCodeToSpanLines(QStringLiteral("x"), QStringLiteral("cpp"), fonts, style, failing));
    // The shared lexer colours the languages it knows, by their usual names.
    const auto real = PdfSemanticRenderer::highlightCodeToSpanLines(QStringLiteral("int main() { return \"s\"; }"),
                                                                   QStringLiteral("C++"), fonts, style, &code_highlighter::highlight);
    ASSERT_TRUE(real);
    EXPECT_TRUE(describe(*real).join(u'|').contains(QStringLiteral("\"s\"@#A31515"))) << describe(*real).join(u'|').toStdString();
}
