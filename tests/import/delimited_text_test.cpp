// Delimited text to a pipe table: quoting, padding, escaping, blank rows,
// and the delimiter taken from the flag alone.
#include "import/delimited_text.h"

#include <gtest/gtest.h>

namespace tessik::detail_delimited_text_test {

TEST(DelimitedText, ConvertsToAPipeTable) {
    struct Case {
        const char* name;
        const char* text;
        bool tsv;
        const char* markdown;
    };
    const Case cases[] = {
        {"plain", "a,b\n1,2", false, "| a | b |\n| --- | --- |\n| 1 | 2 |\n"},
        {"quoted comma, doubled quote, line end", "h\n\"x, \"\"y\"\"\nz\"", false, "| h |\n| --- |\n| x, \"y\" z |\n"},
        {"short rows padded, header too", "a\n1,2,3\n4", false, "| a |  |  |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n| 4 |  |  |\n"},
        {"bar escaped", "a|b,c", false, "| a\\|b | c |\n| --- | --- |\n"},
        {"blank lines and comma rows dropped", "\n,,\na\n\n , \nb\n", false, "| a |\n| --- |\n| b |\n"},
        {"semicolons are not split", "a;b,c", false, "| a;b | c |\n| --- | --- |\n"},
        {"tsv keeps commas", "a,b\tc\r\nd\te", true, "| a,b | c |\n| --- | --- |\n| d | e |\n"},
        {"stray quote swallows to the next", "size,6\" pipe\nx,y\"\nz,w", false, "| size | 6 pipe x,y |\n| --- | --- |\n| z | w |\n"},
        {"bom and spaces trimmed", "\xef\xbb\xbf a , b \n", false, "| a | b |\n| --- | --- |\n"},
        {"unclosed quote runs to the end", "a,\"b\nc", false, "| a | b c |\n| --- | --- |\n"},
        {"old mac line ends", "a\rb", false, "| a |\n| --- |\n| b |\n"},
        {"nothing", " \n,\n", false, ""},
    };
    for (const Case& c : cases) {
        const DocumentParseResult r = convertCsvToMarkdown(QString::fromUtf8(c.text), c.tsv);
        EXPECT_EQ(r.markdown, QString::fromUtf8(c.markdown)) << c.name;
        EXPECT_TRUE(r.images.isEmpty());
    }
}

TEST(DelimitedText, TokenizerKeepsCellsUntrimmed) {
    const DelimitedTable t = parseDelimitedText(QStringLiteral(" \"a\" ,b\n\n"), QLatin1Char(','));
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0], (QList<QString>{QStringLiteral(" a "), QStringLiteral("b")}));
    // A trailing line end adds no empty last row; an empty cell at the end stays.
    EXPECT_EQ(parseDelimitedText(QStringLiteral("a,\n"), QLatin1Char(',')),
              (DelimitedTable{{QStringLiteral("a"), QString()}}));
}

}  // namespace tessik::detail_delimited_text_test
