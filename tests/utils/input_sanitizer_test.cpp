#include "utils/input_sanitizer.h"

#include <gtest/gtest.h>

namespace input_sanitizer_test {

struct MarkdownCase {
    const char* name;
    QString in;
    QString out;
};

class SanitizeMarkdown : public ::testing::TestWithParam<MarkdownCase> {};

TEST_P(SanitizeMarkdown, RemovesWhatCouldRunOrEmbed) { EXPECT_EQ(InputSanitizer::sanitizeMarkdown(GetParam().in), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(
    Cases, SanitizeMarkdown,
    ::testing::Values(
        MarkdownCase{"ScriptWithBodyAnyCase", QStringLiteral("a<SCRIPT type=x>alert(1)\n</Script>b"), QStringLiteral("ab")},
        MarkdownCase{"LoneScriptOpener", QStringLiteral("a <script src=x> after"), QStringLiteral("a  after")},
        MarkdownCase{"StyleElementGoesLoneStyleStays", QStringLiteral("<style>p{}</style>x <style>"), QStringLiteral("x <style>")},
        MarkdownCase{"IframeInsideAFence", QStringLiteral("```\n<iframe src=x></iframe>\n```"), QStringLiteral("```\n\n```")},
        MarkdownCase{"EventAttributeInProse", QStringLiteral("say one = \"word\" and <img onerror='x' src=a>"),
                     QStringLiteral("say  and <img  src=a>")},
        MarkdownCase{"WordBoundaryKeepsScripts", QStringLiteral("<scripts>ok</scripts>"), QStringLiteral("<scripts>ok</scripts>")},
        MarkdownCase{"NestedClosersEndAtTheFirst", QStringLiteral("<object><object>x</object>y</object>"),
                     QStringLiteral("y</object>")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SanitizeMarkdown, CutsAtTheContentLimitWithoutSplittingACharacter) {
    const QString exact(InputSanitizer::kMaxContentLength, u'a');
    EXPECT_EQ(InputSanitizer::sanitizeMarkdown(exact).size(), InputSanitizer::kMaxContentLength);
    EXPECT_EQ(InputSanitizer::sanitizeMarkdown(exact + u'b').size(), InputSanitizer::kMaxContentLength);

    // A pair that straddles the limit goes whole; the text stays valid UTF-16.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString straddling = QString(InputSanitizer::kMaxContentLength - 1, u'a') + pair;
    const QString cut = InputSanitizer::sanitizeMarkdown(straddling);
    EXPECT_EQ(cut.size(), InputSanitizer::kMaxContentLength - 1);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

TEST(SanitizeMarkdown, OpenersWithoutClosersStayLinear) {
    // Each opener would otherwise search the rest of the text for its closer.
    QString text;
    for (int i = 0; i < 200000; ++i) text += QStringLiteral("<script>x");
    const QString out = InputSanitizer::sanitizeMarkdown(text);
    EXPECT_EQ(out.count(QLatin1String("<script>")), 0) << "every lone opener is removed";
    EXPECT_EQ(out.size(), 200000);
}

TEST(SanitizeTexts, CutThenStripTagsThenTrim) {
    EXPECT_EQ(InputSanitizer::sanitizeTitle(QStringLiteral("<b>Hi</b>")), QStringLiteral("Hi"));
    EXPECT_EQ(InputSanitizer::sanitizeTitle(QStringLiteral("<br/>")), QString());
    EXPECT_EQ(InputSanitizer::sanitizeTitle(QString(600, u'x')).size(), 500);
    EXPECT_EQ(InputSanitizer::sanitizeTitle(QStringLiteral(" x ") + QString(496, u'y') + QStringLiteral("<i>")),
              QStringLiteral("x ") + QString(496, u'y') + QStringLiteral("<"))
        << "a tag cut open by the limit keeps its \"<\"";

    // Titles, subtitles and tag names cut at a character boundary too.
    const QString pair = QString::fromUtf8("\xF0\xA0\x80\x80");  // a CJK character outside the BMP
    struct Limit {
        QString (*clean)(const QString&);
        int max;
    };
    for (const Limit& l : {Limit{&InputSanitizer::sanitizeTitle, 500}, Limit{&InputSanitizer::sanitizeSubtitle, 200},
                           Limit{&InputSanitizer::sanitizeTagName, 100}}) {
        const QString out = l.clean(QString(l.max - 1, u'z') + pair + pair);
        EXPECT_EQ(out.size(), l.max - 1) << l.max;
        EXPECT_EQ(l.clean(QString(l.max - 2, u'z') + pair), QString(l.max - 2, u'z') + pair) << l.max;
    }
}

}  // namespace input_sanitizer_test
