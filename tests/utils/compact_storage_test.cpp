#include "utils/boxed_optional.h"
#include "utils/compact_text.h"
#include "utils/json_fast_write.h"

#include <gtest/gtest.h>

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
        QByteArray written("[");
        {
            json_fast::Writer out(written);
            kept.appendJsonText(out);
        }
        EXPECT_EQ(written, "[" + expected);
    }
    EXPECT_FALSE(CompactText(QStringLiteral("a")) == CompactText(QStringLiteral("b")));
    EXPECT_FALSE(CompactText(QStringLiteral("ÿ")) == CompactText(QString(QChar(0x0100))));
}

TEST(BoxedOptional, ReadsAndWritesAsAnOptional) {
    BoxedOptional<QString> box;
    EXPECT_FALSE(box.has_value());
    EXPECT_TRUE(box == std::nullopt);
    EXPECT_EQ(box.value_or(QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_THROW(box.value(), std::bad_optional_access);
    EXPECT_EQ(std::optional<QString>(box), std::nullopt);

    box = QStringLiteral("set");
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, QStringLiteral("set"));
    EXPECT_EQ(box->size(), 3);
    EXPECT_TRUE(box == QStringLiteral("set"));
    EXPECT_FALSE(box == QStringLiteral("other"));
    EXPECT_EQ(std::optional<QString>(box), std::optional<QString>(QStringLiteral("set")));

    // From an optional: an empty one clears, a full one sets.
    box = std::optional<QString>();
    EXPECT_FALSE(box);
    box = std::optional<QString>(QStringLiteral("again"));
    EXPECT_TRUE(box == std::optional<QString>(QStringLiteral("again")));
    EXPECT_FALSE(box == std::optional<QString>());
    box.reset();
    EXPECT_FALSE(box);
    box.emplace(3, QLatin1Char('x'));
    EXPECT_EQ(*box, QStringLiteral("xxx"));
}

TEST(BoxedOptional, CopiesHoldTheirOwnValue) {
    BoxedOptional<QStringList> original = QStringList{QStringLiteral("a")};
    BoxedOptional<QStringList> copy = original;
    EXPECT_TRUE(copy == original);
    copy->append(QStringLiteral("b"));
    EXPECT_EQ(original->size(), 1);
    EXPECT_FALSE(copy == original);

    BoxedOptional<QStringList> assigned;
    assigned = original;
    original.reset();
    ASSERT_TRUE(assigned);
    EXPECT_EQ(*assigned, QStringList{QStringLiteral("a")});
    EXPECT_FALSE(assigned == original);

    BoxedOptional<QStringList> moved = std::move(assigned);
    EXPECT_EQ(*moved, QStringList{QStringLiteral("a")});
    BoxedOptional<QStringList> none, otherNone;
    EXPECT_TRUE(none == otherNone);
}
