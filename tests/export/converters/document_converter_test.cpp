// Export blocks back as editor nodes: the node kind and metadata each block
// kind becomes, headings and their levels, spans clamped or dropped, marks
// of one kind that disagree sharing the text instead of ending the run.
#include "export/converters/document_converter.h"

#include "core/table/qv_table_node.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace document_converter_test {

ExportBlock block(ExportBlockType type, const char* attrs = "{}", QString text = {}, QList<ExportSpan> spans = {}) {
    ExportBlock b;
    b.id = QStringLiteral("b1");
    b.type = type;
    b.attrs = parseJson(attrs);
    b.run = ExportTextRun{std::move(text), std::move(spans)};
    return b;
}

ExportSpan span(ExportSpanType type, int start, int end, const char* attrs = "{}") {
    ExportSpan s;
    s.type = type;
    s.start = start;
    s.end = end;
    s.data = parseJson(attrs);
    return s;
}

QString blockTypeOf(const docedit::NodePtr& n) {
    const docedit::AttributionPtr a = n->metaAttribution(QStringLiteral("blockType"));
    return a ? a->id() : QString();
}

// [id, start, end] of each span of the text.
QStringList spansOf(const docedit::AttributedText& t) {
    QStringList out;
    for (const docedit::AttributionSpan& s : t.spans()) out << QStringLiteral("%1 %2-%3").arg(s.attribution->id()).arg(s.start).arg(s.end);
    return out;
}

TEST(DocumentConverter, EachBlockKindBecomesItsNodeAndMetadata) {
    const DocumentConverter c;
    struct Case {
        ExportBlock block;
        QString kind;
        QString blockType;
        QString text;
    };
    const QList<Case> cases = {
        {block(ExportBlockType::paragraph, "{}", QStringLiteral("plain")), "paragraph", "", "plain"},
        {block(ExportBlockType::heading, R"({"level": 2})", QStringLiteral("Head")), "paragraph", "header2", "Head"},
        {block(ExportBlockType::heading, R"({"level": 7})", QStringLiteral("Deep")), "paragraph", "header1", "Deep"},
        {block(ExportBlockType::codeBlock, R"({"language": "py"})", QStringLiteral("x = 1")), "paragraph", "code_block", "x = 1"},
        {block(ExportBlockType::mathBlock, R"({"latex": "a^2"})", QStringLiteral("ignored")), "paragraph", "math_block", "a^2"},
        {block(ExportBlockType::blockquote, "{}", QStringLiteral("q")), "paragraph", "blockquote", "q"},
        {block(ExportBlockType::hr), "paragraph", "horizontalRule", "---"},
        {block(ExportBlockType::collapsible, "{}", QStringLiteral("body")), "paragraph", "collapsible", "Details\nbody"},
        {block(ExportBlockType::embed, R"({"target": "Other"})"), "paragraph", "embed", "![[Other]]"},
        {block(ExportBlockType::refBlock, R"({"refPreview": "seen"})", QStringLiteral("t")), "paragraph", "qvRefBlock", "seen"},
        {block(ExportBlockType::raw, R"({"raw": "| a |"})"), "paragraph", "", "| a |"},
        {block(ExportBlockType::diagram, R"({"code": "graph TD"})"), "paragraph", "diagram", "graph TD"},
        {block(ExportBlockType::asset), "paragraph", "qvAssetBlock", ""},
        {block(ExportBlockType::listItem, R"({"listType": "ordered"})", QStringLiteral("one")), "listItem", "", "one"},
        {block(ExportBlockType::todoItem, R"({"checked": true})", QStringLiteral("do")), "task", "", "do"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.block.toString().toStdString());
        const docedit::NodePtr n = c.convertBlock(k.block);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->id(), QStringLiteral("b1"));
        EXPECT_EQ(n->kind(), k.kind);
        EXPECT_EQ(blockTypeOf(n), k.blockType);
        ASSERT_TRUE(docedit::asText(n));
        EXPECT_EQ(docedit::asText(n)->text().text(), k.text);
    }
    const docedit::NodePtr deep = c.convertBlock(cases[2].block);
    EXPECT_EQ(deep->meta(QStringLiteral("qvHeadingLevel")).toInt(), 7);
    EXPECT_TRUE(docedit::asText(deep)->text().spans().isEmpty()) << "no body mark for a level out of range";
    EXPECT_EQ(spansOf(docedit::asText(c.convertBlock(cases[1].block))->text()), QStringList{"h2_body 0-3"});
    const docedit::NodePtr asset = c.convertBlock(cases[12].block);
    EXPECT_EQ(asset->meta(QStringLiteral("resource_id")).toString(), QString());
    EXPECT_EQ(asset->meta(QStringLiteral("mime")).toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(docedit::nodeAs<docedit::ListItemNode>(c.convertBlock(cases[13].block))->type(), docedit::ListItemType::Ordered);
    EXPECT_TRUE(docedit::nodeAs<docedit::TaskNode>(c.convertBlock(cases[14].block))->isComplete());
}

TEST(DocumentConverter, PicturesTablesAndAnEmptyDocument) {
    const DocumentConverter c;
    const docedit::NodePtr image =
        c.convertBlock(block(ExportBlockType::image, R"({"url": "att://x.png", "resourceId": "r1", "width": 120, "alt": "A"})"));
    const auto* both = docedit::nodeAs<docedit::ImageNode>(image);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->imageUrl(), QStringLiteral("qv://asset/r1"));
    EXPECT_EQ(both->altText(), QStringLiteral("A"));
    EXPECT_EQ(both->meta(QStringLiteral("width")).toInt(), 120);
    const docedit::NodePtr bare = c.convertBlock(block(ExportBlockType::canvas, R"({"url": "u", "width": 0})"));
    EXPECT_EQ(docedit::nodeAs<docedit::ImageNode>(bare)->imageUrl(), QStringLiteral("u"));
    EXPECT_TRUE(bare->metadata().isEmpty());

    const docedit::NodePtr table = c.convertBlock(block(ExportBlockType::table, R"({"cells": 5, "rows": 2, "cols": 3})"));
    const auto* grid = docedit::nodeAs<table::QVTableNode>(table);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->colCount(), 3);

    ExportDocument empty;
    const QList<docedit::NodePtr> nodes = c.convert(empty);
    ASSERT_EQ(nodes.size(), 1);
    EXPECT_TRUE(nodes.first()->id().startsWith(QLatin1String("empty-")));
}

TEST(DocumentConverter, SpansAreClampedDroppedAndDisagreeingOnesShareTheText) {
    const DocumentConverter c;
    struct Case {
        const char* what;
        QList<ExportSpan> spans;
        QStringList expected;
    };
    const QList<Case> cases = {
        {"clamped to the text", {span(ExportSpanType::bold, 3, 100)}, {"bold 3-9"}},
        {"past the end", {span(ExportSpanType::bold, 12, 15)}, {}},
        {"end before start", {span(ExportSpanType::italic, 5, 2)}, {}},
        {"a link without its address", {span(ExportSpanType::link, 0, 3)}, {}},
        {"a colour without its value", {span(ExportSpanType::textColor, 0, 3, R"({"color": ""})")}, {}},
        {"two colours overlapping: the earlier keeps the shared letters",
         {span(ExportSpanType::textColor, 0, 5, R"({"color": "#FF0000"})"), span(ExportSpanType::textColor, 3, 8, R"({"color": "#00FF00"})")},
         {"text_color 0-5", "text_color 6-8"}},
        {"one colour twice merges", {span(ExportSpanType::textColor, 0, 3, R"({"color": "#FF0000"})"),
                                     span(ExportSpanType::textColor, 2, 6, R"({"color": "#FF0000"})")}, {"text_color 0-6"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const docedit::AttributedText t = c.buildAttributedText(ExportTextRun{QStringLiteral("0123456789"), k.spans});
        EXPECT_EQ(spansOf(t), k.expected);
    }
}

}  // namespace document_converter_test
