// A streaming answer's blocks read a part at a time: at every batch they are
// what reading the whole text so far gives, whatever the Markdown holds, and
// only the part after the last settled block is read again.
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_message_model.h"

#include <gtest/gtest.h>

namespace chat_answer_stream_test {

struct StreamCase {
    const char* name;
    const char* markdown;
};

const StreamCase kAnswers[] = {
    {"prose, lists, a table and code with blank lines",
     "## Plan\n\nWater the **trays** first.\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
     "```python\nfor t in trays:\n\n    water(t)\n```\n\nDone *now*.\n\n### Next\n\nMore text here."},
    {"a loose list and an ordered one going on after a blank line",
     "Items:\n\n- first\n\n- second\n\n  still second\n\nAfter.\n\n1. one\n\n2. two\n\n3. three\n\nEnd."},
    {"a quote, a rule and a setext heading", "> quoted\nlazy line\n\nText\n===\n\n---\n\nPlain after.\n\n***\n\nLast."},
    {"tilde fences holding backtick lines and an unclosed fence",
     "Intro.\n\n~~~\n```\nnot a fence\n\n```\n~~~\n\nMiddle.\n\n```js\nlet a = 1;\n\nlet b = 2;"},
    {"indented code across blank lines", "Code:\n\n    line one\n\n    line two\n\nBack to text.\n\nAgain."},
    {"a link definition at the end reaching back", "See [the guide][g] and [more][g].\n\nOther text.\n\n[g]: https://example.com\n\nTail."},
    {"a definition whose label runs over two lines, inside a list", "- [r\nEnd]: /x\n\nSee [r\nEnd].\n\nMore."},
    {"a line of a vertical tab, which is no blank line, and carriage returns", "Sum $ 0\n\v\ny = 2\n\nNext.\r\n\r\nLast."},
    {"fences that do not close or open", "```py\nx = 1\n```\v\n\nStill code.\n```\n\n``` a`b\n\nText\n\n```\n\nIn a fence."},
    {"a fence inside a list item, ended by the item", "- a\n  ```\n  x\n\nText\n\n  ```\n\nMore"},
    {"an HTML comment over blank lines", "Before.\n\n<!-- a\n\nb -->\n\nAfter the comment.\n\nEnd."},
    {"footnotes", "A claim[^1].\n\nMore.\n\n[^1]: The source.\n\nEnd."},
    {"Chinese paragraphs and a task list", "## 计划\n\n先浇水。\n\n- [ ] 第一盘\n- [x] 第二盘\n\n最后一段文字。\n\n再一段。"},
};

QVariantList blocksOf(AiChatMessageModel& model) {
    return model.data(model.index(0), AiChatMessageModel::BlocksRole).toList();
}

TEST(ChatAnswerStream, EveryBatchReadsAsTheWholeTextDoes) {
    for (const StreamCase& c : kAnswers) {
        for (const int piece : {1, 3, 7}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            AiChatController chat;
            AiChatMessageModel model;
            model.setController(&chat);
            chat.messages() << ChatMessage(QString(), QStringLiteral("a1"), ChatMessageRole::assistant);
            chat.messages().last().isStreaming = true;
            chat.notifyListeners();
            const QString all = QString::fromUtf8(c.markdown);
            for (qsizetype at = 0; at < all.size(); at += piece) {
                chat.messages().last().content = all.left(at + piece);
                chat.notifyListeners();
                const QVariantList streamed = blocksOf(model);
                const QVariantList whole = chatAnswerBlocks(chat.messages().last().content, Qt::black);
                ASSERT_EQ(streamed, whole) << "after " << (at + piece) << " characters:\n"
                                           << chat.messages().last().content.toStdString();
            }
            chat.messages().last().isStreaming = false;
            chat.notifyListeners();
            EXPECT_EQ(blocksOf(model), chatAnswerBlocks(all, Qt::black));
        }
    }
}

TEST(ChatAnswerStream, TheSettledPartEndsBeforeTheLastFreshBlockOutsideFences) {
    const struct {
        const char* markdown;
        qsizetype from;
        qsizetype end;
    } cases[] = {
        {"One.\n\nTwo.\n\nThree", 0, 12},          // before "Three"
        {"One.\n\nTwo.\n\nThree", 12, 12},         // nothing more settles
        {"One.\n\n```\na\n\nb\n\nc", 0, 6},       // blank lines inside an open fence settle nothing
        {"- a\n\n- b\n\n  c\n\nEnd", 0, 15},      // list items and their continuation stay together
        {"1. a\n\n2. b", 0, 0},                   // an ordered item may continue the list
        {"> q\n\n> r\n\nText", 0, 10},
        {"Text.\n\n    code\n\n    more", 0, 0},  // indented code may go on
        {"Text.\n\n[a]: /x", 0, -1},               // a definition reaches back
        {"Text.\n\n<!--\n\n-->", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chatAnswerStableEnd(QString::fromUtf8(c.markdown), c.from), c.end) << c.markdown;
    }
}

}  // namespace chat_answer_stream_test
