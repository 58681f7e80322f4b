#include "export/converters/export_text_runs.h"

#include "support/json_text.h"

#include <gtest/gtest.h>

namespace export_text_runs_test {

// "bold 2-2", "link 0-3 url=x.md": spans as the cases below write them.
QStringList described(const QList<ExportSpan>& spans) {
    QStringList out;
    for (const ExportSpan& s : spans) {
        QString d = QStringLiteral("%1 %2-%3").arg(export_types::name(s.type)).arg(s.start).arg(s.end);
        if (s.data) {
            for (auto it = s.data->begin(); it != s.data->end(); ++it) {
                d += QStringLiteral(" %1=%2").arg(json::toQ(it.key()), json::toQ(it.value().is_string() ? it.value().get<std::string>() : json::dump(it.value()).toStdString()));
            }
        }
        out.append(d);
    }
    return out;
}

TEST(ExportTextRuns, ReadsInlineMarkdownInPlainText) {
    struct Case {
        QString in;
        QString text;  // empty: no markup found, the text stays as it is
        QStringList spans;
    };
    const QList<Case> cases = {
        {QStringLiteral("a **b** c"), QStringLiteral("a b c"), {QStringLiteral("bold 2-2")}},
        {QStringLiteral("**x"), {}, {}},
        {QStringLiteral("[Docs](x.md) and more"), QStringLiteral("Docs and more"), {QStringLiteral("link 0-3 url=x.md")}},
        {QStringLiteral("[[Page]]"), QStringLiteral("Page"), {QStringLiteral("wikilink 0-3 target=Page")}},
        {QStringLiteral("a_b"), {}, {}},
        {QStringLiteral("_a_"), QStringLiteral("a"), {QStringLiteral("italic 0-0")}},
        {QStringLiteral("****"), {}, {}},
        {QStringLiteral("~~gone~~ `code` __strong__ *it*"), QStringLiteral("gone code strong it"),
         {QStringLiteral("strikethrough 0-3"), QStringLiteral("code 5-8"), QStringLiteral("bold 10-15"), QStringLiteral("italic 17-18")}},
        // Markup inside a span is copied, not read again.
        {QStringLiteral("**a *b* c**"), QStringLiteral("a *b* c"), {QStringLiteral("bold 0-6")}},
        // Offsets count UTF-16 units: the emoji takes two.
        {QStringLiteral("😀 **中文**"), QStringLiteral("😀 中文"), {QStringLiteral("bold 3-4")}},
    };
    for (const Case& c : cases) {
        const auto parsed = export_text_runs::parseInlineMarkdown(c.in);
        if (c.text.isEmpty()) {
            EXPECT_FALSE(parsed.has_value()) << c.in.toStdString();
            continue;
        }
        ASSERT_TRUE(parsed.has_value()) << c.in.toStdString();
        EXPECT_EQ(parsed->first, c.text) << c.in.toStdString();
        EXPECT_EQ(described(parsed->second), c.spans) << c.in.toStdString();
    }
}

TEST(ExportTextRuns, InlineMarkdownRunsOnlyOnTextWithoutSpans) {
    const ExportTextRun styled = export_text_runs::parseTextRun(
        parseJson(R"({"text": "**a**", "spans": [{"kind": "bold", "start": 0, "end": 4}]})"), true);
    EXPECT_EQ(styled.text, QStringLiteral("**a**"));
    EXPECT_EQ(described(styled.spans), QStringList{QStringLiteral("bold 0-4")});

    const ExportTextRun off = export_text_runs::parseTextRun(parseJson(R"({"text": "**a**"})"), false);
    EXPECT_EQ(off.text, QStringLiteral("**a**"));
    EXPECT_TRUE(off.spans.isEmpty());
}

TEST(ExportTextRuns, ConvertsStoredSpanKinds) {
    const QList<ExportSpan> spans = export_text_runs::convertSpans(parseJson(R"([
        {"kind": "strike", "start": 0, "end": 1},
        {"type": "strikethrough", "start": 1, "end": 1},
        {"kind": "wiki", "start": 0, "end": 2, "target": "Beside"},
        {"kind": "link", "start": 0, "end": 2, "url": "beside", "data": {"url": "inside"}},
        {"kind": "math_inline_new", "start": 0, "end": 0, "data": {"latex": "x"}},
        {"kind": "font_size", "start": 0, "end": 0, "data": {"scale": 2}},
        {"kind": "sparkle", "start": 0, "end": 1},
        {"start": 0, "end": 1},
        {"kind": "bold", "start": 3, "end": 2},
        "bold"
    ])"));
    EXPECT_EQ(described(spans), (QStringList{QStringLiteral("strikethrough 0-1"), QStringLiteral("strikethrough 1-1"),
                                             QStringLiteral("wikilink 0-2 target=Beside"), QStringLiteral("link 0-2 url=inside"),
                                             QStringLiteral("mathInline 0-0 latex=x"), QStringLiteral("fontSize 0-0 scale=2")}));
}

// Stored positions past the text made the link remapping index outside its
// map and the whole note fell out of the export: they are held to the text.
TEST(ExportTextRuns, HoldsStoredPositionsToTheText) {
    struct Case {
        const char* content;
        QString text;
        QStringList spans;
    };
    const QList<Case> cases = {
        {R"j({"text": "see [Docs](x.md)", "spans": [{"kind": "link", "start": 5, "end": 8, "data": {"url": "x.md"}}, {"kind": "bold", "start": 0, "end": 15}]})j",
         QStringLiteral("see Docs"), {QStringLiteral("link 4-7 url=x.md"), QStringLiteral("bold 0-7")}},
        {R"j({"text": "see [Docs](x.md)", "spans": [{"kind": "link", "start": 5, "end": 8, "data": {"url": "x.md"}}, {"kind": "bold", "start": -7, "end": 400}]})j",
         QStringLiteral("see Docs"), {QStringLiteral("link 4-7 url=x.md"), QStringLiteral("bold 0-7")}},
        {R"j({"text": "see [Docs](x.md)", "spans": [{"kind": "link", "start": 5, "end": 8, "data": {"url": "x.md"}}, {"kind": "bold", "start": 30, "end": 40}]})j",
         QStringLiteral("see Docs"), {QStringLiteral("link 4-7 url=x.md")}},
        {R"j({"text": "see [Docs](x.md)", "spans": [{"kind": "italic", "start": 0, "end": 2}]})j",
         QStringLiteral("see [Docs](x.md)"), {QStringLiteral("italic 0-2")}},
        {R"({"text": "", "spans": [{"kind": "bold", "start": 0, "end": 0}]})", QString(), {}},
        {R"({"text": "abc", "spans": [{"kind": "bold", "start": 1, "end": 2147483647}]})", QStringLiteral("abc"), {QStringLiteral("bold 1-2")}},
    };
    for (const Case& c : cases) {
        const ExportTextRun run = export_text_runs::parseTextRun(parseJson(c.content), true);
        EXPECT_EQ(run.text, c.text) << c.content;
        EXPECT_EQ(described(run.spans), c.spans) << c.content;
    }
}

}  // namespace export_text_runs_test
