// The library's text rules: titles from content, excerpts, highlight ranges
// and lower-casing, with a script engine as the reference for the patterns
// and the UTF-16 lengths the stored rules were defined with.
#include "core/library/library_text.h"
#include "core/library/note_titles.h"
#include "support/helpers.h"
#include "support/node_oracle.h"
#include "utils/json.h"

#include <QtCore/QProcess>
#include <gtest/gtest.h>

namespace library_text_test {

using namespace library;

Json askNode(const Json& request) {
    return ::askNode({testSourcePath(QStringLiteral("core/library/oracle/library_oracle.js"))}, request);
}

const QStringList kContents = {
    QStringLiteral("Sure, here is the plan:\n\n# Weekly plan\n- item"),
    QStringLiteral("Sure! Here it is") + QString(QLatin1Char('\n')).repeated(15) + QStringLiteral("## Plan"),
    QStringLiteral("---\n> 1. **Bold** idea"),
    QStringLiteral("my_file_name"),
    QStringLiteral("\n\n---\n***\n   \n"),
    QStringLiteral("# ") + QString(70, QLatin1Char('x')),
    QStringLiteral("# ") + QString(29, QLatin1Char('x')) + QStringLiteral("\U0001F600\U0001F600\U0001F600"),
    QStringLiteral("Surely not\nreal line"),
    QStringLiteral("\u3000#\u3000全角标题\u3000"),
    QStringLiteral("当然，这是\n以下是\n正文 \U0001F600"),
    QStringLiteral("  * bullet _a_"),
    QStringLiteral("#nospace\ntext"),
    QStringLiteral("HERE ARE things\nOf course\n2. second"),
    QStringLiteral("|---|---|\n| a | b |"),
    QStringLiteral("# \n## 实在"),
    QStringLiteral("```\ncode\n```"),
    QStringLiteral("line one\r\nline two"),
    QStringLiteral("```python\nprint(1)\n```"),
    QStringLiteral("~~~ js {.x}\nlet x = 1;\n~~~"),
    QStringLiteral("```a``` b"),
};

TEST(LibraryText, TitlesFromContentAgreeWithTheScriptEngine) {
    Json req = Json::object();
    req["titles"] = json::fromStringList(kContents);
    req["lower"] = Json::array();
    const Json answer = askNode(req);
    ASSERT_TRUE(answer.contains("titles"));
    for (qsizetype i = 0; i < kContents.size(); ++i) {
        const Json& expected = answer["titles"][static_cast<size_t>(i)];
        const std::optional<QString> got = titleFromContent(kContents.at(i));
        if (expected.is_null()) {
            EXPECT_FALSE(got.has_value()) << i << ": " << got.value_or(QString()).toStdString();
        } else {
            ASSERT_TRUE(got.has_value()) << i;
            EXPECT_EQ(*got, json::toQ(expected.get<std::string>())) << i;
        }
    }
    // The cases the rule is known by.
    EXPECT_EQ(titleFromContent(kContents.at(0)), QStringLiteral("Weekly plan"));
    EXPECT_EQ(titleFromContent(kContents.at(1)), QStringLiteral("Plan"));
    EXPECT_EQ(titleFromContent(kContents.at(2)), QStringLiteral("Bold** idea"));
    EXPECT_EQ(titleFromContent(kContents.at(3)), QStringLiteral("myfilename"));
    EXPECT_EQ(titleFromContent(kContents.at(5))->size(), 60);
    // A fence naming its language is markup, not the title; inline code that
    // opens a line is text.
    EXPECT_EQ(titleFromContent(kContents.at(17)), QStringLiteral("print(1)"));
    EXPECT_EQ(titleFromContent(kContents.at(18)), QStringLiteral("let x = 1;"));
    EXPECT_EQ(titleFromContent(kContents.at(19)), QStringLiteral("```a``` b"));
}

TEST(LibraryText, LowerCasingAndTrimmingAgreeWithTheScriptEngine) {
    const QStringList samples = {QStringLiteral("\u0130stanbul"), QStringLiteral("A\u3000B"),
                                 QStringLiteral("\U0001F600X\U00010400"), QStringLiteral("\u01C5"),
                                 QStringLiteral(" \u3000x\u3000 "), QStringLiteral("ABC")};
    Json req = Json::object();
    req["titles"] = Json::array();
    req["lower"] = json::fromStringList(samples);
    const Json answer = askNode(req);
    ASSERT_TRUE(answer.contains("lower"));
    for (qsizetype i = 0; i < samples.size(); ++i) {
        const Json& e = answer["lower"][static_cast<size_t>(i)];
        const LoweredText lowered(samples.at(i));
        EXPECT_EQ(lowered.text(), json::toQ(e["text"].get<std::string>())) << i;
        EXPECT_EQ(samples.at(i).size(), e["length"].get<qsizetype>()) << i;
        EXPECT_EQ(lowered.text().size(), e["lowerLength"].get<qsizetype>()) << i;
        EXPECT_EQ(normalizedQuery(samples.at(i)), json::toQ(e["trimmed"].get<std::string>()).toLower()) << i;
    }
}

TEST(LibraryText, ExcerptsCutTheOriginalWhereLoweringChangesLengths) {
    // Each U+0130 lowers to two units, so lowered positions run ahead of the original.
    const QString body = QString(70, QChar(0x0130)) + QStringLiteral("Target") + QString(70, QLatin1Char('z'));
    const std::optional<QString> s = firstSnippet(body, QStringLiteral("target"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, QStringLiteral("\u2026") + QString(60, QChar(0x0130)) + QStringLiteral("Target") +
                      QString(60, QLatin1Char('z')) + QStringLiteral("\u2026"));

    struct Case {
        QString body, query;
        std::optional<QString> expected;
    };
    const QString sixty(60, QLatin1Char('a'));
    const Case cases[] = {
        {QStringLiteral("Plan ahead"), QStringLiteral("plan"), QStringLiteral("Plan ahead")},
        {QStringLiteral("x") + sixty + QStringLiteral("Key"), QStringLiteral("key"),
         QStringLiteral("\u2026") + sixty + QStringLiteral("Key")},
        {sixty + QStringLiteral("Key"), QStringLiteral("key"), sixty + QStringLiteral("Key")},
        {QStringLiteral("nothing"), QStringLiteral("key"), std::nullopt},
        {QStringLiteral("anything"), QString(), std::nullopt},
        // A cut never splits a surrogate pair.
        {QStringLiteral("\U0001F600") + QString(59, QLatin1Char('b')) + QStringLiteral("Key"), QStringLiteral("key"),
         QStringLiteral("\U0001F600") + QString(59, QLatin1Char('b')) + QStringLiteral("Key")},
    };
    for (const Case& c : cases) EXPECT_EQ(firstSnippet(c.body, c.query), c.expected) << c.body.toStdString();
}

TEST(LibraryText, HighlightRangesAreCaseInsensitiveNonOverlappingAndInOriginalUnits) {
    using Ranges = QList<std::pair<qsizetype, qsizetype>>;
    EXPECT_EQ(highlightRanges(QStringLiteral("Ab and ab"), QStringLiteral("ab")), (Ranges{{0, 2}, {7, 2}}));
    EXPECT_EQ(highlightRanges(QStringLiteral("aaaa"), QStringLiteral("aa")), (Ranges{{0, 2}, {2, 2}}));
    EXPECT_TRUE(highlightRanges(QStringLiteral("a b"), QStringLiteral("  ")).isEmpty());
    // A trailing space is part of what is marked.
    EXPECT_EQ(highlightRanges(QStringLiteral("ab abc ab"), QStringLiteral("ab ")), (Ranges{{0, 3}}));
    // After an expanding character the ranges still point at the original text.
    EXPECT_EQ(highlightRanges(QStringLiteral("\u0130\u0130 Key"), QStringLiteral("key")), (Ranges{{3, 3}}));
    EXPECT_EQ(highlightRanges(QStringLiteral("\u3000\U0001F600Key"), QStringLiteral("key")), (Ranges{{3, 3}}));
}

TEST(LibraryText, CountsArePerNonOverlappingMatch) {
    EXPECT_EQ(countOccurrences(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(countOccurrences(QStringLiteral("Plan and plan B"), QStringLiteral("plan")), 2);
    EXPECT_EQ(countOccurrences(QStringLiteral("x"), QString()), 0);
}

TEST(LibraryText, PlainExcerptDropsMarkdownAndFoldsSpace) {
    struct Case {
        QString body;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("# Title\n\n**bold** and _it_ ~~gone~~ `code`"), QStringLiteral("Title bold and it gone code")},
        {QStringLiteral("- [x] done\n- item\n3. third\n> quoted"), QStringLiteral("done item third quoted")},
        {QStringLiteral("![alt](a.png) see [link](https://x.y)"), QStringLiteral("alt see link")},
        {QStringLiteral("snake_case_name"), QStringLiteral("snakecasename")},
        {QStringLiteral("\u3000 \n "), std::nullopt},
        {QString(100, QLatin1Char('w')), QString(80, QLatin1Char('w'))},
    };
    for (const Case& c : cases) EXPECT_EQ(plainExcerpt(c.body), c.expected) << c.body.toStdString();
}

TEST(LibraryText, DuplicateTitles) {
    EXPECT_EQ(duplicateTitle(QString(), false), QStringLiteral("Untitled - Copy"));
    EXPECT_EQ(duplicateTitle(QString(), true), QStringLiteral("无标题 - 副本"));
    EXPECT_EQ(duplicateTitle(QStringLiteral("Plan"), false), QStringLiteral("Plan - Copy"));
}

}  // namespace library_text_test

namespace library_text_test {

// What Babel's format_skeleton makes of the two skeletons (Debian's python3).
QString babelTitle(const QDateTime& when, const QString& lang) {
    QProcess p;
    const QString script = QStringLiteral(
        "import datetime,sys\n"
        "from babel.dates import format_skeleton\n"
        "d=datetime.datetime(%1,%2,%3,%4,%5)\n"
        "sys.stdout.write(format_skeleton('yMMMd',d,locale='%6')+' '+format_skeleton('Hm',d,locale='%6'))\n")
                               .arg(when.date().year())
                               .arg(when.date().month())
                               .arg(when.date().day())
                               .arg(when.time().hour())
                               .arg(when.time().minute())
                               .arg(lang);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << " (python3-babel is in install-deps)";
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(LibraryText, DefaultTitlesFollowTheLocaleSkeletons) {
    const QDateTime dec(QDate(2026, 12, 15), QTime(17, 27));
    EXPECT_EQ(library::defaultNewNoteTitle(dec, QStringLiteral("en")), QStringLiteral("Dec 15, 2026 17:27"));
    EXPECT_EQ(library::defaultNewNoteTitle(dec, QStringLiteral("zh")), QStringLiteral("2026年12月15日 17:27"));
    for (const QDateTime& when : {dec, QDateTime(QDate(2027, 1, 5), QTime(7, 3)), QDateTime(QDate(2024, 2, 29), QTime(0, 0))}) {
        for (const QString& lang : {QStringLiteral("en"), QStringLiteral("zh")}) {
            EXPECT_EQ(library::defaultNewNoteTitle(when, lang), babelTitle(when, lang))
                << when.toString(Qt::ISODate).toStdString() << " " << lang.toStdString();
        }
    }
}

}  // namespace library_text_test
