#include "utils/compact_text.h"
#include "utils/heap_optional.h"
#include "utils/json_fast_write.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

TEST(CompactText, GivesBackTheSameCharactersAndEqualTextsCompareEqual) {
    const QString cases[] = {
        QString(),
        QStringLiteral("plain ascii\nwith a newline"),
        QStringLiteral("café, naïve, ÿ"),                    // Latin-1, one byte each
        QStringLiteral("Ã©"),                                // Latin-1 bytes that read as UTF-8
        QStringLiteral("quote \" back\\slash \t tab \x01"),  // escaped in JSON
        QStringLiteral("花园 and a tomato"),                   // wide
        QStringLiteral("emoji 😀 is a surrogate pair"),       // wide, two units
        QString(QChar(0x00FF)) + QChar(0x0100),               // the edge between the two
        QString(QChar(0)) + QStringLiteral("after a nul"),
    };
    for (const QString& text : cases) {
        SCOPED_TRACE(text.toStdString());
        const CompactText kept(text);
        EXPECT_EQ(kept.toString(), text);
        EXPECT_EQ(kept.size(), text.size());
        EXPECT_EQ(kept.isEmpty(), text.isEmpty());
        // Read from the saved UTF-8 it is the same value as made from the text.
        const QByteArray utf8 = text.toUtf8();
        const CompactText read = CompactText::fromUtf8(std::string_view(utf8.constData(), size_t(utf8.size())));
        EXPECT_EQ(read, kept);
        EXPECT_EQ(read.toString(), text);
        // Written as JSON it is the text's own JSON string.
        QByteArray json, expected;
        kept.appendJsonText(json);
        json_fast::appendText(expected, text);
        EXPECT_EQ(json, expected);
    }
    EXPECT_FALSE(CompactText(QStringLiteral("a")) == CompactText(QStringLiteral("b")));
    EXPECT_FALSE(CompactText(QStringLiteral("ÿ")) == CompactText(QString(QChar(0x0100))));
}

TEST(HeapOptional, CopiesAreIndependentAndCompareAsOptionalsDo) {
    HeapOptional<QStringList> empty;
    EXPECT_FALSE(empty.has_value());
    EXPECT_TRUE(empty == std::nullopt);
    EXPECT_TRUE(empty == std::optional<QStringList>());

    HeapOptional<QStringList> a = QStringList{QStringLiteral("x")};
    HeapOptional<QStringList> b = a;
    b->append(QStringLiteral("y"));
    EXPECT_EQ(a->size(), 1);
    EXPECT_FALSE(a == b);
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == empty);

    // Through std::optional and back keeps the value; nullopt clears it.
    std::optional<QStringList> out = a;
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, QStringList{QStringLiteral("x")});
    EXPECT_TRUE(a == out);
    a = std::optional<QStringList>();
    EXPECT_FALSE(a.has_value());
    a = out;
    EXPECT_TRUE(a == out);
    a = std::nullopt;
    EXPECT_FALSE(a);
}
