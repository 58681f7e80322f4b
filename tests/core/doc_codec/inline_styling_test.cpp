#include "codec_fixtures.h"

#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/inline_styling.h"
#include "core/doc_codec/legacy_normalization.h"
#include "core/doc_editor/editor.h"

#include <gtest/gtest.h>

namespace inline_styling_test {

using namespace codec_fixtures;

// What a styled line leaves in a draft: its visible text and spans.
std::string visibleOf(const QString& line) {
    return json::dump(doc_codec::paragraphToVisibleTextAndSpans(doc_codec::toDisplayWithStyling(line))).toStdString();
}

TEST(InlineStyling, StyledLines) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"plain text", R"({"text":"plain text","spans":[]})"},
        {"**b** *i* ~~s~~ <u>u</u> <SUP>p</SUP> <sub>d</sub> `c`",
         R"({"text":"b i s u p d c","spans":[{"kind":"bold","start":0,"end":0},{"kind":"italic","start":2,"end":2},)"
         R"({"kind":"underline","start":6,"end":6},{"kind":"strike","start":4,"end":4},{"kind":"superscript","start":8,"end":8},)"
         R"({"kind":"subscript","start":10,"end":10},{"kind":"code","start":12,"end":12}]})"},
        {"*a **b** c*", R"({"text":"a b c","spans":[{"kind":"bold","start":2,"end":2},{"kind":"italic","start":0,"end":4}]})"},
        {"`a **b**`", R"({"text":"a b","spans":[{"kind":"bold","start":2,"end":2},{"kind":"code","start":0,"end":2}]})"},
        {"``", R"({"text":"","spans":[]})"},
        {"a ** b", R"({"text":"a ** b","spans":[]})"},
        {"**x** $y^2$ z",
         R"({"text":"x \uFFFC z","spans":[{"kind":"bold","start":0,"end":0},{"kind":"math_inline_new","start":2,"end":2,"data":{"latex":"y^2"}}]})"},
        {"[[Plan|the plan]] and [docs](notes.md)",
         R"({"text":"the plan and docs","spans":[{"kind":"link","data":{"url":"notes.md"},"start":13,"end":16},)"
         R"({"kind":"wiki","data":{"target":"Plan"},"start":0,"end":7}]})"},
        {"see https://e.org/x.", R"({"text":"see https://e.org/x.","spans":[{"kind":"link","data":{"url":"https://e.org/x"},"start":4,"end":18}]})"},
        {"中www.e.org", R"({"text":"中www.e.org","spans":[{"kind":"link","data":{"url":"https://www.e.org"},"start":1,"end":9}]})"},
        {"awww.e.org", R"({"text":"awww.e.org","spans":[]})"},
        {"`https://e.org`", R"({"text":"https://e.org","spans":[{"kind":"code","start":0,"end":12}]})"},
        {"\\$5 and $$x$$", R"({"text":"\\$5 and $$x$$","spans":[]})"},
        {"![img](a.png)", R"x({"text":"![img](a.png)","spans":[]})x"},
        {"$a$ \u2066x\u2066",
         R"({"text":"\uFFFC x","spans":[{"kind":"math_inline","start":2,"end":2},{"kind":"math_inline_new","start":0,"end":0,"data":{"latex":"a"}}]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleOf(QString::fromUtf8(c.line)), json::dump(parseJson(c.expected)).toStdString()) << c.line;
    }
}

TEST(InlineStyling, SentinelsStayHiddenInTheEditorText) {
    const AttributedText t = doc_codec::toDisplayWithStyling(QStringLiteral("``x"));
    EXPECT_EQ(t.text(), QStringLiteral("\u2063\u2063x"));
    EXPECT_TRUE(t.hasAttributionIdAt(0, QStringLiteral("inline_code_marker")));
    EXPECT_TRUE(t.hasAttributionIdAt(1, QStringLiteral("inline_code_marker")));
    EXPECT_FALSE(t.hasAttributionIdAt(2, QStringLiteral("inline_code_marker")));
    // An empty U+2066 pair is left alone.
    EXPECT_TRUE(doc_codec::toDisplayWithStyling(QStringLiteral("\u2066\u2066")).spans().isEmpty());
    const AttributedText fenced = doc_codec::toDisplayWithStyling(QStringLiteral("**a** `b` $c$"), true);
    EXPECT_EQ(fenced.text(), QStringLiteral("**a** `b` $c$"));
    EXPECT_TRUE(fenced.spans().isEmpty());
    EXPECT_TRUE(fenced.placeholders().isEmpty());
}

TEST(InlineStyling, DollarFormulasToPlaceholders) {
    struct Case {
        const char* text;
        const char* expected;
        QStringList latex;
    };
    const Case cases[] = {
        {"a $x$ b $$y$$ c", "a \uFFFC b $$y$$ c", {QStringLiteral("x")}},
        {"\\$x$ $", "\\$x\uFFFC", {QStringLiteral(" ")}},
        {"$a$$b$", "\uFFFCb$", {QStringLiteral("a$")}},
        {"$ unclosed", "$ unclosed", {}},
    };
    for (const Case& c : cases) {
        QStringList latex;
        EXPECT_EQ(doc_codec::replaceInlineMathDollarWithPlaceholder(QString::fromUtf8(c.text), latex), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(latex, c.latex) << c.text;
    }
}

TEST(LegacyNormalisation, DollarFormulasInText) {
    // A sign that does not close (blank before it, or a digit after) may open the next formula.
    const AttributedText cost = doc_codec::normalizeLegacyInlineMathDollarInAttributedText(AttributedText(QStringLiteral("From $5 to $x$")));
    EXPECT_EQ(cost.text(), QStringLiteral("From $5 to \uFFFC"));
    EXPECT_TRUE(cost.hasAttributionAt(11, std::make_shared<QvMathInlineAttribution>(QStringLiteral("x"))));
    for (const char* unchanged : {"a \\$b$ c", "x $$y$$", "no dollars", "Cost $5 and $10", "$ x$ and $y $", "$x$5"}) {
        const AttributedText t(QString::fromUtf8(unchanged));
        EXPECT_EQ(doc_codec::normalizeLegacyInlineMathDollarInAttributedText(t), t) << unchanged;
    }
    const AttributedText whole =
        doc_codec::normalizeLegacyInlineMathDollarInAttributedText(at(QStringLiteral("a $x$ b"), {{nm(attr::kBold), 0, 6}}));
    EXPECT_TRUE(whole.hasAttributionThroughout(nm(attr::kBold), 0, 4));
    const AttributedText inner =
        doc_codec::normalizeLegacyInlineMathDollarInAttributedText(at(QStringLiteral("a $x$ b"), {{nm(attr::kBold), 3, 3}}));
    EXPECT_FALSE(inner.hasAttributionAt(2, nm(attr::kBold)));

    const QList<NodePtr> nodes = {
        para(QStringLiteral("p"), QStringLiteral("a $x$")),
        para(QStringLiteral("c"), QStringLiteral("a $x$"), {{QStringLiteral("blockType"), attrVar(QStringLiteral("code_block"))}}),
        std::make_shared<TaskNode>(QStringLiteral("t"), AttributedText(QStringLiteral("$y$")), true, 3),
    };
    const QList<NodePtr> out = doc_codec::normalizeLegacyInlineMathDollarInNodes(nodes);
    EXPECT_NE(out[0], nodes[0]);
    EXPECT_TRUE(out[0]->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("paragraph")));
    EXPECT_EQ(out[1], nodes[1]);
    auto* task = nodeAs<TaskNode>(out[2]);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->text().text(), QStringLiteral("\uFFFC"));
    EXPECT_TRUE(task->isComplete());
    EXPECT_EQ(task->indent(), 3);
}

TEST(LegacyNormalisation, LinksToVisibleTextAndCaret) {
    const auto [spans, visible] =
        doc_codec::legacyLinksToNativeTextAndSpans(QStringLiteral("See [[Plan|the plan]] and [docs](notes.md) ![i](x.png)"));
    EXPECT_EQ(visible, QStringLiteral("See the plan and docs ![i](x.png)"));
    EXPECT_EQ(json::dump(spans).toStdString(),
              R"([{"kind":"wiki","start":4,"end":11,"data":{"target":"Plan"}},{"kind":"link","start":17,"end":20,"data":{"url":"notes.md"}}])");

    struct Caret {
        const char* text;
        int caret;
        int expected;
    };
    const Caret carets[] = {
        {"[[Plan|the plan]]", 17, 8},   // after the link
        {"[[Plan|the plan]]", 3, 0},    // between P and l: start of the shown text
        {"[[Plan|the plan]]", 11, 4},   // inside the shown text
        {"x [[Plan]] y", 5, 3},         // inside a link without label
        {"a [docs](u) b", 5, 4},        // inside a web link's label
        {"a [docs](u) b", 13, 8},       // at the end
    };
    for (const Caret& c : carets) {
        const QString t = QString::fromUtf8(c.text);
        const int len = int(doc_codec::legacyLinksToNativeTextAndSpans(t).second.size());
        EXPECT_EQ(doc_codec::mapLegacyLinkCaretOffsetToVisibleOffset(t, c.caret, len), c.expected) << c.text << " @" << c.caret;
    }
}

class LinkNormalisationOnLoad : public ::testing::Test {
protected:
    Document doc;
    DocumentComposer composer;
    Editor editor{&doc, &composer};

    QString textOf(const QString& id) { return asText(doc.nodeById(id))->text().text(); }
};

TEST_F(LinkNormalisationOnLoad, RewritesLegacyTextAndMovesTheCaret) {
    doc.insertNodeAt(0, para(QStringLiteral("p"), QStringLiteral("See [[Plan|the plan]] now")));
    composer.setSelection(DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("p"), 21)));
    ASSERT_TRUE(doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(editor, QStringLiteral("p")));
    EXPECT_EQ(textOf(QStringLiteral("p")), QStringLiteral("See the plan now"));
    EXPECT_EQ(composer.selection()->extent.position.offset, 12);
    // Stable: a second pass finds nothing to do.
    EXPECT_FALSE(doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(editor, QStringLiteral("p")));
}

TEST_F(LinkNormalisationOnLoad, MarkedLinksKeepTheTextsStyles) {
    // A Markdown line with bold and a wiki link: the link syntax is already
    // marked, so reading through the marks keeps the bold.
    doc.insertNodeAt(0, para(QStringLiteral("p"), doc_codec::toDisplayWithStyling(QStringLiteral("**big** [[Plan]]"))));
    ASSERT_TRUE(doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(editor, QStringLiteral("p")));
    const AttributedText t = asText(doc.nodeById(QStringLiteral("p")))->text();
    EXPECT_EQ(t.text(), QStringLiteral("big Plan"));
    EXPECT_TRUE(t.hasAttributionThroughout(nm(attr::kBold), 0, 2));
    EXPECT_TRUE(t.hasAttributionThroughout(std::make_shared<WikiLinkAttribution>(QStringLiteral("Plan")), 4, 7));
}

// Bracketed text that a link to another note (or address) already covers is
// that link's label, as an older writer stored it: it stays, with its link,
// and only the other bracketed text is read as markup.
TEST_F(LinkNormalisationOnLoad, LinkTextUnderALinkToAnotherTargetStaysAsWritten) {
    const auto wiki = [](const char* target) { return std::make_shared<WikiLinkAttribution>(QString::fromLatin1(target)); };
    struct Case {
        const char* name;
        AttributedText text;
        int caret;
        const char* expected;
        int expectedCaret;
        int shift;  // of the kept links
    };
    const Case cases[] = {
        {"a wiki link over the whole of it", at(QStringLiteral("[[link]] [[link]] "), {{wiki("id-1"), 0, 8}, {wiki("id-1"), 9, 17}}), 18,
         "[[link]] [[link]] ", 18, 0},
        {"a web link over part of it", at(QStringLiteral("go [[x]] now"), {{std::make_shared<LinkAttribution>(QStringLiteral("https://e.x")), 5, 5}}), 12,
         "go [[x]] now", 12, 0},
        {"beside markup read as before", at(QStringLiteral("[[A]] and [[x]]!"), {{wiki("y"), 10, 14}}), 16, "A and [[x]]!", 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (doc.contains(QStringLiteral("p"))) doc.deleteNode(QStringLiteral("p"));
        doc.insertNodeAt(0, para(QStringLiteral("p"), c.text));
        composer.setSelection(DocumentSelection::collapsed(DocumentPosition::text(QStringLiteral("p"), c.caret)));
        const bool rewritten = doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(editor, QStringLiteral("p"));
        EXPECT_EQ(rewritten, c.text.text() != QString::fromUtf8(c.expected));
        const AttributedText t = asText(doc.nodeById(QStringLiteral("p")))->text();
        EXPECT_EQ(t.text().toStdString(), c.expected);
        EXPECT_EQ(composer.selection()->extent.position.offset, c.expectedCaret);
        // The links over the kept text are those it had.
        for (const auto& span : c.text.spans()) {
            EXPECT_TRUE(t.hasAttributionThroughout(span.attribution, span.start - c.shift, span.end - c.shift)) << span.start;
        }
    }
}

TEST_F(LinkNormalisationOnLoad, LeavesHeadingsRulesAndPlainTextAlone) {
    doc.insertNodeAt(0, para(QStringLiteral("h"), at(QStringLiteral("[[A]]"), {{nm(QStringLiteral("h1_body")), 0, 4}})));
    doc.insertNodeAt(1, para(QStringLiteral("r"), QStringLiteral("---")));
    doc.insertNodeAt(2, para(QStringLiteral("b"), at(QStringLiteral("bold"), {{nm(attr::kBold), 0, 3}})));
    for (const char* id : {"h", "r", "b"}) {
        EXPECT_FALSE(doc_codec::normalizeLegacyLinksToNativeInParagraphOnLoad(editor, QString::fromLatin1(id))) << id;
    }
}

}  // namespace inline_styling_test
