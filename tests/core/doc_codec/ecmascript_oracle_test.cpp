// The codec's patterns and its visible-text offsets checked against an
// ECMAScript engine, the dialect the stored formats were defined in.
#include "codec_fixtures.h"

#include "core/doc_codec/draft_text.h"
#include "core/doc_codec/ecma_regex.h"
#include "core/doc_codec/inline_styling.h"
#include "support/node_oracle.h"

#include <gtest/gtest.h>

namespace ecmascript_oracle_test {

using namespace codec_fixtures;

Json askNode(const Json& request) {
    return ::askNode({sourcePath(QStringLiteral("oracle/codec_oracle.js"))}, request);
}

const QStringList kLines = {
    QStringLiteral("1) x"),
    QStringLiteral("\u3000 12) \u4E2D\u6587"),
    QStringLiteral("\u00A0\u2022\u2003item"),
    QStringLiteral("\u2611 done"),
    QStringLiteral("  \u2610\u2028after a separator"),
    QStringLiteral("\uFF03\uFF03 \u6807\u9898"),
    QStringLiteral(">> quoted \U0001F600"),
    QStringLiteral("\u2015\u2015\u2015\u2015\u2015\u2015\u2015"),
    QStringLiteral("\u2015\u2015\u2015\u2015\u2015\u2015"),
    QStringLiteral("  ```js"),
    QStringLiteral("---"),
    QStringLiteral(" *** "),
    QStringLiteral("___\n"),
    QStringLiteral("**b\U0001F600** *i* ~~s~~ `c` <U>u</u> <sup>p</SUP> <sub></sub>"),
    QStringLiteral("e\u0301 *a **b** c* **"),
    QStringLiteral("[[Plan|the plan]] ![x](y.png) [docs](notes.md)"),
    QStringLiteral("see https://e.org/a_b. and WWW.x.cn\uFF0C\u4E2Dwww.y.z awww.q.r"),
    QStringLiteral("a|b \\| c"),
    QStringLiteral("$a$ $b$$c$ $\u6F22$"),
    QStringLiteral("a\u2062b\u2062 \uE000\uE000 \u2065\u2065 \u2061x\u2061"),
    QStringLiteral("line\none"),
    QStringLiteral("\uFEFF\u205F5) x"),
    // Lines of the Markdown reader.
    QStringLiteral("   ### Title \u3000"),
    QStringLiteral("\u00A0 - [X] done <!-- due:2024-05-01T09:00:00 remind:30 -->"),
    QStringLiteral("![cap;300;align=center](att://x) "),
    QStringLiteral("![[Note#^b1?preview=full]]"),
    QStringLiteral("[](qv://asset/abc/report.pdf)"),
    QStringLiteral("<DIV ALIGN='Right'>![a|2](b.png)</div>"),
    QStringLiteral("<summary>More</summary> <summary></summary>"),
    QStringLiteral("*A cat*"),
    QStringLiteral("_a_b_"),
    QStringLiteral("\u2003>> quoted"),
    QStringLiteral("|:---:"),
    QStringLiteral("12. item"),
    QStringLiteral(" $$ \u3000"),
    QStringLiteral("\u3000\u2028"),
    // Lines typed into a paragraph: odd spaces before and after the marks.
    QStringLiteral("\u200B\u3000## Title"),
    QStringLiteral("\uFEFF> quoted\u00A0"),
    QStringLiteral("\u0085# not a space in ECMAScript"),
    QStringLiteral("\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B# eleven"),
    QStringLiteral("\uFF03\uFF03\u3000x\n"),
    QStringLiteral("# a\nb"),
    QStringLiteral("  $$x^2$$ \uFEFF"),
    QStringLiteral("$$a$$\n"),
    QStringLiteral("\u25E6 sub \u25AA item"),
    QStringLiteral("7)\u00A0seven"),
    QStringLiteral("[[a]] and [[b|c]]"),
    QStringLiteral("\u00A0\u00A0---\u00A0"),
};

TEST(EcmaScriptOracle, PatternsMatchAsInEcmaScript) {
    Json request = Json::object();
    Json patterns = Json::array();
    for (const doc_codec::NamedPattern& p : doc_codec::codecPatterns()) {
        Json o = Json::object();
        o["name"] = json::toStd(p.name);
        o["source"] = json::toStd(p.source);
        o["ignoreCase"] = p.ignoreCase;
        patterns.push_back(o);
    }
    request["patterns"] = patterns;
    request["lines"] = json::fromStringList(kLines);
    const Json answer = askNode(request);
    ASSERT_TRUE(answer.contains("matches"));

    int compared = 0;
    for (const doc_codec::NamedPattern& p : doc_codec::codecPatterns()) {
        const QRegularExpression& re = doc_codec::codecPattern(p.name);
        ASSERT_TRUE(re.isValid()) << p.name.toStdString() << ": " << re.errorString().toStdString();
        for (int i = 0; i < kLines.size(); ++i) {
            Json ours = Json::array();
            auto it = re.globalMatch(kLines.at(i));
            while (it.hasNext()) {
                const auto m = it.next();
                Json groups = Json::array();
                for (int g = 0; g <= re.captureCount(); ++g) {
                    if (m.capturedStart(g) < 0) {
                        groups.push_back(nullptr);
                    } else {
                        groups.push_back(json::toStd(m.captured(g)));
                    }
                }
                Json match = Json::object();
                match["index"] = m.capturedStart(0);
                match["groups"] = groups;
                ours.push_back(match);
            }
            const Json& theirs = answer["matches"][json::toStd(p.name)][i];
            EXPECT_EQ(ours, theirs) << p.name.toStdString() << " on line " << i;
            compared += int(theirs.size());
        }
    }
    EXPECT_GT(compared, 40);  // the table does exercise the patterns
}

TEST(EcmaScriptOracle, VisibleTextAndUtf16Offsets) {
    const QStringList texts = {
        QStringLiteral("a **b\U0001F600** [[T|l\u0308x]] \u4E2D`c`"),
        QStringLiteral("e\u0301 *ita* \u6F22\u5B57 **\u7C97\u4F53**"),
        QStringLiteral("\U0001F600\U0001F600 ~~s\U0001F600~~ <u>u</u>"),
        QStringLiteral("[[Plan]] **x** `y` ![[img]]"),
        QStringLiteral("*a **b** c* **unclosed"),
        QStringLiteral("<sub>x</sub><SUP>\U0001F469\u200D\U0001F4BB</SUP> ``"),
        QStringLiteral("\u0915\u094D\u0937 [[\u8BA1\u5212|\u8BA1\u5212\u4E66]] `a**b**`"),
    };
    Json request = Json::object();
    request["styled"] = json::fromStringList(texts);
    const Json answer = askNode(request);
    ASSERT_TRUE(answer.contains("visible"));
    for (int i = 0; i < texts.size(); ++i) {
        const Json ours = doc_codec::paragraphToVisibleTextAndSpans(doc_codec::toDisplayWithStyling(texts.at(i)));
        Json spans = Json::array();
        for (const Json& s : ours["spans"]) {
            Json o = Json::object();
            o["kind"] = s["kind"];
            o["start"] = s["start"];
            o["end"] = s["end"];
            if (s["kind"] == "wiki") o["target"] = s["data"]["target"];
            spans.push_back(o);
        }
        Json mine = Json::object();
        mine["text"] = ours["text"];
        mine["spans"] = spans;
        EXPECT_EQ(mine, answer["visible"][i]) << texts.at(i).toStdString();
    }
}

}  // namespace ecmascript_oracle_test
