#include "core/derived/search_text.h"

#include <gtest/gtest.h>

namespace {

using derived::FoldedText;
using derived::lowerForSearch;
using derived::lowerForSearchInto;

// The folding must agree with Qt's full lower-casing everywhere, or the title
// equality and containment tests would drift from what callers lower-case.
TEST(SearchText, LowerForSearchEqualsQtLowerForEveryCodePoint) {
    int mismatches = 0;
    QString firstMismatch;
    // One text and one result used again for every code point: a million
    // allocations each under the sanitisers were most of the test's time.
    QString s;
    QString lowered;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        s.resize(0);
        s.append(QStringView(QChar::fromUcs4(cp)));
        lowerForSearchInto(s, lowered);
        if (lowered != s.toLower()) {
            if (mismatches++ == 0) firstMismatch = QString::number(cp, 16);
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at U+" << firstMismatch.toStdString();
}

// Runs of ASCII are lowered several units at a time: every code point is
// lowered alike in the middle of one, and a few at every place of one.
TEST(SearchText, LowerForSearchEqualsQtLowerInsideAsciiRuns) {
    const QString run = QStringLiteral("Mixed ASCII Run, 0-9 @[`{ ~");
    int mismatches = 0;
    QString firstMismatch;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const QString s = run.left(11) + QString::fromUcs4(&cp, 1) + run;
        if (lowerForSearch(s) != s.toLower()) {
            if (mismatches++ == 0) firstMismatch = QString::number(cp, 16);
        }
    }
    EXPECT_EQ(mismatches, 0) << "first at U+" << firstMismatch.toStdString();
    for (const QString& odd : {QStringLiteral("\u0130"), QStringLiteral("\u1E9E"), QStringLiteral("\U0001F600"),
                               QStringLiteral("\U00010400"), QStringLiteral("\u00C9\u00C9")}) {
        for (qsizetype at = 0; at <= run.size(); ++at) {
            const QString s = QString(run).insert(at, odd);
            EXPECT_EQ(lowerForSearch(s), s.toLower()) << at;
        }
    }
}

TEST(SearchText, MixedTextLowersLikeQt) {
    const QString text = QStringLiteral("Ünïcode İstanbul ẞTRASSE ΣΊΣΥΦΟΣ 北京 😀 Ⅻ\U00010400 tail");
    EXPECT_EQ(lowerForSearch(text), text.toLower());
}

TEST(SearchText, PositionsMapBackWhereLengthsDiffer) {
    // "İ" lower-cases to two units: "i" and a combining dot.
    const QString original = QStringLiteral("aİbİc");
    const FoldedText f(original);
    ASSERT_EQ(f.lower(), QStringLiteral("ai\u0307bi\u0307c"));
    // "b" sits at 3 in the folded text and at 2 in the original.
    EXPECT_EQ(f.originalStart(3), 2);
    EXPECT_EQ(f.originalEnd(4), 3);
    // A range that ends inside the expansion of "İ" covers the whole character.
    EXPECT_EQ(f.originalStart(1), 1);
    EXPECT_EQ(f.originalEnd(2), 2);
    EXPECT_EQ(f.originalStart(f.lower().size()), original.size());
}

TEST(SearchText, AlignedTextMapsOneToOne) {
    const FoldedText f(QStringLiteral("Hello 世界 😀"));
    EXPECT_EQ(f.lower(), QStringLiteral("hello 世界 😀"));
    for (qsizetype i = 0; i <= f.lower().size(); ++i) {
        EXPECT_EQ(f.originalStart(i), i);
        EXPECT_EQ(f.originalEnd(i), i);
    }
}

// A text's pairs are read two at a time: every pair of a text of odd or even
// length, short (the sketch alone) or long (its signature too), lets a query
// of it through, and a pair that is in none of the texts does not.
TEST(SearchText, EveryPairOfATextPassesItsSketchAndSignature) {
    const QString units = QStringLiteral("ab北京😀cdÉé xy");
    QStringList texts;
    for (qsizetype n = 0; n <= units.size(); ++n) texts << units.left(n);
    QString longText;
    for (int i = 0; longText.size() < 700; ++i) longText += QString::number(i * 7919) + units;
    texts << longText << longText.left(301);
    for (const QString& text : texts) {
        const QString title = text.left(3);
        const derived::PairSketch sketch({QStringView(title), QStringView(text)});
        const derived::PairSignature signature({QStringView(title), QStringView(text)});
        for (const QString& t : {title, text}) {
            for (qsizetype at = 0; at + 2 <= t.size(); ++at) {
                for (qsizetype len = 2; len <= 3 && at + len <= t.size(); ++len) {
                    const derived::QueryPairs query(QStringView(t).mid(at, len));
                    EXPECT_TRUE(sketch.mayHold(query) && signature.mayHold(query))
                        << text.size() << " at " << at << " of " << len;
                }
            }
        }
    }
    const derived::PairSketch shortSketch({QStringView(u"ab"), QStringView(u"北京")});
    EXPECT_FALSE(shortSketch.mayHold(derived::QueryPairs(u"zq")));
    EXPECT_FALSE(shortSketch.mayHold(derived::QueryPairs(u"ba")));
    const derived::PairSignature longSignature({QStringView(longText)});
    ASSERT_FALSE(longSignature.isEmpty());
    EXPECT_FALSE(longSignature.mayHold(derived::QueryPairs(u"zqzq")));
}


// The folded mark a map keeps of each sketch never turns away a text's own
// pairs, short or long, and turns away some pairs a short text lacks.
TEST(SearchText, EveryPairOfATextPassesItsSketchsMark) {
    const QString units = QStringLiteral("ab北京😀cdÉé xy");
    QString longText;
    for (int i = 0; longText.size() < 700; ++i) longText += QString::number(i * 7919) + units;
    for (const QString& text : {units, longText}) {
        const derived::PairMark mark = derived::PairSketch({QStringView(text)}).mark();
        for (qsizetype at = 0; at + 2 <= text.size(); ++at) {
            const derived::QueryPairs query(QStringView(text).mid(at, 3));
            EXPECT_TRUE(mark.mayHold(derived::PairMark::of(query))) << text.size() << " at " << at;
        }
    }
    const derived::PairMark shortMark = derived::PairSketch({QStringView(u"ab")}).mark();
    int refused = 0;
    for (const char16_t* q : {u"zq", u"ba", u"qz", u"xw", u"mv"}) refused += shortMark.mayHold(derived::PairMark::of(derived::QueryPairs(q))) ? 0 : 1;
    EXPECT_EQ(refused, 5);
    // An entry without a sketch lets every query through.
    EXPECT_TRUE(derived::PairSketch().mark().mayHold(derived::PairMark::of(derived::QueryPairs(u"zqzq"))));
}

}  // namespace
