// The blocks of another note offered for block links: kinds, heading
// levels and texts, previews cut between 60 and 80 characters, and what is
// left out.
#include "import/note_blocks_query.h"

#include "support/json_text.h"

#include <QSet>

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>

namespace note_blocks_query_test {

TEST(NoteBlocksQuery, StoredBlocksBecomeLinkableBlocksInOrder) {
    const Json primary = parseJson(R"({"doc": {"blocks": [
        {"id": "h", "type": "heading", "attrs": {"level": 2}, "content": {"text": "Goals"}},
        {"id": "p", "type": "paragraph", "content": {"text": "line one\nline two"}},
        {"id": "c", "type": "code_block", "content": {"text": "x = 1"}},
        {"id": "t", "type": "todo_item", "content": {"text": "ship"}},
        {"id": "l", "type": "list_item", "content": {"text": "item"}},
        {"id": "cap", "type": "image_caption", "content": {"text": "left out"}},
        {"type": "paragraph", "content": {"text": "no id"}},
        {"id": "r", "type": "hr", "content": {}},
        {"id": "q", "type": "blockquote", "content": {"text": "quoted"}}
    ]}})");
    const QList<links::NoteBlockInfo> blocks = note_blocks_query::noteBlocksFromPrimaryJson(primary);
    QStringList seen;
    for (const auto& b : blocks) seen << b.blockId + QLatin1Char(':') + b.kind + QLatin1Char(':') + b.preview;
    EXPECT_EQ(seen, (QStringList{"h:heading2:Goals", "p:paragraph:line one line two", "c:code:x = 1", "t:task:ship",
                                 "l:list:item", "r:hr:", "q:blockquote:quoted"}));
    EXPECT_EQ(blocks.first().headingText, std::optional<QString>("Goals"));
    EXPECT_FALSE(blocks[1].headingText);
    EXPECT_TRUE(note_blocks_query::noteBlocksFromPrimaryJson(parseJson(R"({"doc": {}})")).isEmpty());
    // Stored by id: the root gives the order; empty lines are left out.
    const Json byId = parseJson(R"({"doc": {"root": ["b", "e", "a", "gone"], "blocks": {
        "a": {"id": "a", "type": "paragraph", "content": {"text": "first stored"}},
        "e": {"id": "e", "type": "paragraph", "content": {"text": " "}},
        "b": {"id": "b", "type": "heading", "attrs": {"level": 1}, "content": {"text": "Top"}}}}})");
    QStringList order;
    for (const auto& b : note_blocks_query::noteBlocksFromPrimaryJson(byId)) order << b.blockId;
    EXPECT_EQ(order, (QStringList{"b", "a"}));
    EXPECT_TRUE(note_blocks_query::noteBlocksFromPrimaryJson(parseJson("[]")).isEmpty());
}

TEST(NoteBlocksQuery, PreviewsAreCutBetween60And80Characters) {
    const QString words = QString("word ").repeated(20).trimmed();  // 99 characters
    struct Case {
        QString text;
        QString want;
    };
    const QList<Case> cases = {
        {"short\r\ntext", "short text"},
        {QString(80, 'a'), QString(80, 'a')},
        // At the last space up to the 80th character.
        {words, QString("word ").repeated(16).trimmed() + "..."},
        // No space from the 60th on: cut at the 80th.
        {QString(50, 'a') + " " + QString(50, 'b'), QString(50, 'a') + " " + QString(29, 'b') + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(note_blocks_query::blockPreviewText(c.text), c.want) << c.text.toStdString();
}

TEST(NoteBlocksQuery, MarkdownGivesBlocksWithHeadingsWithoutLevel) {
    const QList<links::NoteBlockInfo> blocks = note_blocks_query::noteBlocksFromMarkdown(
        "---\ntitle: Plan\n---\n## Goals\n\nShip it\n\n- one\n- [ ] task\n");
    QStringList seen;
    for (const auto& b : blocks) seen << b.kind + QLatin1Char(':') + b.preview;
    EXPECT_EQ(seen, (QStringList{"heading:Goals", "paragraph:Ship it", "list:one", "task:task"}));
    EXPECT_EQ(blocks.first().headingText, std::optional<QString>("Goals"));
    QSet<QString> ids;
    for (const auto& b : blocks) ids << b.blockId;
    EXPECT_EQ(ids.size(), blocks.size()) << "each block has an id of its own";
    EXPECT_TRUE(note_blocks_query::noteBlocksFromMarkdown("").isEmpty());
}

// Links to a block of a Markdown note keep its id: the id comes from the
// block's text, the same in every run and for the same text twice.
TEST(NoteBlocksQuery, MarkdownBlockIdsComeFromTheirTextAndStayTheSame) {
    const QString markdown = "Same words\n\nOther words\n\nSame words\n";
    const QList<links::NoteBlockInfo> blocks = note_blocks_query::noteBlocksFromMarkdown(markdown);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].blockId, blocks[2].blockId);
    EXPECT_NE(blocks[0].blockId, blocks[1].blockId);
    // Fixed by the text alone: a note with a block before it gives the same id.
    const QList<links::NoteBlockInfo> later = note_blocks_query::noteBlocksFromMarkdown("Intro\n\nOther words\n");
    ASSERT_EQ(later.size(), 2);
    EXPECT_EQ(later[1].blockId, blocks[1].blockId);
    static const QRegularExpression shape(QStringLiteral("^md[0-9a-z]{1,5}$"));
    for (const auto& b : blocks) EXPECT_TRUE(shape.match(b.blockId).hasMatch()) << b.blockId.toStdString();
}

}  // namespace note_blocks_query_test
