#include "markdown/markdown_converter.h"

#include "support/json_text.h"
#include "support/node_oracle.h"

#include <QtCore/QSet>
#include <gtest/gtest.h>

namespace markdown_converter_test {

// One line per block: type, text, then spans and attrs where there are any;
// blocks without a text content show their content.
std::string summary(const Json& block) {
    const Json& content = block["content"];
    std::string line = block["type"].get<std::string>();
    if (content.contains("text") && content["text"].is_string()) {
        line += ' ' + jsonText(content["text"]);
        if (content.contains("spans") && !content["spans"].empty()) line += ' ' + jsonText(content["spans"]);
    } else if (!content.empty()) {
        line += ' ' + jsonText(content);
    }
    if (!block["attrs"].empty()) line += ' ' + jsonText(block["attrs"]);
    return line;
}

std::string convertedSummary(const QString& markdown, const WikiLinkResolver& resolver = {}) {
    const MarkdownBlocksResult r = MarkdownConverter::convert(markdown, resolver);
    std::string out;
    for (const Json& id : r.root) {
        if (!out.empty()) out += '\n';
        out += summary(r.blocks.at(id.get<std::string>()));
    }
    return out;
}

struct Case {
    const char* name;
    QString markdown;
    std::string blocks;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Converts : public ::testing::TestWithParam<Case> {};

TEST_P(Converts, ToTheseBlocks) { EXPECT_EQ(convertedSummary(GetParam().markdown), GetParam().blocks) << GetParam().name; }

auto caseName = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(
    MarkersAndColours, Converts,
    ::testing::Values(
        Case{"BoldAlone", QStringLiteral("**x**"), R"(paragraph "x" [{"kind":"bold","start":0,"end":0}])"},
        Case{"InnerSpanFirst", QStringLiteral("**_x_**"),
             R"(paragraph "x" [{"kind":"italic","start":0,"end":0},{"kind":"bold","start":0,"end":0}])"},
        Case{"NamedColour", QStringLiteral("{qv-tc:red}x{/qv-tc}"),
             R"(paragraph "x" [{"kind":"text_color","start":0,"end":0,"data":{"color":"#F44336"}}])"},
        Case{"HexColourTrimmedKept", QStringLiteral("a{qv-tc: #00ff00 }bc{/qv-tc}"),
             R"(paragraph "abc" [{"kind":"text_color","start":1,"end":2,"data":{"color":"#00ff00"}}])"},
        Case{"EmptyValueStaysLiteralButLosesMarkers", QStringLiteral("{qv-tc:}x{/qv-tc}"), R"(paragraph "x")"},
        Case{"PixelSizeGivesNoSpan", QStringLiteral("{qv-fs:18px}x{/qv-fs}"), R"(paragraph "x")"},
        Case{"EmSize", QStringLiteral("{qv-fs:1.5em}x{/qv-fs}"),
             R"(paragraph "x" [{"kind":"font_size","start":0,"end":0,"data":{"scale":1.5}}])"},
        Case{"BodyIsNotMarkdown", QStringLiteral("{qv-bg:yellow}**x**{/qv-bg}"),
             R"(paragraph "**x**" [{"kind":"highlight","start":0,"end":4,"data":{"color":"#FFEB3B"}}])"},
        Case{"EmptyUnderline", QStringLiteral("a{qv-u}{/qv-u}b"), R"(paragraph "ab")"},
        Case{"MarkerAcrossLinesIsText", QStringLiteral("{qv-tc:red}a\nb{/qv-tc}"), R"(paragraph "{qv-tc:red}a\nb{/qv-tc}")"},
        Case{"OtherKindInsideBody", QStringLiteral("{qv-tc:blue}a{qv-u}b{/qv-u}{/qv-tc}"),
             R"(paragraph "ab" [{"kind":"underline","start":1,"end":1},{"kind":"text_color","start":0,"end":1,"data":{"color":"#2196F3"}}])"},
        Case{"StyledSpan", QStringLiteral("<span style=\"color: blue; font-size: large\">x</span>"),
             R"(paragraph "x" [{"kind":"font_size","start":0,"end":0,"data":{"scale":1.2}},{"kind":"text_color","start":0,"end":0,"data":{"color":"#2196F3"}}])"},
        Case{"PlainMarkAndUnderline", QStringLiteral("<mark>x</mark><u>y</u>"),
             R"(paragraph "xy" [{"kind":"highlight","start":0,"end":0,"data":{"color":"#FFEB3B"}},{"kind":"underline","start":1,"end":1}])"},
        Case{"SingleQuotedStyleStaysHtml", QStringLiteral("<span style='color:red'>x</span>"),
             R"(paragraph "<span style='color:red'>x</span>")"},
        Case{"MailtoHasNoLinkSpan", QStringLiteral("[me](mailto:a@b.c) [w](https://x.org)"),
             R"(paragraph "me w" [{"kind":"link","start":3,"end":3,"data":{"url":"https://x.org"}}])"},
        Case{"CodeKeepsLessThan", QStringLiteral("`a<b` and `{qv-u}x{/qv-u}`"),
             R"(paragraph "a<b and {qv-u}x{/qv-u}" [{"kind":"code","start":0,"end":2},{"kind":"code","start":8,"end":21}])"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    WikiLinks, Converts,
    ::testing::Values(
        Case{"TargetAndLabel", QStringLiteral("[[Plan | the plan]]"),
             R"(paragraph "the plan" [{"kind":"wiki","start":0,"end":7,"data":{"target":"Plan"}}])"},
        Case{"SpacesKeptInLabelTrimmedInTarget", QStringLiteral("[[ Plan ]]"),
             R"(paragraph " Plan " [{"kind":"wiki","start":0,"end":5,"data":{"target":"Plan"}}])"},
        Case{"SecondBarBelongsToLabel", QStringLiteral("[[Target | Shown | more]]"),
             R"(paragraph "Shown | more" [{"kind":"wiki","start":0,"end":11,"data":{"target":"Target"}}])"},
        Case{"SlashesLeaveTheTarget", QStringLiteral("[[../a/b]]"),
             R"(paragraph "../a/b" [{"kind":"wiki","start":0,"end":5,"data":{"target":"ab"}}])"},
        Case{"EmptyLinkGivesNothing", QStringLiteral("x[[]]y"), R"(paragraph "xy")"},
        Case{"BeforeTheParsersBrackets", QStringLiteral("[[a *b*]] *c*"),
             R"(paragraph "a *b* c" [{"kind":"wiki","start":0,"end":4,"data":{"target":"a *b*"}},{"kind":"italic","start":6,"end":6}])"},
        Case{"EscapedBracketIsNoLink", QStringLiteral("\\[[a]]"), R"(paragraph "[[a]]")"},
        Case{"InsideATableCell", QStringLiteral("| n |\n|---|\n| [[Plan|P]] |"),
             R"(table {"rows":2,"cols":1,"cells":[[{"text":"n","spans":[]}],[{"text":"P","spans":[{"kind":"wiki","start":0,"end":0,"data":{"target":"Plan"}}]}]]})"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Maths, Converts,
    ::testing::Values(
        Case{"DollarInline", QStringLiteral("a $x^2$ b"),
             R"(paragraph "a ￼ b" [{"kind":"math_inline_new","start":2,"end":2,"data":{"latex":"x^2"}}])"},
        Case{"ParenInlineBeforeEscape", QStringLiteral("\\(a_b\\)"),
             R"(paragraph "￼" [{"kind":"math_inline_new","start":0,"end":0,"data":{"latex":"a_b"}}])"},
        Case{"PricesReadAsAFormula", QStringLiteral("costs $5 and $6"),
             R"(paragraph "costs ￼6" [{"kind":"math_inline_new","start":6,"end":6,"data":{"latex":"5 and "}}])"},
        Case{"DoubleDollarNeverInline", QStringLiteral("a $$b$$ c"), R"(paragraph "a $$b$$ c")"},
        Case{"CellsSplitBeforeDollars", QStringLiteral("| a | b |\n|---|---|\n| $5 | $6 |"),
             R"(table {"rows":2,"cols":2,"cells":[[{"text":"a","spans":[]},{"text":"b","spans":[]}],[{"text":"$5","spans":[]},{"text":"$6","spans":[]}]]})"},
        Case{"OneLineDisplay", QStringLiteral("  $$E=mc^2$$  "), R"(math_block "E=mc^2")"},
        Case{"BracketDisplay", QStringLiteral("\\[a+b\\]"), R"(math_block "a+b")"},
        Case{"MixedDelimiters", QStringLiteral("$$a\\]"), R"(math_block "a")"},
        Case{"EmptyOneLine", QStringLiteral("$$ $$"), R"(math_block "")"},
        Case{"FourDollarsIsNoFormula", QStringLiteral("$$$$"), R"(paragraph "$$$$")"},
        Case{"DelimitedBlock", QStringLiteral("$$\na\nb\n$$"), R"(math_block "a\nb")"},
        Case{"OtherCloserIsContent", QStringLiteral("\\[\nx\n$$\n\\]"), R"(math_block "x\n$$")"},
        Case{"UnclosedRunsToTheEnd", QStringLiteral("p\n\n$$"), "paragraph \"p\"\nmath_block \"\""},
        Case{"EndsTheParagraphAbove", QStringLiteral("prose\n$$x$$\nmore"),
             "paragraph \"prose\"\nmath_block \"x\"\nparagraph \"more\""},
        Case{"InAQuote", QStringLiteral("> $$x$$"), R"(blockquote "x")"},
        Case{"FirstBlockOfAListItem", QStringLiteral("- $$x$$\n- y"),
             "list_item \"x\" {\"list_type\":\"unordered\",\"indent\":0}\nlist_item \"y\" "
             "{\"list_type\":\"unordered\",\"indent\":0}"},
        Case{"NotInsideAFence", QStringLiteral("```\n$$\nx\n$$\n```"), R"(code_block "$$\nx\n$$" {"language":""})"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Details, Converts,
    ::testing::Values(
        Case{"SummaryAndBody", QStringLiteral("<details>\n<summary> More </summary>\n**a** [[T]]\n\n- b\n</details>\nafter"),
             "collapsible {\"title\":{\"text\":\"More\",\"spans\":[]},\"body\":{\"text\":\"a T\\nb\",\"spans\":[{\"kind\":"
             "\"bold\",\"start\":0,\"end\":0},{\"kind\":\"wiki\",\"start\":2,\"end\":2,\"data\":{\"target\":\"T\"}}]}} "
             "{\"expanded\":false}\nparagraph \"after\""},
        Case{"CapitalsOpen", QStringLiteral("<DETAILS>\nbody\n</Details>"),
             R"(collapsible {"title":{"text":"","spans":[]},"body":{"text":"body","spans":[]}} {"expanded":false})"},
        Case{"AttributesDoNotOpen", QStringLiteral("<details open>\nx\n</details>"),
             R"(paragraph "<details open>\nx\n</details>")"},
        Case{"UnclosedKeepsTheRest", QStringLiteral("<details>\n<summary>S</summary>\na\n\nb"),
             R"(collapsible {"title":{"text":"S","spans":[]},"body":{"text":"a\nb","spans":[]}} {"expanded":false})"},
        Case{"NoBlockSyntaxesInTheBody", QStringLiteral("<details>\n$$x$$\n</details>"),
             R"(collapsible {"title":{"text":"","spans":[]},"body":{"text":"$$x$$","spans":[]}} {"expanded":false})"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    ImagesAndAssets, Converts,
    ::testing::Values(
        Case{"VaultImage", QStringLiteral("![chart](qv://asset/ab12.png)"),
             R"(image {"resource_id":"ab12.png","url":"att://ab12.png","alt":"chart"})"},
        Case{"AttachmentDecoded", QStringLiteral("![](att://Q3%20plan.pdf)"),
             R"(asset "" {"resource_id":"Q3 plan.pdf","mime":"application/pdf"})"},
        Case{"NoKnownEndingIsAnAsset", QStringLiteral("![x](qv://asset/0f3a)"),
             R"(asset "x" {"resource_id":"0f3a","mime":"application/octet-stream"})"},
        Case{"WebImageAloneGivesOneEmptyParagraph", QStringLiteral("![x](https://e.org/a.png)"), R"(paragraph "")"},
        Case{"RawTag", QStringLiteral("<img alt=\"A\" src='qv://asset/p.jpg' />"),
             R"(image {"resource_id":"p.jpg","url":"att://p.jpg","alt":"A"})"},
        Case{"RawTagWithWebSourceIsText", QStringLiteral("<img src=\"https://e.org/p.jpg\">"),
             R"(paragraph "<img src=\"https://e.org/p.jpg\">")"},
        Case{"FirstOfSeveralImages", QStringLiteral("![a](qv://asset/1.png) ![b](qv://asset/2.png)"),
             R"(image {"resource_id":"1.png","url":"att://1.png","alt":"a"})"},
        Case{"ImageInProseYieldsNothing", QStringLiteral("see ![a](qv://asset/1.png) here"), R"(paragraph "see  here")"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    ListsAndTasks, Converts,
    ::testing::Values(
        Case{"TickedAndOpen", QStringLiteral("- [x] done\n- [ ] open"),
             "todo_item \"done\" {\"checked\":true,\"indent\":0}\ntodo_item \"open\" {\"checked\":false,\"indent\":0}"},
        Case{"NestedDepthFirst", QStringLiteral("1. a\n   - b\n     - c\n2. d"),
             "list_item \"a\" {\"list_type\":\"ordered\",\"indent\":0}\nlist_item \"b\" {\"list_type\":\"unordered\","
             "\"indent\":1}\nlist_item \"c\" {\"list_type\":\"unordered\",\"indent\":2}\nlist_item \"d\" "
             "{\"list_type\":\"ordered\",\"indent\":0}"},
        Case{"BracketPrefixNotParsedStays", QStringLiteral("- *[ ] x*"),
             R"(todo_item "[ ] x" [{"kind":"italic","start":0,"end":4}] {"checked":false,"indent":0})"},
        Case{"LooseItemKeepsItsFirstParagraph", QStringLiteral("- **a**\n\n  more\n- b"),
             "list_item \"a\" [{\"kind\":\"bold\",\"start\":0,\"end\":0}] {\"list_type\":\"unordered\",\"indent\":0}\n"
             "list_item \"b\" {\"list_type\":\"unordered\",\"indent\":0}"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    QuotesHeadingsCode, Converts,
    ::testing::Values(
        Case{"QuoteOfTwoParagraphs", QStringLiteral("> a\n>\n> *b*"),
             R"(blockquote "a\nb" [{"kind":"italic","start":2,"end":2}])"},
        Case{"NestedQuoteRunsTogether", QStringLiteral("> a\n>\n> > b"), R"(blockquote "a\nb")"},
        Case{"LevelSix", QStringLiteral("###### six"), R"(heading "six" {"level":6})"},
        Case{"SetextHeading", QStringLiteral("Title\n==="), R"(heading "Title" {"level":1})"},
        Case{"Mermaid", QStringLiteral("```mermaid\ngraph TD\n```"), R"(diagram "graph TD" {"language":"mermaid"})"},
        Case{"PythonNoFinalLineFeed", QStringLiteral("```python extra\nprint(1)\n\n```"),
             R"(code_block "print(1)\n" {"language":"python"})"},
        Case{"Rule", QStringLiteral("a\n\n---\n\nb"), "paragraph \"a\"\nhr\nparagraph \"b\""},
        Case{"HtmlBlockIsOneParagraph", QStringLiteral("<div>\n&amp; x\n</div>"), R"(paragraph "<div>\n& x\n</div>")"},
        Case{"EntitiesOnceOnly", QStringLiteral("&amp;lt; &lt;b&gt;"), R"(paragraph "&lt; <b>")"},
        Case{"BlankIsOneEmptyParagraph", QStringLiteral(" \n\t\n"), R"(paragraph "")"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    Tables, Converts,
    ::testing::Values(
        Case{"MarkdownTableAlignments", QStringLiteral("| a | b | c |\n|---|:-:|---|\n| 1 | 2 | 3 |\n| 4 | 5 | nan |"),
             R"(table {"rows":3,"cols":3,"cells":[[{"text":"a","spans":[]},{"text":"b","spans":[]},{"text":"c","spans":[]}],[{"text":"1","spans":[]},{"text":"2","spans":[]},{"text":"3","spans":[]}],[{"text":"4","spans":[]},{"text":"5","spans":[]},{"text":"","spans":[]}]]} {"cellAligns":{"0,1":"center","1,1":"center","2,1":"center"}})"},
        Case{"ColspanFiller", QStringLiteral("<table><tr><td colspan=\"2\">a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr></table>"),
             R"(table {"rows":2,"cols":3,"cells":[[{"text":"a","spans":[]},{"text":"","spans":[]},{"text":"b","spans":[]}],[{"text":"c","spans":[]},{"text":"d","spans":[]},{"text":"e","spans":[]}]]} {"mergedCells":[{"startRow":0,"startCol":0,"endRow":0,"endCol":1}]})"},
        Case{"RowspanAddsRows", QStringLiteral("<table><tr><td>a</td></tr><tr><td rowspan=3>b</td></tr></table>"),
             R"(table {"rows":4,"cols":1,"cells":[[{"text":"a","spans":[]}],[{"text":"b","spans":[]}],[{"text":"","spans":[]}],[{"text":"","spans":[]}]]} {"mergedCells":[{"startRow":1,"startCol":0,"endRow":3,"endCol":0}]})"},
        Case{"ColoursAlignAndAsset",
             QStringLiteral("<table><thead><tr><th style=\"background-color: yellow; color: #abc; text-align: Right\" align=\"left\">h</th>"
                            "<th><img src=\"qv://asset/p.png\"> NaN </th></tr></thead><tfoot><tr><td>f</td></tr></tfoot></table>"),
             R"(table {"rows":1,"cols":2,"cells":[[{"text":"h","spans":[]},{"text":"","spans":[],"type":"asset","resource_id":"p.png"}]]} {"cellColors":{"0,0":"#FFEB3B"},"cellFontColors":{"0,0":"#ABC"},"cellAligns":{"0,0":"right"}})"},
        Case{"MarkersInHtmlCells", QStringLiteral("<table><tr><td><span style=\"color:red\">r</span></td></tr></table>"),
             R"(table {"rows":1,"cols":1,"cells":[[{"text":"r","spans":[{"kind":"text_color","start":0,"end":0,"data":{"color":"#F44336"}}]}]]})"},
        Case{"BesideTextKeepsItsHtml", QStringLiteral("see <table><tr><td>a</td></tr></table> here"),
             R"(paragraph "see\n<table><tr><td>a</td></tr></table>\nhere")"},
        Case{"InsideAFenceKeepsItsHtml", QStringLiteral("```\n<table><tr><td>a</td></tr></table>\n```"),
             R"(code_block "<table><tr><td>a</td></tr></table>" {"language":""})"},
        Case{"ClientWordIsNoPlaceholder",
             QStringLiteral("QVTABLE0PLACEHOLDER\n\n<table><tr><td>a</td></tr></table>\n\nQVTABLE1PLACEHOLDER"),
             "paragraph \"QVTABLE0PLACEHOLDER\"\ntable {\"rows\":1,\"cols\":1,\"cells\":[[{\"text\":\"a\",\"spans\":[]}]]}\n"
             "paragraph \"QVTABLE1PLACEHOLDER\""},
        Case{"CellWithoutTextIsKeptEmpty", QStringLiteral("<table><tr></tr></table>"),
             R"(paragraph "<table><tr></tr></table>")"}),
    caseName);

TEST(MarkdownConverter, SpanCapAndNeverEmpty) {
    QString many;
    for (int i = 0; i < 5001; ++i) many += QStringLiteral("p%1\n\n").arg(i);
    const MarkdownBlocksResult r = MarkdownConverter::convert(many);
    ASSERT_EQ(r.root.size(), 5000u);
    EXPECT_EQ(r.blocks.size(), 5000u);
    QSet<QString> ids;
    for (const Json& id : r.root) {
        ids.insert(json::toQ(id.get<std::string>()));
        EXPECT_TRUE(r.blocks.contains(id.get<std::string>()));
    }
    EXPECT_EQ(ids.size(), 5000);
    EXPECT_EQ(r.blocks[r.root.back().get<std::string>()]["content"]["text"], "p4999");

    QString spans = QStringLiteral("<table><tr><td colspan=80 rowspan=x>a</td></tr></table>");
    const std::string wide = convertedSummary(spans);
    EXPECT_NE(wide.find(R"("cols":50)"), std::string::npos) << wide;
    EXPECT_NE(wide.find(R"("endRow":0,"endCol":49)"), std::string::npos) << wide;
}

TEST(MarkdownConverter, WikiLinksResolveThroughTheGivenLookup) {
    const WikiLinkResolver resolver = [](const QString& title) -> std::optional<QString> {
        if (title == QLatin1String("Plan")) return QStringLiteral("n-1");
        return std::nullopt;
    };
    EXPECT_EQ(convertedSummary(QStringLiteral("[[Plan]] [[Other]]"), resolver),
              R"(paragraph "Plan Other" [{"kind":"wiki","start":0,"end":3,"data":{"target":"Plan","targetNoteId":"n-1"}},{"kind":"wiki","start":5,"end":9,"data":{"target":"Other"}}])");
}

TEST(MarkdownConverter, RegisteredAsTheConverterOfOutsideMarkdown) {
    MarkdownToBlocks::setConverter(&MarkdownConverter::convert);
    const MarkdownBlocksResult r = MarkdownToBlocks::convert(QStringLiteral("[[Plan]]"));
    MarkdownToBlocks::setConverter(nullptr);
    ASSERT_EQ(r.root.size(), 1u);
    EXPECT_EQ(r.blocks[r.root[0].get<std::string>()]["content"]["spans"][0]["kind"], "wiki");
}

TEST(MarkdownConverter, SentinelCharactersOfTheClientStayText) {
    const QString text = QString(QChar(0xE000)) + QStringLiteral("0") + QChar(0xE001) + QStringLiteral(" $x$");
    const MarkdownBlocksResult r = MarkdownConverter::convert(text);
    ASSERT_EQ(r.root.size(), 1u);
    const Json& block = r.blocks[r.root[0].get<std::string>()];
    EXPECT_EQ(json::toQ(block["content"]["text"].get<std::string>()),
              QString(QChar(0xE000)) + QStringLiteral("0") + QChar(0xE001) + QStringLiteral(" ") + QChar(0xFFFC));
}

}  // namespace markdown_converter_test

namespace markdown_converter_test {

// Offsets are UTF-16 units, as the note's other readers (JavaScript among
// them) count: astral and CJK characters before a span move it by their
// length there.
TEST(MarkdownConverter, SpanOffsetsAgreeWithJavaScriptStringsOnAstralAndCjkText) {
    const QString markdown = QStringLiteral(
        "😀 **粗体** 𠀀{qv-tc:red}红😀{/qv-tc} [[计划|𝒫计划]] $𝑥^2$ \\(α\\)\n\n"
        "- [x] 完成 *😀斜体*\n\n| 列 | 😀 |\n|---|---|\n| **表𠀀** | [[a|b]] |\n\n"
        "<details>\n<summary>更多</summary>\n𠀀{qv-u}下划线{/qv-u}\n</details>\n");
    const MarkdownBlocksResult r = MarkdownConverter::convert(markdown);
    Json contents = Json::array();
    auto add = [&contents](const Json& c) {
        if (c.is_object() && c.contains("spans") && !c["spans"].empty()) contents.push_back(c);
    };
    for (const auto& item : r.blocks.items()) {
        const Json& c = item.value()["content"];
        add(c);
        if (c.contains("body")) add(c["body"]);
        if (c.contains("cells"))
            for (const Json& row : c["cells"])
                for (const Json& cell : row) add(cell);
    }
    ASSERT_GE(contents.size(), 5u);
    const Json answer = askNode(
        {QStringLiteral("-e"),
         QStringLiteral("let s='';process.stdin.on('data',d=>s+=d).on('end',()=>{const req=JSON.parse(s);"
                        "console.log(JSON.stringify(req.map(c=>({length:c.text.length,covered:c.spans.map(p=>"
                        "p.kind==='math_inline_new'?c.text[p.start]:c.text.slice(p.start,p.end+1))}))));});")},
        contents);
    ASSERT_TRUE(answer.is_array());
    ASSERT_EQ(answer.size(), contents.size());
    for (size_t i = 0; i < contents.size(); ++i) {
        const QString text = json::toQ(contents[i]["text"].get<std::string>());
        EXPECT_EQ(answer[i]["length"].get<qsizetype>(), text.size()) << jsonText(contents[i]);
        for (size_t k = 0; k < contents[i]["spans"].size(); ++k) {
            const Json& span = contents[i]["spans"][k];
            const qsizetype start = span["start"].get<qsizetype>();
            const QString ours = span["kind"] == "math_inline_new" ? QString(text.at(start))
                                                                   : text.mid(start, span["end"].get<qsizetype>() - start + 1);
            EXPECT_EQ(json::toQ(answer[i]["covered"][k].get<std::string>()), ours) << jsonText(span);
        }
    }
    // The covered texts are whole characters: no span starts or ends inside a pair.
    const std::string all = jsonText(answer);
    EXPECT_NE(all.find("红😀"), std::string::npos) << all;
    EXPECT_NE(all.find("𝒫计划"), std::string::npos) << all;
}

}  // namespace markdown_converter_test

namespace markdown_converter_test {

TEST(MarkdownConverter, DeepNestingKeepsItsTextAndNeverRunsOutOfStack) {
    // A client's quote of 100,000 levels, and lists and emphasis nested as deep.
    for (const QString& unit : {QStringLiteral("> "), QStringLiteral("- "), QStringLiteral("*")}) {
        QString text;
        for (int i = 0; i < 100000; ++i) text += unit;
        text += QStringLiteral("deep");
        if (unit == QLatin1String("*")) text += QString(100000, u'*');
        const MarkdownBlocksResult r = MarkdownConverter::convert(text);
        ASSERT_FALSE(r.root.empty());
        std::string all;
        for (const Json& id : r.root) all += jsonText(r.blocks.at(id.get<std::string>())["content"]);
        EXPECT_NE(all.find("deep"), std::string::npos) << unit.toStdString();
    }
    // An HTML table cell whose text sits inside a million elements (a body of
    // 3 to 5 MB, under the request limit): the parser's own tree was freed
    // by a recursion that ran out of stack.
    for (const QString& tag : {QStringLiteral("<b>"), QStringLiteral("<div>")}) {
        SCOPED_TRACE(tag.toStdString());
        QString html = QStringLiteral("<table><tr><td>");
        html.reserve(html.size() + 1'000'000 * tag.size() + 32);
        for (int i = 0; i < 1'000'000; ++i) html += tag;
        html += QStringLiteral("deep</td></tr></table>");
        const MarkdownBlocksResult table = MarkdownConverter::convert(html);
        ASSERT_EQ(table.root.size(), 1u);
        EXPECT_EQ(table.blocks.at(table.root[0].get<std::string>())["content"]["cells"][0][0]["text"], "deep");
    }
}

}  // namespace markdown_converter_test

namespace markdown_converter_test {

TEST(MarkdownConverter, OpenersWithoutClosersStayText) {
    // Each opener would otherwise search the rest of its line for a closer.
    for (const QString& unit : {QStringLiteral("{qv-tc:}x"), QStringLiteral("{qv-bg:red}a"), QStringLiteral("[[a"),
                                QStringLiteral("$a"), QStringLiteral("<u>a")}) {
        QString text;
        while (text.size() < 200000) text += unit;
        const MarkdownBlocksResult r = MarkdownConverter::convert(text);
        ASSERT_EQ(r.root.size(), 1u) << unit.toStdString();
        const QString out = json::toQ(r.blocks.at(r.root[0].get<std::string>())["content"]["text"].get<std::string>());
        EXPECT_GE(out.size(), 100000) << unit.toStdString();
    }
}

}  // namespace markdown_converter_test
