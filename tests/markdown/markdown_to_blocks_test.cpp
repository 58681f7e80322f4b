#include "core/blocks/block_side_data.h"
#include "markdown/markdown_to_blocks.h"

#include <QtCore/QDateTime>
#include <gtest/gtest.h>

namespace markdown_to_blocks_test {

TEST(MarkdownToBlocks, OutsideMarkdownReadsAsTheEditorReadsIt) {
    blocks::qvClearAllTaskReminders();
    const MarkdownBlocksResult r = MarkdownToBlocks::convert(
        QStringLiteral("# Plan\n\nFirst paragraph\n\n- [ ] call <!-- due:2024-05-01T09:00:00 remind:10 -->\n| a | b |\n|---|---|\n"));
    ASSERT_EQ(r.root.size(), 4u);
    auto block = [&](int i) { return r.blocks[r.root[i].get<std::string>()]; };
    EXPECT_EQ(block(0)["type"], "heading");
    EXPECT_EQ(block(0)["content"]["text"], "Plan");
    EXPECT_EQ(block(1)["type"], "paragraph");
    EXPECT_EQ(block(2)["type"], "todo_item");
    EXPECT_EQ(block(2)["content"]["text"], "call");
    EXPECT_EQ(block(2)["attrs"]["dueDateMs"], QDateTime(QDate(2024, 5, 1), QTime(9, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(block(2)["attrs"]["reminderMinutesBefore"], 10);
    EXPECT_EQ(block(3)["type"], "table");
    EXPECT_TRUE(blocks::qvTaskReminders().isEmpty()) << "no open editor's reminders are touched";

    const MarkdownBlocksResult again = MarkdownToBlocks::convert(QStringLiteral("# Plan"));
    EXPECT_NE(again.root[0], r.root[0]) << "ids are fresh for every call";
    EXPECT_TRUE(MarkdownToBlocks::convert(QStringLiteral("  \n")).root.empty());
}

TEST(MarkdownToBlocks, ALongSourceKeepsEveryBlockInTheOrderOfItsRoot) {
    QString source;
    for (int i = 0; i < 3000; ++i) source += QStringLiteral("Paragraph %1\n\n").arg(i);
    const MarkdownBlocksResult r = MarkdownToBlocks::editorBlocks(source);
    ASSERT_GE(r.root.size(), 3000u);
    ASSERT_EQ(r.blocks.size(), r.root.size());
    std::size_t i = 0;
    for (auto it = r.blocks.begin(); it != r.blocks.end(); ++it, ++i) {
        ASSERT_EQ(it.key(), r.root[i].get<std::string>());
        if (i < 3000) {
            EXPECT_EQ(it.value()["content"]["text"], "Paragraph " + std::to_string(i));
        }
    }
    EXPECT_EQ(r.blocks.find(r.root[1234].get<std::string>()).value()["content"]["text"], "Paragraph 1234")
        << "a member is found by its id";
}

}  // namespace markdown_to_blocks_test
