#include "utils/text_block.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Each text reads as the string's own reading of it, null or not, and ends
// with a NUL where the string's units end.
TEST(TextBlock, TextsReadAsTheStringsOwnReadingOfThem) {
    const std::string longText(3000, 'a');
    const std::string_view texts[] = {
        {},
        std::string_view("", 0),
        "id-0001",
        "Note 12",
        std::string_view("nul\0inside", 10),
        "caf\xc3\xa9 \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80",
        "\xef\xbb\xbf" "bom",
        "bad \xff\xfe bytes \xc3",
        longText,
    };
    TextBlock block;
    std::vector<QString> made;
    for (const std::string_view t : texts) made.push_back(block.fromUtf8(t));
    block.drop();
    for (size_t i = 0; i < made.size(); ++i) {
        const QString expected = QString::fromUtf8(texts[i].data(), qsizetype(texts[i].size()));
        SCOPED_TRACE(expected.left(40).toStdString());
        EXPECT_EQ(made[i], expected);
        EXPECT_EQ(made[i].isNull(), expected.isNull());
        EXPECT_EQ(made[i].utf16()[made[i].size()], 0);
    }
}

// Strings of one block change, grow and go apart, on any thread; the last
// one left grows in place at either end.
TEST(TextBlock, StringsOfOneBlockChangeAndGoApart) {
    TextBlock block;
    std::vector<QString> made;
    // More than one block's room, so that some strings lie at a block's end.
    for (int i = 0; i < 1000; ++i) made.push_back(block.fromUtf8("text-" + std::to_string(i)));
    const QString written = block.make(5, [](char16_t* to) {
        for (int i = 0; i < 5; ++i) to[i] = char16_t(u'v' + i);
    });
    EXPECT_EQ(written, QStringLiteral("vwxyz"));

    made[1].append(QStringLiteral("-and-more"));
    made[2].chop(2);
    made[3][0] = u'T';
    EXPECT_EQ(made[0], QStringLiteral("text-0"));
    EXPECT_EQ(made[1], QStringLiteral("text-1-and-more"));
    EXPECT_EQ(made[2], QStringLiteral("text"));
    EXPECT_EQ(made[3], QStringLiteral("Text-3"));
    EXPECT_EQ(made[4], QStringLiteral("text-4"));

    block.drop();
    QString last = made[500];
    std::vector<std::thread> droppers;
    for (int part = 0; part < 4; ++part) {
        droppers.emplace_back([&made, part] {
            for (size_t i = size_t(part); i < made.size(); i += 4) made[i] = QString();
        });
    }
    for (std::thread& t : droppers) t.join();
    last.prepend(QStringLiteral("<<"));
    last.append(QString(5000, u'x'));
    EXPECT_EQ(last, QStringLiteral("<<text-500") + QString(5000, u'x'));
    EXPECT_EQ(written, QStringLiteral("vwxyz"));
}

}  // namespace
