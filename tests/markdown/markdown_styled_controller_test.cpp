#include "markdown/markdown_styled_controller.h"

#include "support/helpers.h"
#include "support/node_oracle.h"
#include "utils/json.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

namespace markdown_styled_controller_test {

using namespace mdsource;

const QColor kInk(0x22, 0x22, 0x22);

// The style of every character; none where no range lies.
std::vector<std::optional<MdTextStyle>> styleMap(const QString& text, const QColor& base = kInk) {
    std::vector<std::optional<MdTextStyle>> out(size_t(text.size()));
    for (const RangeStyle& r : styleRanges(text, base)) {
        for (int i = r.start; i < r.end; ++i) {
            EXPECT_FALSE(out[size_t(i)].has_value()) << "two ranges at " << i << " of " << text.toStdString();
            out[size_t(i)] = r.style;
        }
    }
    return out;
}

std::optional<MdTextStyle> at(const QString& text, int i) {
    if (i < 0 || i >= text.size()) {
        ADD_FAILURE() << "no character " << i << " in " << text.toStdString();
        return std::nullopt;
    }
    return styleMap(text)[size_t(i)];
}

TEST(MarkdownSourceStyling, PiecesAlwaysConcatenateToTheSource) {
    MarkdownStyledController c;
    auto pieces = c.buildPieces(kInk, true);
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(pieces[0].text, QString());

    const QStringList texts = {
        QStringLiteral("# T\n- [x] done\n```js\nint a = 1; // c\n```\n| a | b |\n$x$ **b** *i* [l](u) ![](p q)"),
        QStringLiteral("```\nnever closed \"s\" 'q' 42"),
        QStringLiteral("\u4E2D\u6587 **\U0001F600** \u3000> quote\n\n\n"),
    };
    for (const QString& t : texts) {
        c.setValue({t, 0, 0, 2, 5});
        QString joined;
        for (const StyledPiece& p : c.buildPieces(kInk, true)) joined += p.text;
        EXPECT_EQ(joined, t);
    }
}

TEST(MarkdownSourceStyling, FencesStyleTheirBodyWhateverTheLanguage) {
    const MdPalette p(kInk);
    const QString text = QStringLiteral("a\n```JavaScript\nif x\n```python\n`b`");
    QList<FenceBlock> fences;
    styleRanges(text, kInk, &fences);
    ASSERT_EQ(fences.size(), 1);
    EXPECT_EQ(text.mid(fences[0].start, fences[0].end - fences[0].start), QStringLiteral("if x\n"));
    EXPECT_EQ(fences[0].lang, QStringLiteral("javascript"));
    MdTextStyle fenceLine = p.fence();
    fenceLine.color = p.muted;
    EXPECT_EQ(at(text, 2), fenceLine);                          // ```JavaScript
    EXPECT_EQ(at(text, int(text.indexOf(u'p'))), fenceLine);    // ```python closes
    EXPECT_EQ(at(text, int(text.indexOf(QStringLiteral("if")))) ->color, QColor(0xD03910));
    EXPECT_EQ(at(text, int(text.indexOf(QStringLiteral("x\n")))), p.fence());
    EXPECT_EQ(at(text, int(text.size()) - 2), p.inlineCode());  // after the block, inline again

    // Never closed: everything after it is code, to the end.
    const QString open = QStringLiteral("```\n# not a heading\n$x$");
    const auto map = styleMap(open);
    for (int i = 4; i < open.size(); ++i) {
        if (open.at(i) == u'\n') continue;
        ASSERT_TRUE(map[size_t(i)].has_value()) << i;
        EXPECT_TRUE(map[size_t(i)]->monospace) << i;
    }
    EXPECT_NE(at(QStringLiteral("$x$"), 1)->color, map[open.size() - 2]->color);
    EXPECT_EQ(at(QStringLiteral("$x$"), 1)->color, QColor(0x00796B));
    EXPECT_FALSE(parseFenceLine(QStringLiteral("~~~")).has_value());
    EXPECT_EQ(parseFenceLine(QStringLiteral("```js title")), std::optional<QString>(QStringLiteral("js")));
}

TEST(MarkdownSourceStyling, LineConstructs) {
    const MdPalette p(kInk);
    struct Case {
        const char16_t* text;
        int offset;
        QColor color;
        int weight;
    };
    const QColor l2 = lerpColor(p.base, p.strong, 0.8);
    const QColor l4 = lerpColor(p.base, p.strong, 0.2);
    const Case cases[] = {
        {u"## Title", 0, p.muted, 0},  {u"## Title", 4, l2, 800},
        {u"\uFF03 \u6807\u9898", 2, p.strong, 900}, {u"####### x", 8, l4, 600},
        {u"+ item", 0, p.strong, 900}, {u"  - item", 2, p.base, 600},
        {u"  - item", 0, withAlpha(p.base, 0.1), 0}, {u"      - deep", 6, withAlpha(p.base, 0.7), 400},
        {u"| a | b |", 0, p.muted, 0}, {u"| a | b |", 2, p.base, 0},
        {u"> [!warning] Careful", 15, p.strong, 900}, {u"- - -", 0, p.muted, 0},
        {u">> x", 0, withAlpha(p.base, 0.5), 0}, {u">> x", 1, withAlpha(p.base, 0.8), 0},
        {u"- [ ] buy milk", 2, QColor(0xEF6C00), 0}, {u"- [x] done", 7, withAlpha(p.base, 0.5), 0},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto s = at(text, c.offset);
        ASSERT_TRUE(s.has_value()) << text.toStdString() << " @" << c.offset;
        EXPECT_EQ(s->color, c.color) << text.toStdString() << " @" << c.offset;
        EXPECT_EQ(s->weight, c.weight) << text.toStdString() << " @" << c.offset;
    }
    EXPECT_TRUE(at(QStringLiteral("| a |"), 1)->monospace);
    EXPECT_EQ(at(QStringLiteral("- - -"), 0)->letterSpacing, 2.0);
    EXPECT_TRUE(at(QStringLiteral("- [x] done"), 7)->strike);
    EXPECT_TRUE(at(QStringLiteral("- [ ] buy milk"), 0)->monospace);
    EXPECT_TRUE(at(QStringLiteral(">> x"), 3)->italic);

    // Not styled by the line pass at all.
    for (const char16_t* plain : {u"#Title", u"--", u"* [x", u"1. step", u"- [ ] buy milk"}) {
        const QString text = QString::fromUtf16(plain);
        const int probe = text.startsWith(QLatin1String("- [")) ? 7 : 0;  // inside "buy"
        EXPECT_FALSE(at(text, probe).has_value()) << text.toStdString();
    }
}

TEST(MarkdownSourceStyling, InlinePatternsYieldToEarlierStyles) {
    const MdPalette p(kInk);
    const QString mixed = QStringLiteral("**bold `code` text**");
    EXPECT_EQ(at(mixed, 8), p.inlineCode());
    EXPECT_FALSE(at(mixed, 0).has_value());  // the bold touches the code

    const QString heading = QStringLiteral("# A **b**");
    EXPECT_EQ(at(heading, 6), at(heading, 2));  // all heading style, no bold
    EXPECT_EQ(at(QStringLiteral("**b**"), 0)->weight, 700);
    EXPECT_TRUE(at(QStringLiteral("*i*"), 0)->italic);
    EXPECT_TRUE(at(QStringLiteral("~~s~~"), 0)->strike);
    EXPECT_TRUE(at(QStringLiteral("- item **b**"), 7).has_value());  // list text takes inline styles

    const QString image = QStringLiteral("![alt](src)");
    EXPECT_FALSE(at(image, 0).has_value());  // the link pattern took "[alt](src)"
    EXPECT_EQ(at(image, 1), p.link());
    EXPECT_EQ(at(QStringLiteral("![](a b)"), 0), p.link());
    const QString dollars = QStringLiteral("$$x$$");
    EXPECT_FALSE(at(dollars, 0).has_value());
    EXPECT_TRUE(at(dollars, 1).has_value());
    for (const char* none : {"_u_", "==m==", "[[w]]", "<b>h</b>"}) EXPECT_FALSE(at(QString::fromLatin1(none), 1).has_value());
}

TEST(MarkdownSourceStyling, DarkBaseUsesTheDarkPalette) {
    const MdPalette dark(QColor(0xEE, 0xEE, 0xEE));
    EXPECT_FALSE(dark.lightPage);
    EXPECT_EQ(dark.strong, QColor(0xE5E7EB));
    EXPECT_EQ(at(QStringLiteral("x"), 0), std::nullopt);
    const auto map = styleMap(QStringLiteral("[a](b)"), QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(map[0]->color, QColor(0x93C5FD));
    EXPECT_EQ(map[0]->underlineColor, withAlpha(QColor(0x93C5FD), 0.4));
}

TEST(MarkdownSourceStyling, ComposingIsUnderlinedOnlyInPlainText) {
    MarkdownStyledController c;
    c.setValue({QStringLiteral("ab cd **x**"), 2, 2, 3, 5});
    const auto pieces = c.buildPieces(kInk, true);
    ASSERT_GE(pieces.size(), 3);
    EXPECT_EQ(pieces[1].text, QStringLiteral("cd"));
    EXPECT_TRUE(pieces[1].style.underline);
    EXPECT_FALSE(c.buildPieces(kInk, false)[0].style.underline);

    c.setValue({QStringLiteral("ab **cd**"), 2, 2, 5, 7});
    for (const StyledPiece& piece : c.buildPieces(kInk, true)) EXPECT_FALSE(piece.style.underline) << piece.text.toStdString();
}

// The per-line pass an editor runs per keystroke against the reference.
TEST(MarkdownSourceStyling, PerLinePassEqualsTheWholeText) {
    QFile f(testSourcePath(QStringLiteral("markdown/fixtures/every_kind.md")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList corpus = {QString::fromUtf8(f.readAll())};
    corpus << QStringLiteral("```c\nint x = 1; // *no*\n\n\"s\" `t`\n```\n**b** `c` $m$\n```\nopen \\b 7")
           << QStringLiteral("> q *i*\n| a | *b* |\n  * [ ] t\n---\n# h `c`\n\u3000- x\n\uFEFF**y**\n");
    const MdPalette p(kInk);
    for (const QString& text : corpus) {
        const auto whole = styleMap(text);
        bool inside = false;
        int lineStart = 0;
        for (const QString& line : text.split(u'\n')) {
            std::vector<std::optional<MdTextStyle>> local(size_t(line.size()));
            bool after = false;
            for (const RangeStyle& r : styleLine(line, inside, p, &after))
                for (int i = r.start; i < r.end; ++i) local[size_t(i)] = r.style;
            for (int i = 0; i < line.size(); ++i)
                ASSERT_EQ(local[size_t(i)], whole[size_t(lineStart + i)]) << line.toStdString() << " @" << i;
            inside = after;
            lineStart += int(line.size()) + 1;
        }
    }
}

TEST(MarkdownSourceStyling, PatternsMatchAsInEcmaScript) {
    const QStringList lines = {
        QStringLiteral("\u3000```js title"), QStringLiteral("\u00A0> [!Tip] x"), QStringLiteral("\uFEFF>\u3000[!NOTE]"),
        QStringLiteral("int a = 12; // \U0001F600 \"s\" 'q'"), QStringLiteral("x1 1x \u0661\u0662 _3_ 4"),
        QStringLiteral("`a` `` **b\u00A0** *i* ***c*** ~~s~~"), QStringLiteral("[l\u3000](u) [a](b c) ![\U0001F600](x y)"),
        QStringLiteral("$a$ $$b$$ \\$5 $\u4E2D\u6587$"), QStringLiteral("line\none *a\nb*"),
        QStringLiteral("\u00A0```\u00A0"), QStringLiteral("return classy class\u00A0if"),
    };
    Json patterns = Json::array();
    for (const doc_codec::NamedPattern& np : sourceStylePatterns())
        patterns.push_back({{"name", json::toStd(np.name)}, {"source", json::toStd(np.source)}, {"ignoreCase", np.ignoreCase}});
    const Json answer = askNode({testSourcePath(QStringLiteral("core/doc_codec/oracle/codec_oracle.js"))},
                                Json{{"patterns", patterns}, {"lines", json::fromStringList(lines)}});
    ASSERT_TRUE(answer.contains("matches"));
    int compared = 0;
    for (const doc_codec::NamedPattern& np : sourceStylePatterns()) {
        const QRegularExpression re = doc_codec::ecmaRegex(np.source, np.ignoreCase);
        for (int i = 0; i < lines.size(); ++i) {
            Json ours = Json::array();
            auto it = re.globalMatch(lines.at(i));
            while (it.hasNext()) {
                const auto m = it.next();
                Json groups = Json::array();
                for (int g = 0; g <= re.captureCount(); ++g)
                    groups.push_back(m.capturedStart(g) < 0 ? Json(nullptr) : Json(json::toStd(m.captured(g))));
                ours.push_back({{"index", m.capturedStart(0)}, {"groups", groups}});
            }
            const Json& theirs = answer["matches"][json::toStd(np.name)][i];
            EXPECT_EQ(ours, theirs) << np.name.toStdString() << " on line " << i;
            compared += int(theirs.size());
        }
    }
    EXPECT_GT(compared, 20);
}

}  // namespace markdown_styled_controller_test
