// The URI-component codec against the ECMAScript functions it stands for.
#include "support/node_oracle.h"
#include "utils/json.h"
#include "utils/uri_component.h"

#include <gtest/gtest.h>

namespace {

// What node answers for each text: [encoded or null, decoded or null], as
// UTF-16 code unit arrays.
Json askNodeFor(const QStringList& texts) {
    const char* script = R"(
let input = '';
process.stdin.on('data', d => input += d);
process.stdin.on('end', () => {
  const out = JSON.parse(input).map(units => {
    const s = String.fromCharCode(...units);
    const units16 = t => Array.from({length: t.length}, (_, i) => t.charCodeAt(i));
    const tryIt = f => { try { return units16(f(s)); } catch (e) { return null; } };
    return [tryIt(encodeURIComponent), tryIt(decodeURIComponent)];
  });
  process.stdout.write(JSON.stringify(out));
});)";
    Json request = Json::array();
    for (const QString& t : texts) {
        Json units = Json::array();
        for (const QChar c : t) units.push_back(int(c.unicode()));
        request.push_back(units);
    }
    return askNode({QStringLiteral("-e"), QString::fromUtf8(script)}, request);
}

QString fromUnits(const Json& units) {
    QString s;
    for (const Json& u : units) s.append(QChar(char16_t(u.get<int>())));
    return s;
}

}  // namespace

TEST(UriComponent, EncodesAndDecodesAsECMAScriptDoes) {
    QStringList texts = {
        QString(),
        QStringLiteral("plain-name_1.png"),
        QStringLiteral("a b+c&d=e/f?g#h@i:j;k,l$m"),
        QStringLiteral("-_.!~*'()"),
        QStringLiteral("\u4E2D\u6587 \u6587\u4EF6.pdf"),
        QStringLiteral("emoji \U0001F600 and \u00E9"),
        QStringLiteral("100%"),
        QStringLiteral("%"),
        QStringLiteral("%4"),
        QStringLiteral("%zz"),
        QStringLiteral("%41%42c"),
        QStringLiteral("%e4%b8%ad"),
        QStringLiteral("%E4%B8"),
        QStringLiteral("%E4%B8%"),
        QStringLiteral("%C0%80"),
        QStringLiteral("%ED%A0%80"),
        QStringLiteral("%F4%90%80%80"),
        QStringLiteral("%F0%9F%98%80"),
        QStringLiteral("%80"),
        QStringLiteral("%FF"),
        QStringLiteral("%E4%41%AD"),
        QStringLiteral("%2F%3F%23%40"),
        QStringLiteral("a%2"),
    };
    texts.append(QString(QChar(0xD800)));                          // lone high surrogate
    texts.append(QString(QChar(0xDC00)) + QStringLiteral("x"));    // lone low surrogate
    texts.append(QStringLiteral("x") + QChar(0xD83D));              // cut pair at the end
    const Json answers = askNodeFor(texts);
    ASSERT_EQ(answers.size(), size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts.at(i).toStdString());
        const Json& expected = answers[size_t(i)];
        const std::optional<QString> encoded = encodeUriComponent(texts.at(i));
        if (expected[0].is_null()) {
            EXPECT_FALSE(encoded.has_value());
        } else {
            ASSERT_TRUE(encoded.has_value());
            EXPECT_EQ(*encoded, fromUnits(expected[0]));
            EXPECT_EQ(decodeUriComponent(*encoded), texts.at(i));
        }
        const std::optional<QString> decoded = decodeUriComponent(texts.at(i));
        if (expected[1].is_null()) {
            EXPECT_FALSE(decoded.has_value());
        } else {
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(*decoded, fromUnits(expected[1]));
        }
    }
}
