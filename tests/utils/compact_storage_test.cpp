#include "utils/boxed_optional.h"
#include "utils/compact_optional.h"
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

// Each text is kept in its shortest form that gives it back: UTF-8 only when
// shorter than UTF-16, and never for a lone surrogate, which UTF-8 cannot hold.
TEST(CompactText, KeepsEachTextInItsShortestFormThatGivesItBack) {
    using Form = CompactText::Form;
    const struct {
        QString text;
        Form form;
        qsizetype bytes;
    } cases[] = {
        {QStringLiteral("café"), Form::Latin1, 4},
        {QStringLiteral("Weekly review\n周报：本周完成"), Form::Utf8, 14 + 7 * 3},
        {QStringLiteral("emoji 😀"), Form::Utf8, 6 + 4},
        {QStringLiteral("ab中"), Form::Utf8, 5},
        {QStringLiteral("周报：本周完成了工作"), Form::Utf16, 20},
        {QStringLiteral("lone ") + QChar(0xD800) + QStringLiteral(" high surrogate"), Form::Utf16, 2 * 21},
        {QStringLiteral("lone low ") + QChar(0xDC00), Form::Utf16, 2 * 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CompactText::formOf(c.text), c.form);
        EXPECT_EQ(CompactText::bytesIn(c.text, c.form), c.bytes);
        const CompactText kept(c.text);
        EXPECT_EQ(kept.toString(), c.text);
        EXPECT_EQ(kept.size(), c.text.size());
        // Into a buffer a longer text used before.
        QString buffer(64, QLatin1Char('z'));
        kept.toStringInto(buffer);
        EXPECT_EQ(buffer, c.text);
        // Written into a caller's room it is the same value.
        QByteArray room(c.bytes, Qt::Uninitialized);
        CompactText::writeIn(c.text, c.form, room.data());
        if (c.form == Form::Utf8) {
            EXPECT_EQ(room, c.text.toUtf8());
        }
        EXPECT_EQ(CompactText::fromForm(room, c.form), kept);
        EXPECT_EQ(CompactText::fromForm(room, c.form).toString(), c.text);
    }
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

// Each value reads back as std::optional holds it, compares and orders as
// std::optional does, and costs no more than the integer itself.
TEST(CompactOptional, ReadsComparesAndOrdersAsStdOptional) {
    static_assert(sizeof(CompactOptional<qint64>) == sizeof(qint64));
    const std::optional<qint64> values[] = {std::nullopt, 0, -1, 1, INT64_MIN + 1, INT64_MAX, 1700000000000};
    for (const std::optional<qint64>& a : values) {
        SCOPED_TRACE(a ? std::to_string(*a) : std::string("none"));
        const CompactOptional<qint64> ca = a;
        EXPECT_EQ(std::optional<qint64>(ca), a);
        EXPECT_EQ(ca.has_value(), a.has_value());
        EXPECT_EQ(bool(ca), bool(a));
        EXPECT_EQ(ca.value_or(42), a.value_or(42));
        EXPECT_TRUE(ca == a);
        if (a) {
            EXPECT_TRUE(ca == *a);
        }
        for (const std::optional<qint64>& b : values) {
            const CompactOptional<qint64> cb = b;
            EXPECT_EQ(ca == cb, a == b);
            EXPECT_EQ(ca < cb, a < b);
            EXPECT_EQ(ca > cb, a > b);
        }
    }
    CompactOptional<qint64> v;
    EXPECT_FALSE(v.has_value());
    EXPECT_THROW((void)v.value(), std::bad_optional_access);
    v = 0;
    EXPECT_TRUE(v.has_value()) << "zero is a value, not none";
    EXPECT_EQ(v.value(), 0);
    v = std::nullopt;
    EXPECT_TRUE(v == std::nullopt);
    v.emplace(-7);
    EXPECT_EQ(*v, -7);
    v.reset();
    EXPECT_FALSE(v);
    // The one value it cannot hold is the one that stands for none.
    EXPECT_FALSE(CompactOptional<qint64>(INT64_MIN).has_value());
}
