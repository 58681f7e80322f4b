// The editor's find over user queries: literal and whole-word queries and
// user patterns checked against an ECMAScript engine, and the patterns that
// must fail cleanly instead of hanging the editor.
#include "core/editor/text_find.h"
#include "support/helpers.h"
#include "support/node_oracle.h"
#include "utils/json.h"

#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

namespace text_find_test {

using editor_find::FindOptions;
using editor_find::FindPattern;
using editor_find::TextMatch;

Json askNode(const Json& request) {
    return ::askNode({testSourcePath(QStringLiteral("core/editor/oracle/find_oracle.js"))}, request);
}

QList<TextMatch> found(const QString& query, const FindOptions& o, const QString& text) {
    FindPattern p(query, o);
    EXPECT_TRUE(p.isValid()) << p.error().toStdString();
    return p.matchAll(text);
}

TEST(TextFind, MatchesAsAnEcmaScriptEngineReadsTheSamePattern) {
    struct Case {
        QString query;
        FindOptions options;
        QString text;
    };
    const FindOptions plain;
    const FindOptions word{false, true, false};
    const FindOptions wordCase{true, true, false};
    const FindOptions regex{false, false, true};
    const FindOptions regexWord{false, true, true};
    const QList<Case> cases = {
        // Whole words: not inside a longer word, not before "_" or a digit;
        // a full stop, a space or a Chinese character is an edge.
        {QStringLiteral("cat"), word, QStringLiteral("cat cats concat cat_ cat1 cat. 猫cat猫 CAT")},
        {QStringLiteral("cat"), wordCase, QStringLiteral("Cat cat CAT")},
        {QStringLiteral("a.b"), word, QStringLiteral("a.b xa.b a.bc a.b_ (a.b)")},
        {QStringLiteral("笔记"), word, QStringLiteral("我的笔记 笔记本 note笔记")},
        // Literal: ".*" is two characters, "(" and "$" are plain.
        {QStringLiteral(".*"), plain, QStringLiteral("a.*b .* ..**")},
        {QStringLiteral("(x)$"), plain, QStringLiteral("f(x)$ = (x)$")},
        {QStringLiteral("ß"), plain, QStringLiteral("Straße STRASSE")},
        // User patterns: line anchors at every line terminator, zero-length
        // matches, alternation under the whole-word wrapper.
        {QStringLiteral("^"), regex, QStringLiteral("one\ntwo\r\nthree\u2028four")},
        {QStringLiteral("o$"), regex, QStringLiteral("two\ngo\u2029no")},
        {QStringLiteral("x*"), regex, QStringLiteral("axxb")},
        {QStringLiteral("\\d+|id"), regexWord, QStringLiteral("id 42 x42 id_ 7id 8")},
        {QStringLiteral("(?<=\\$)\\w+"), regex, QStringLiteral("$cost and $tax_2")},
        {QStringLiteral("[a-c]\\s\\S"), regex, QStringLiteral("a b\u00A0c\u3000d")},
        {QStringLiteral("\\bis\\b"), regex, QStringLiteral("is this island is")},
        {QStringLiteral("\\u4E2D."), regex, QStringLiteral("中文 中\n")},
        {QStringLiteral("e."), regex, QStringLiteral("E\u00E9 e\U0001F600 ee")},
    };
    Json request = {{"cases", Json::array()}};
    for (const Case& c : cases) {
        request["cases"].push_back({{"source", json::toStd(editor_find::findPatternSource(c.query, c.options))},
                                    {"ignoreCase", !c.options.caseSensitive},
                                    {"text", json::toStd(c.text)}});
    }
    const Json answer = askNode(request);
    ASSERT_TRUE(answer.contains("matches"));
    for (int i = 0; i < cases.size(); ++i) {
        QList<TextMatch> expected;
        for (const Json& m : answer["matches"][i]) expected.append({m[0].get<int>(), m[1].get<int>()});
        const QList<TextMatch> ours = found(cases[i].query, cases[i].options, cases[i].text);
        EXPECT_EQ(ours, expected) << "case " << i << ": " << cases[i].query.toStdString();
        EXPECT_FALSE(expected.isEmpty() && i < 4) << "the whole-word rows must match something";
    }
}

TEST(TextFind, ZeroLengthMatchesAreCountedAndTheSearchMovesOn) {
    const FindOptions regex{false, false, true};
    EXPECT_EQ(found(QStringLiteral("^"), regex, QStringLiteral("a\nb\n")),
              (QList<TextMatch>{{0, 0}, {2, 2}, {4, 4}}));
    EXPECT_EQ(found(QStringLiteral("(?=b)"), regex, QStringLiteral("abab")), (QList<TextMatch>{{1, 1}, {3, 3}}));
    EXPECT_EQ(found(QStringLiteral("$"), regex, QString()), (QList<TextMatch>{{0, 0}}));
}

TEST(TextFind, BadAndRunawayPatternsReportAnErrorQuickly) {
    const FindOptions regex{false, false, true};
    FindPattern broken(QStringLiteral("(unclosed"), regex);
    EXPECT_FALSE(broken.isValid());
    EXPECT_TRUE(broken.error().startsWith(QStringLiteral("Regex error: "))) << broken.error().toStdString();
    EXPECT_TRUE(broken.matchAll(QStringLiteral("(unclosed")).isEmpty());

    // Catastrophic backtracking: without a limit this runs for minutes.
    FindPattern runaway(QStringLiteral("(a+)+$"), regex);
    ASSERT_TRUE(runaway.isValid());
    const QString text = QString(40, u'a') + u'!';
    QElapsedTimer clock;
    clock.start();
    runaway.matchAll(text);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(runaway.error().startsWith(QStringLiteral("Regex error: "))) << runaway.error().toStdString();
    EXPECT_TRUE(runaway.matchAll(QStringLiteral("aaa")).isEmpty()) << "a failed pattern finds nothing more";

    // The same pattern on text it settles quickly is fine.
    FindPattern tame(QStringLiteral("(a+)+$"), regex);
    EXPECT_EQ(tame.matchAll(QStringLiteral("xaaa")), (QList<TextMatch>{{1, 4}}));
    EXPECT_TRUE(tame.error().isEmpty());
}

}  // namespace text_find_test
