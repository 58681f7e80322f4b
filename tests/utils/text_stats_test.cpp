#include "utils/text_stats.h"

#include <gtest/gtest.h>

namespace {

TEST(TextStats, CountWords) {
    struct Case {
        QString text;
        int words;
    };
    const Case cases[] = {
        {"", 0},
        {"   \n\t", 0},
        {"你好世界", 4},
        {"Hello 世界", 3},
        {"hello   world\n", 2},
        {"hello, world", 2},
        {"你好，世界", 5},  // the full-width comma stands alone
        {"中文English中文", 5},
        {"Qt6框架", 3},
        {"日本語のテキスト", 8},
        {"안녕 하세요", 5},
        {"a\u3000b", 2},  // ideographic space separates
        {"!!! ...", 2},
        {"mail me@example.com, please.", 3},
        {QString::fromUcs4(U"\U00020000"), 1},
        {QString::fromUcs4(U"x\U0002A700y"), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(countWords(c.text), c.words);
    }
}

TEST(TextStats, CountMarkdownWordsLeavesTheMarksOut) {
    struct Case {
        QString text;
        int words;
    };
    const Case cases[] = {
        {"# Title", 1},
        {"- item one\n- item two", 4},
        {"> quoted **bold** text", 3},
        {"| a | b |\n|---|---|\n| 1 | 2 |", 4},
        {"```\ncode here\n```\n---", 2},
        {"## 标题\n中文**粗体**", 6},
        {"[a link](https://example.com)", 2},
        {"1. first\n2) second\nin 2024.", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(countMarkdownWords(c.text), c.words);
    }
}

TEST(TextStats, CompactNumber) {
    struct Case {
        qint64 n;
        const char* text;
    };
    const Case cases[] = {
        {-5, "0"},          {0, "0"},          {999, "999"},        {1000, "1.0k"},
        {1234, "1.2k"},     {1250, "1.3k"},    {9949, "9.9k"},      {9999, "10.0k"},
        {10000, "10k"},     {10499, "10k"},    {10500, "11k"},      {999999, "1000k"},
        {1000000, "1.0M"},  {1250000, "1.3M"}, {123456789, "123.5M"},
        {std::numeric_limits<qint64>::max(), "9223372036854.8M"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(compactNumber(c.n), QString::fromLatin1(c.text));
    }
}

}  // namespace
