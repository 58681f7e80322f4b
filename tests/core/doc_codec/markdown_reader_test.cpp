#include "markdown_fixtures.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

namespace markdown_reader_test {

using namespace markdown_fixtures;

struct Case {
    const char* name;
    const char* markdown;
    const char* expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ReadsMarkdown : public ::testing::TestWithParam<Case> {};

TEST_P(ReadsMarkdown, IntoTheExpectedNodes) {
    Reader r;
    EXPECT_EQ(describeAll(r.read(QString::fromUtf8(GetParam().markdown))).toStdString(), GetParam().expected);
}

const Case kConstructs[] = {
    {"empty text", "", "p:"},
    {"blank lines only", "\n  \n\t\n", "p:"},
    {"CR LF as LF", "a\r\nb\r\n", "p:a | p:b"},
    {"blank lines: separator, then one marker per further line", "\n\na\n\n\n\nb\n\n",
     "p:a | p:<zwsp> | p:<zwsp> | p:b | p:<zwsp>"},
    {"a zero-width line is a marker even first", "\u200B\na", "p:<zwsp> | p:a"},
    {"headings", "# Title\n   ### three\n    #### four\n####### x\n#tag",
     "h1:Title | h3:three | p:    #### four | p:####### x | p:#tag"},
    {"tasks, bullets, numbers and indents", "- [X] done\n  - [ ] sub\n    - item\n3. item\n1) item",
     "task[x]0:done | task[ ]1:sub | ul2:item | ol0:item | ol0:item"},
    {"fences: mermaid, case, no tildes", "```mermaid\ngraph\n```\n```Mermaid\nx\n```\n~~~\ny\n~~~",
     "diagram:graph | code(Mermaid):x | p:~~~ | p:y | p:~~~"},
    {"an unclosed fence keeps its lines as code lines", "```js\na\n\nb", "fenceline:```js | codeline:a | p: | codeline:b"},
    {"math inside a fence, details inside a fence", "```\n$$\nx\n$$\n<details>\nin\n</details>\n```",
     "math:x | details:Click to expand|in | code():<zwsp>"},
    {"tables", "| a | b |\n|---|:---:|\n| 1 | 2 | 3 |\n| 4 |\nafter",
     "table[a,b;1,2;4,] | p:after"},
    {"no table without a two-column separator", "|a|\n|---|\n| x | y |\n|--|--|",
     "tline:|a| | tline:|---| | tline:| x | y | | tline:|--|--|"},
    {"a table ends at a blank, a bar-less, a fence or a math line", "|a|b|\n|---|---|\n|c|d|\n$$\nm\n$$",
     "table[a,b;c,d] | math:m"},
    {"escaped bars stay in their cell", "| a \\| b | c |\n| --- | --- |", "table[a | b,c]"},
    {"images: width and alignment of stored images", "![cap;300;align=center](att://x)\n![a;300](pics/p.png)",
     "image(att://x w=300 center) | caption:cap | image(pics/p.png left) | caption:a;300"},
    {"the italic line after an image is its caption", "![](att://x)\n\n*A cat*\nnext",
     "image(att://x left) | caption:A cat | p:next"},
    {"aligned image in a div", "<div align=\"right\">![Sunset|240](sun.png)</div>",
     "image(sun.png w=240 right) | caption:Sunset"},
    {"attachments", "[](att://abc/report.pdf)\n[Notes](qv://asset/n1)",
     "asset(att://abc/report.pdf application/pdf):report.pdf | asset(qv://asset/n1 application/octet-stream):Notes"},
    {"references and embeds", "![[Note#^b1]]\n[[Note#^b1?preview=full]]\n![[Note?preview=full]]\n![[Note]]\n[[Note]]",
     "ref(embed Note b1 snippet) | ref(reference Note b1 full) | ref(embed Note  full) | embed(Note) | p:[[Note]]"},
    {"collapsible blocks", "<details open>\n<summary>More</summary>\n\ntext\n\n</details>\n<details>\nbody\n</details>",
     "details(open):More|text | details:Click to expand|body"},
    {"quotes join their lines", "> a\n> b\n>> c\nd", ">:a\\nb\\nc | p:d"},
    {"front matter reads as rules and paragraphs", "---\ntitle: x\n---", "hr | p:title: x | hr"},
    {"underscore emphasis stays literal", "__x__ and _y_", "p:__x__ and _y_"},
    {"stray table lines keep their text", "| just a bar", "tline:| just a bar"},
};
INSTANTIATE_TEST_SUITE_P(Constructs, ReadsMarkdown, ::testing::ValuesIn(kConstructs));

const Case kPrefixPass[] = {
    {"checkbox characters", "\u2611 done\n  \u2610 a\n\u2610", "task[x]0:done | task[ ]1:a | p:\u2610"},
    {"bullets and numbering", "\u2022 item\n1) item\n12) item", "ul0:item | ol0:item | ol0:item"},
    {"a link is not a task", "> - [link](u)", ">:- [link](u)"},
    {"a quote that holds a task becomes the task", "> - [ ] call", "task[ ]0:call"},
    {"code stays code whatever its prefix", "```\n1) x\n```", "code():1) x"},
};
INSTANTIATE_TEST_SUITE_P(PrefixPass, ReadsMarkdown, ::testing::ValuesIn(kPrefixPass));

// Faults of the reader that lost or changed content, mended.
const Case kMended[] = {
    {"a longer fence keeps a three-backtick line inside", "````\n```\ninner\n```\n````", "code():```\\ninner\\n```"},
    {"a three-backtick fence closes as before", "```py\nx\n```js", "code(py):x"},
    {"a heading that starts with a number keeps its level", "# 1. Introduction", "h1:1. Introduction"},
    {"a caption that starts like a list stays a caption", "![](att://a)\n*1) Figure*", "image(att://a left) | caption:1) Figure"},
    {"a math block that starts like a list stays math", "$$\n- x\n$$", "math:- x"},
    {"exported images read width and alignment back", "![;320;align=right](qv://asset/p%20q.png)",
     "image(qv://asset/p%20q.png w=320 right)"},
    {"an unclosed formula loses no line", "a\n$$\nx = 1\ny", "p:a | p:$$ | p:x = 1 | p:y"},
    {"an unclosed collapsible keeps its content", "<details>\n<summary>T</summary>\nline one\nline two",
     "details:T|line one\\nline two"},
    {"a nested collapsible start keeps the open block's content", "<details>\nfirst\n<details>\nsecond\n</details>",
     "details:Click to expand|first | details:Click to expand|second"},
};
INSTANTIATE_TEST_SUITE_P(Mended, ReadsMarkdown, ::testing::ValuesIn(kMended));

// Lines ruled out by their first characters before any pattern is tried.
const Case kLeadCharacters[] = {
    {"rules of stars and underscores, not of pluses or spaced dashes", "***\n ___ \n+++\n  - - -\n--",
     "hr | hr | p:+++ | ul1:- - | p:--"},
    {"a list line with a bracket but no box", "- [x]y\n- a [ ] b", "ul0:[x]y | ul0:a [ ] b"},
    {"legacy prefixes after spaces, symbol bullets and numbers", "  2) two\n\u25E6 sub\n\u25A0 box\nx 1) no",
     "ol1:two | ul0:sub | ul0:box | p:x 1) no"},
};
INSTANTIATE_TEST_SUITE_P(LeadCharacters, ReadsMarkdown, ::testing::ValuesIn(kLeadCharacters));

TEST(MarkdownReader, InlineStylesAreReadWhereTheyMayStart) {
    Reader r;
    const auto nodes = r.read(QStringLiteral("**bold** text\n# *it*\n- ~~gone~~\n| `a` | b |\n|---|---|\nplain www.e.org"));
    ASSERT_EQ(nodes.size(), 5);
    auto* p = nodeAs<ParagraphNode>(nodes[0]);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->text().hasAttributionIdAt(1, attr::kBold));
    EXPECT_FALSE(p->text().hasAttributionIdAt(7, attr::kBold));
    auto* h = nodeAs<ParagraphNode>(nodes[1]);
    EXPECT_TRUE(h->text().hasAttributionIdAt(1, attr::kItalics));
    EXPECT_TRUE(h->text().hasAttributionIdAt(0, QStringLiteral("h1_body")));
    EXPECT_TRUE(nodeAs<ListItemNode>(nodes[2])->text().hasAttributionIdAt(1, attr::kStrikethrough));
    EXPECT_TRUE(nodeAs<table::QVTableNode>(nodes[3])->cellAt(0, 0).hasAttributionIdAt(1, attr::kCode));
    // Without a character that may start inline syntax the line stays plain:
    // a bare address is not linked there.
    EXPECT_TRUE(nodeAs<ParagraphNode>(nodes[4])->text().spans().isEmpty());
}

TEST(MarkdownReader, MetadataOfTheBlockKinds) {
    Reader r;
    const auto nodes = r.read(QStringLiteral("```c\nx\n```\n[[N#^b?preview=a%20b&x=1]]\n- [ ] t"));
    ASSERT_EQ(nodes.size(), 3);
    EXPECT_TRUE(nodes[0]->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("code_block")));
    EXPECT_EQ(metaText(nodes[0], "language"), "c");
    EXPECT_TRUE(nodeAs<ParagraphNode>(nodes[0])->text().hasAttributionIdAt(0, QStringLiteral("code_block")));
    // A reference takes two ids: its ref id first, then its node id.
    EXPECT_EQ(metaText(nodes[1], "ref_id"), "n_1_1");
    EXPECT_EQ(nodes[1]->id(), "n_1_2");
    EXPECT_EQ(metaText(nodes[1], "ref_preview"), "a b");
    EXPECT_EQ(metaText(nodes[1], "target_note_id"), "N");
    EXPECT_TRUE(nodes[2]->metaIsAttribution(QStringLiteral("blockType"), QStringLiteral("task")));
}

TEST(MarkdownReader, DueCommentsOfTasksBecomeReminders) {
    const QDateTime due(QDate(2024, 5, 1), QTime(9, 0));
    struct DueCase {
        const char* markdown;
        const char* text;
        std::optional<qint64> dueMs;
        std::optional<qint64> minutes;
    };
    const DueCase cases[] = {
        // Through the prefix pass (a quoted task line) and through the task
        // rule (as the export writes it).
        {"> - [x] pay <!-- due:2024-05-01T09:00:00 remind:30 -->", "pay", due.toMSecsSinceEpoch(), 30},
        {"- [ ] pay <!-- due:2024-05-01T09:00:00.000 -->", "pay", due.toMSecsSinceEpoch(), std::nullopt},
        {"- [ ] pay <!-- due:soon -->", "pay", std::nullopt, std::nullopt},
        {"- [ ] **pay** <!-- due:2024-05-01T09:00:00.000 remind:5 -->", "pay", due.toMSecsSinceEpoch(), 5},
    };
    for (const DueCase& c : cases) {
        Reader r;
        const auto nodes = r.read(QString::fromUtf8(c.markdown));
        ASSERT_EQ(nodes.size(), 1) << c.markdown;
        auto* task = nodeAs<TaskNode>(nodes[0]);
        ASSERT_TRUE(task) << c.markdown;
        EXPECT_EQ(shown(task->text().text()), QString::fromUtf8(c.text)) << c.markdown;
        const auto it = r.reminders.constFind(task->id());
        if (!c.dueMs) {
            EXPECT_EQ(it, r.reminders.cend()) << c.markdown;
            continue;
        }
        ASSERT_NE(it, r.reminders.cend()) << c.markdown;
        EXPECT_EQ(it->dueDateMs, c.dueMs) << c.markdown;
        EXPECT_EQ(it->reminderMinutesBefore, c.minutes) << c.markdown;
    }
}

TEST(MarkdownReader, PrefixPassKeepsMarksAndFormulas) {
    AttributedText t(QStringLiteral("\u2022 bold $x$"));
    t.addAttribution(named(attr::kBold), 2, 5);
    t.insertPlaceholder(7, std::make_shared<InlineMathPlaceholder>(QStringLiteral("y")));
    QList<NodePtr> nodes{para(QStringLiteral("p"), t)};
    Reader r;
    doc_codec::convertLegacyPrefixParagraphsToListTask(nodes, r.context());
    auto* item = nodeAs<ListItemNode>(nodes[0]);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id(), "p");
    EXPECT_TRUE(item->text().hasAttributionIdAt(0, attr::kBold));
    EXPECT_TRUE(item->text().hasAttributionIdAt(3, attr::kBold));
    EXPECT_FALSE(item->text().hasAttributionIdAt(4, attr::kBold));
    ASSERT_TRUE(item->text().placeholderAt(5));
    EXPECT_EQ(static_cast<const InlineMathPlaceholder&>(*item->text().placeholderAt(5)).latex, "y");

    EXPECT_EQ(doc_codec::stripPrefixPreserveAttributions(t, 0), t);
    EXPECT_TRUE(doc_codec::stripPrefixPreserveAttributions(t, 99).isEmpty());
}

TEST(MarkdownReader, FullWidthSpacesLeaveParagraphLines) {
    const QString in = QStringLiteral(
        "\u3000\u3000段落\n\u3000\u3000\u3000x\n\u3000\u3000# t\n\u3000\u3000- i\n```\n\u3000\u3000code\n```\n\u3000one\n\u3000\u30001. n");
    const QString out = QStringLiteral("段落\n\u3000x\n\u3000\u3000# t\n\u3000\u3000- i\n```\n\u3000\u3000code\n```\none\n\u3000\u30001. n");
    EXPECT_EQ(doc_codec::stripLeadingFullWidthSpacesFromParagraphs(in), out);
}

TEST(MarkdownReader, TableHelpers) {
    EXPECT_TRUE(doc_codec::isTableSeparatorLine(QStringLiteral("|---|:---:|")));
    EXPECT_TRUE(doc_codec::isTableSeparatorLine(QStringLiteral(" --- | ---: ")));
    EXPECT_FALSE(doc_codec::isTableSeparatorLine(QStringLiteral("|---|")));
    EXPECT_FALSE(doc_codec::isTableSeparatorLine(QStringLiteral("|--|---|")));
    EXPECT_FALSE(doc_codec::isTableSeparatorLine(QStringLiteral("|---||")));
    EXPECT_EQ(doc_codec::splitTableRowCells(QStringLiteral("| a \\| b | c\\d |")), (QStringList{"a | b", "c\\d"}));
    EXPECT_EQ(doc_codec::splitTableRowCells(QStringLiteral("x|")), (QStringList{"x"}));
}

}  // namespace markdown_reader_test
