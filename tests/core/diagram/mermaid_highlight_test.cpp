// The six colouring patterns against ECMAScript's own engine (Node.js), and
// how their matches combine into the coloured spans.
#include "core/diagram/mermaid_highlight.h"

#include "support/node_oracle.h"

#include <gtest/gtest.h>

namespace tessik::test_mermaid_highlight {

using namespace mermaid_highlight;

const char* const kOracle = R"JS(
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const req = JSON.parse(input);
  const out = req.patterns.map(p => {
    const re = new RegExp(p.source, p.flags);
    return req.texts.map(t => Array.from(t.matchAll(re), m => [m.index, m.index + m[0].length]));
  });
  process.stdout.write(JSON.stringify(out));
});
)JS";

// Lines where ECMAScript and PCRE2 read the patterns differently are the
// point: "\s" beyond ASCII, "." and "$" at "\r" and U+2028, "\b" next to
// letters outside ASCII, lazy labels, overlapping arrows.
const QStringList& texts() {
    static const QStringList t{
        QStringLiteral("graph TD"),
        QStringLiteral("direction LR"),
        QStringLiteral("direction\u00A0LR"),
        QStringLiteral("note\u2003over A"),
        QStringLiteral("note\u3000left of B: hi"),
        QStringLiteral("A->>B"),
        QStringLiteral("A-->>B"),
        QStringLiteral("%% graph"),
        QStringLiteral("A[graph] --> B"),
        QStringLiteral("A -->|yes| B"),
        QStringLiteral("%% comment\r\ngraph LR"),
        QStringLiteral("%% one\u2028two"),
        QStringLiteral("A[one\rtwo] --> B(three\u2029four)"),
        QStringLiteral("éend end_x xend graphé"),
        QStringLiteral("A[[sub]] --> B[(db)] --> C[/in/] --> D[\\out\\] --> E((c)) --> F{d}"),
        QStringLiteral("A ==> B === C ===> D -.-> E -.- F ...> G <--> H <-.-> I --x J --o K <-- L --- M"),
        QStringLiteral("\"a string\" and \"one\nacross lines\" and \"open"),
        QStringLiteral("|a| |b|c| || |\u00A0|"),
        QStringLiteral("stateDiagram-v2\n  [*] --> Idle\n  Idle --> Done : Start"),
        QStringLiteral("sequenceDiagram\n  participant A as Alice\n  loop every\n  A->>B: x\n  end"),
        QStringLiteral("classDiagram\n  class Animal {\n    +int age\n  }\n  Animal <|-- Dog"),
        QStringLiteral("gantt\n  dateFormat YYYY-MM-DD\n  axisFormat %m\n  todayMarker off\n  excludes weekends"),
        QStringLiteral("xychart-beta\n block-beta\n C4Context\n quadrantChart\n gitGraph"),
        QStringLiteral("A{a}b} (x(y)z) [a]b]"),
        QStringLiteral("😀 graph 😀[x] --> 中文[标签]"),
    };
    return t;
}

TEST(MermaidHighlight, EachPatternMatchesWhatECMAScriptMatches) {
    Json request = Json::object();
    request["patterns"] = Json::array();
    for (Pattern p : kPatterns) {
        Json one = Json::object();
        one["source"] = json::toStd(ecmaSource(p));
        one["flags"] = json::toStd(ecmaFlags(p));
        request["patterns"].push_back(one);
    }
    request["texts"] = json::fromStringList(texts());
    const Json answer = askNode({QStringLiteral("-e"), QString::fromUtf8(kOracle)}, request);
    ASSERT_TRUE(answer.is_array());
    ASSERT_EQ(answer.size(), std::size(kPatterns));
    int i = 0;
    for (Pattern p : kPatterns) {
        for (int k = 0; k < texts().size(); ++k) {
            QList<std::pair<int, int>> expected;
            for (const Json& m : answer[i][k]) expected << std::pair<int, int>(m[0].get<int>(), m[1].get<int>());
            EXPECT_EQ(matches(p, texts()[k]), expected) << "pattern " << ecmaSource(p).toStdString() << " over \""
                                                        << texts()[k].toStdString() << "\"";
        }
        ++i;
    }
}

// The coloured pieces as text, for reading.
QStringList coloured(const QString& text, bool dark = false) {
    QStringList out;
    for (const Span& s : spans(text, dark)) out << text.mid(s.start, s.end - s.start);
    return out;
}

TEST(MermaidHighlight, EarliestLongestMatchWinsAndOverlapsKeepItsColour) {
    EXPECT_EQ(coloured(QStringLiteral("graph TD")), QStringList{"graph"});
    EXPECT_EQ(coloured(QStringLiteral("direction LR")), QStringList{"direction LR"});
    EXPECT_TRUE(coloured(QStringLiteral("A->>B")).isEmpty());
    EXPECT_EQ(coloured(QStringLiteral("A-->>B")), QStringList{"-->>"});
    EXPECT_EQ(coloured(QStringLiteral("%% graph")), QStringList{"%% graph"});
    EXPECT_EQ(coloured(QStringLiteral("A[graph]")), QStringList{"[graph]"});
    EXPECT_EQ(coloured(QStringLiteral("A -->|yes| B")), (QStringList{"-->", "|yes|"}));

    const auto light = spans(QStringLiteral("graph A[x] %% c"), false);
    ASSERT_EQ(light.size(), 3);
    EXPECT_EQ(light[0].color, QColor(0x0550AE));
    EXPECT_EQ(light[1].color, QColor(0x0A7E3F));
    EXPECT_EQ(light[2].color, QColor(0x6A9955));
    const auto dark = spans(QStringLiteral("graph A[x] %% c"), true);
    EXPECT_EQ(dark[0].color, QColor(0x569CD6));
    EXPECT_EQ(dark[1].color, QColor(0x4EC9B0));
    EXPECT_TRUE(spans(QString(), false).isEmpty());
}

}  // namespace tessik::test_mermaid_highlight
