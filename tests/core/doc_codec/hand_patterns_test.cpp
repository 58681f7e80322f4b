// The patterns read by hand against the same patterns through the regular
// expression engine (which the ECMAScript oracle test checks in turn): on
// lines picked for their edges and on lines made of the characters that
// matter to them, every match and group must be the same.
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/hand_patterns.h"
#include "core/doc_codec/inline_styling.h"

#include <QtCore/QHash>
#include <gtest/gtest.h>

#include <random>

namespace hand_patterns_test {

namespace hp = doc_codec::hand_patterns;
using LineMatcher = std::optional<hp::LinePrefix> (*)(QStringView);
using Finder = std::optional<hp::InlineMatch> (*)(QStringView, qsizetype);

QString lone(char16_t surrogate) { return QString(QChar(surrogate)); }

QStringList edgeLines() {
    return {
        QString(),
        QStringLiteral("# a"),
        QStringLiteral("   ### three"),
        QStringLiteral("    #### four"),
        QStringLiteral("###### six"),
        QStringLiteral("####### seven"),
        QStringLiteral("#tag"),
        QStringLiteral("# "),
        QStringLiteral("#\u3000\u00A0x"),
        QStringLiteral("# x\ry"),
        QStringLiteral("#\r x"),
        QStringLiteral("# x\u2028"),
        QStringLiteral("\u0085# x"),
        QStringLiteral("# x") + lone(0xD800),
        QStringLiteral("# \U0001F600"),
        QStringLiteral("- [ ] open"),
        QStringLiteral("  *\t[X]  done  "),
        QStringLiteral("+ [x]"),
        QStringLiteral("- [x]y"),
        QStringLiteral("-[ ] no space"),
        QStringLiteral("- [  ] two"),
        QStringLiteral("- [ ] \u2029"),
        QStringLiteral("\u3000- item"),
        QStringLiteral("-"),
        QStringLiteral("- "),
        QStringLiteral("--- "),
        QStringLiteral("- - -"),
        QStringLiteral("12. twelve"),
        QStringLiteral("1.x"),
        QStringLiteral("1."),
        QStringLiteral(" 3.\u3000c"),
        QStringLiteral("a1. b"),
        QStringLiteral("> q"),
        QStringLiteral(">>>"),
        QStringLiteral(" \u00A0>  > x"),
        QStringLiteral("> a\rb"),
        QStringLiteral(">\r"),
        QStringLiteral("> ") + lone(0xDC00),
        QStringLiteral("```"),
        QStringLiteral("\t````js"),
        QStringLiteral("``"),
        QStringLiteral("```") + lone(0xDBFF),
        QStringLiteral("$$"),
        QStringLiteral(" $$ \u3000"),
        QStringLiteral("$$$"),
        QStringLiteral("$$x$$"),
        QStringLiteral("***"),
        QStringLiteral(" _____ \r"),
        QStringLiteral("-*-"),
        QStringLiteral("--"),
        QStringLiteral("\u2028"),
        QStringLiteral("\u0085"),
        QStringLiteral("---"),
        QStringLiteral(":---:"),
        QStringLiteral("---::"),
        QStringLiteral(":--"),
        QStringLiteral("-----:"),
    };
}

QStringList inlineLines() {
    return {
        QStringLiteral("`a` `` `b"),
        QStringLiteral("~~s~~ ~~~x~~ ~~\r~~ ~~~~"),
        QStringLiteral("**b** ***c*** **\u2028** ****"),
        QStringLiteral("*i* **x* *y** *a**b* * *"),
        QStringLiteral("*\U0001F600* ~~\U0001F600~~"),
        QStringLiteral("[[a]] [[]] [[[b]]] [[c]d]] [[x|y]]"),
        QStringLiteral("[l](u) [](u) [l]() [a[b](c) [x] (y) [p](q(r)s)"),
        QStringLiteral("![i](p.png) ![[e]] [[w]"),
    };
}

// Lines made of the characters the patterns look at, from a fixed seed: a
// line of `starts` begins with white space and one of them.
QStringList madeLines(const QStringList& pieces, const QStringList& starts, bool withLoneSurrogates) {
    static const QStringList spaces = {QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\u3000"),
                                       QStringLiteral("\u0085"), QStringLiteral("\r")};
    std::mt19937 rng(20270101);
    QStringList lines;
    for (int i = 0; i < 4000; ++i) {
        QString line;
        if (!starts.isEmpty()) {
            for (int k = int(rng() % 6); k > 2; --k) line += spaces.at(qsizetype(rng() % spaces.size()));
            line += starts.at(qsizetype(rng() % starts.size()));
        }
        for (int k = int(rng() % 10); k > 0; --k) line += pieces.at(qsizetype(rng() % pieces.size()));
        if (withLoneSurrogates && rng() % 16 == 0) line.insert(qsizetype(rng() % (line.size() + 1)), QChar(0xD83D));
        lines.append(line);
    }
    return lines;
}

QStringList madeLines() {
    static const QStringList pieces = {
        QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("\u3000"), QStringLiteral("\u00A0"),
        QStringLiteral("\u0085"), QStringLiteral("\r"), QStringLiteral("\u2028"), QStringLiteral("#"),
        QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("+"), QStringLiteral(">"), QStringLiteral("`"),
        QStringLiteral("$"), QStringLiteral("_"), QStringLiteral(":"), QStringLiteral("["), QStringLiteral("]"),
        QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("."), QStringLiteral("a"),
        QStringLiteral("\u4E2D"), QStringLiteral("\U0001F600"),
    };
    static const QStringList starts = {
        QString(), QStringLiteral("#"), QStringLiteral("### "), QStringLiteral("####### "), QStringLiteral("- "),
        QStringLiteral("-"), QStringLiteral("* "), QStringLiteral("+\t"), QStringLiteral("> "), QStringLiteral(">>"),
        QStringLiteral("1. "), QStringLiteral("12."), QStringLiteral("3.\u3000"), QStringLiteral("```"),
        QStringLiteral("$$"), QStringLiteral("---"), QStringLiteral("***"), QStringLiteral("___"),
        QStringLiteral(":---:"), QStringLiteral("- [ ] "), QStringLiteral("- [x]"), QStringLiteral("* [X] "),
        QStringLiteral("-  [ ]"),
    };
    return madeLines(pieces, starts, true);
}

QStringList madeInlineLines() {
    static const QStringList pieces = {
        QStringLiteral(" "),  QStringLiteral("\r"), QStringLiteral("\u2028"), QStringLiteral("a"),
        QStringLiteral("\U0001F600"), QStringLiteral("*"), QStringLiteral("**"), QStringLiteral("~"),
        QStringLiteral("~~"), QStringLiteral("`"), QStringLiteral("["), QStringLiteral("]"),
        QStringLiteral("("), QStringLiteral(")"), QStringLiteral("[["), QStringLiteral("]]"),
        QStringLiteral("]("), QStringLiteral("!"), QStringLiteral("[a]"), QStringLiteral("(u)"),
    };
    return madeLines(pieces, {}, false);
}

std::string show(const QString& line) {
    std::string out;
    for (QChar c : line) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            out += char(c.unicode());
        } else {
            out += "\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString();
        }
    }
    return out;
}

TEST(HandPatterns, LinePatternsMatchAsTheEngine) {
    struct Shape {
        const char* name;
        LineMatcher match;
        int bodyGroup;
        int markGroup;  // 0: none
    };
    const Shape shapes[] = {
        {"md_heading", hp::heading, 2, 0}, {"md_task", hp::task, 3, 2},  {"md_bullet", hp::bullet, 2, 0},
        {"md_numbered", hp::numbered, 3, 0}, {"md_quote", hp::quote, 3, 0},
    };
    struct Test {
        const char* name;
        bool (*match)(QStringView);
    };
    const Test tests[] = {
        {"md_line_fence", hp::lineFence}, {"md_math_fence", hp::mathFence}, {"hr_text", hp::rule},
        {"md_blank", hp::blank},          {"md_table_separator_cell", hp::separatorCell},
    };
    const QStringList lines = edgeLines() + madeLines();
    QHash<QString, int> matched;
    for (const QString& line : lines) {
        for (const Shape& s : shapes) {
            const QRegularExpressionMatch m = doc_codec::codecPattern(QString::fromLatin1(s.name)).match(line);
            const std::optional<hp::LinePrefix> ours = s.match(line);
            ASSERT_EQ(ours.has_value(), m.hasMatch()) << s.name << " on " << show(line);
            if (!ours) continue;
            ++matched[QString::fromLatin1(s.name)];
            EXPECT_EQ(ours->lead, m.capturedLength(1)) << s.name << " on " << show(line);
            EXPECT_EQ(ours->body, m.capturedStart(s.bodyGroup)) << s.name << " on " << show(line);
            if (s.markGroup) EXPECT_EQ(QString(ours->mark), m.captured(s.markGroup)) << s.name << " on " << show(line);
        }
        for (const Test& t : tests) {
            EXPECT_EQ(t.match(line), doc_codec::codecPattern(QString::fromLatin1(t.name)).match(line).hasMatch())
                << t.name << " on " << show(line);
        }
    }
    // The made lines do reach past the first characters of every pattern.
    for (const Shape& s : shapes) EXPECT_GT(matched.value(QString::fromLatin1(s.name)), 40) << s.name << " " << matched.value(QString::fromLatin1(s.name));
}

TEST(HandPatterns, InlinePatternsFindTheEnginesMatches) {
    struct Pattern {
        const char* name;
        Finder find;
    };
    const Pattern patterns[] = {
        {"style_code", hp::code},     {"style_strike", hp::strike}, {"style_bold", hp::bold},
        {"style_italic", hp::italic}, {"wiki_link", hp::wikiLink},  {"web_link", hp::webLink},
    };
    // The finders are given valid text only, as their callers check.
    const QStringList lines = inlineLines() + madeInlineLines();
    QHash<QString, int> found;
    for (const QString& line : lines) {
        for (const Pattern& p : patterns) {
            const QString name = QString::fromLatin1(p.name);
            QList<hp::InlineMatch> theirs;
            for (auto it = doc_codec::codecPattern(name).globalMatch(line); it.hasNext();) {
                const auto m = it.next();
                theirs.append({m.capturedStart(0), m.capturedEnd(0), m.capturedStart(1), m.capturedEnd(1)});
                // The address of a web link lies between "](" and ")".
                if (name == u"web_link") {
                    EXPECT_EQ(m.capturedStart(2), m.capturedEnd(1) + 2) << show(line);
                    EXPECT_EQ(m.capturedEnd(2), m.capturedEnd(0) - 1) << show(line);
                }
            }
            QList<hp::InlineMatch> ours;
            for (auto m = p.find(line, 0); m; m = p.find(line, m->end)) ours.append(*m);
            ASSERT_EQ(ours.size(), theirs.size()) << p.name << " on " << show(line);
            for (qsizetype i = 0; i < ours.size(); ++i) {
                EXPECT_EQ(ours[i].start, theirs[i].start) << p.name << " on " << show(line);
                EXPECT_EQ(ours[i].end, theirs[i].end) << p.name << " on " << show(line);
                EXPECT_EQ(ours[i].groupStart, theirs[i].groupStart) << p.name << " on " << show(line);
                EXPECT_EQ(ours[i].groupEnd, theirs[i].groupEnd) << p.name << " on " << show(line);
            }
            found[name] += int(ours.size());
        }
    }
    // The made lines do hold matches of every pattern.
    for (const Pattern& p : patterns) EXPECT_GT(found.value(QString::fromLatin1(p.name)), 40) << p.name << " " << found.value(QString::fromLatin1(p.name));
}

// The engine matches nothing in text that is not valid UTF-16, so the inline
// reader leaves such a line's marks as they are.
TEST(HandPatterns, TextThatIsNotUtf16KeepsItsMarks) {
    const QString line = QStringLiteral("**b** *i* `c` ~~s~~ [[w]] [l](u) ") + lone(0xD800);
    const docedit::AttributedText t = doc_codec::toDisplayWithStyling(line);
    EXPECT_EQ(t.text(), line);
    EXPECT_TRUE(t.spans().isEmpty());
}

}  // namespace hand_patterns_test
