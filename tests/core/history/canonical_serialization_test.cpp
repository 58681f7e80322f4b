#include "core/history/canonical_serialization.h"
#include "foundation/crypto/crypto_core.h"
#include "odd_documents.h"
#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>

namespace canonical_serialization_test {

std::string canonicalText(const char* json) { return CanonicalSerializer::compactText(CanonicalSerializer::canonicalize(parseJson(json))); }

QString hashOf(const char* json) { return CanonicalSerializer::computeHash(parseJson(json)); }

// Runs a program with `input` on standard input and gives its output lines.
QStringList run(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) return {QStringLiteral("(not started)")};
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString bitsHex(double d) {
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return QString::number(bits, 16).rightJustified(16, QLatin1Char('0'));
}

// Doubles where rounding and shortest digits go wrong first: exact halves,
// values just beside them, large and tiny magnitudes, random bit patterns.
QList<double> trickyDoubles() {
    QList<double> out = {0.0078125, -0.0078125, 0.5, 2.5e-7, 1.0000005, 0.1234565, 999999.9999995, 1e20, 9.999999e20,
                         123456.7890125, -0.0000004, -0.0000005, 0.000001, 3.0, 1.23456789, 0.1, 5e-324, 1e21 - 65536.0};
    QRandomGenerator random(79);
    for (int i = 0; i < 400; ++i) {
        const double scale = std::pow(10.0, random.bounded(-8, 21));
        out.append((random.generateDouble() - 0.5) * 2 * scale);
    }
    for (int i = 0; i < 100; ++i) out.append(double(random.bounded(-1000000000, 1000000000)) / 128.0);
    return out;
}

TEST(CanonicalSerializer, WorkedExampleGivesTheCanonicalTextByteForByteAndSha256sumAgrees) {
    const char* doc = R"({"version": 2, "b": 1.23456789, "a": "x", "updatedAt": 5, "c": [], "d": {"modified": 1, "e": [0.1, null, {"z": 1, "y": 2.0}]}})";
    const std::string expected = R"({"a":"x","b":1.234568,"d":{"e":[0.1,null,{"y":2.0,"z":1}]}})";
    EXPECT_EQ(canonicalText(doc), expected);
    const QStringList digest = run(QStringLiteral("sha256sum"), {}, QByteArray::fromStdString(expected));
    ASSERT_FALSE(digest.isEmpty());
    const QString hash = hashOf(doc);
    EXPECT_EQ(hash, QStringLiteral("sha256:") + digest.first().section(QLatin1Char(' '), 0, 0));
    EXPECT_EQ(hash.size(), 71);
}

TEST(CanonicalSerializer, SixDecimalRoundingMatchesPythonDecimalHalfUpOnTheExactValue) {
    const QList<double> values = trickyDoubles();
    QByteArray input;
    for (double d : values) input += bitsHex(d).toLatin1() + '\n';
    // Decimal(float) is the exact stored value; ROUND_HALF_UP sends halves away from zero.
    const QString script = QStringLiteral(
        "import sys,struct\n"
        "from decimal import Decimal, ROUND_HALF_UP\n"
        "for line in sys.stdin:\n"
        "    d = struct.unpack('>d', bytes.fromhex(line.strip()))[0]\n"
        "    if abs(d) >= 1e21: print(repr(d)); continue\n"
        "    q = Decimal(d).quantize(Decimal('0.000001'), rounding=ROUND_HALF_UP)\n"
        "    print(repr(float(q)))\n");
    const QStringList expected = run(QStringLiteral("python3"), {QStringLiteral("-c"), script}, input);
    ASSERT_EQ(expected.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double ours = CanonicalSerializer::normalizeDouble(values[i]);
        const double theirs = expected[i].toDouble();
        EXPECT_TRUE(ours == theirs && std::signbit(ours) == std::signbit(theirs))
            << "value " << values[i] << ": ours " << ours << ", python " << expected[i].toStdString();
    }
    EXPECT_EQ(CanonicalSerializer::normalizeDouble(0.0078125), 0.007813);
    EXPECT_EQ(CanonicalSerializer::normalizeDouble(-0.0078125), -0.007813);
    EXPECT_TRUE(std::signbit(CanonicalSerializer::normalizeDouble(-0.0000004))) << "a negative that rounds to zero is -0";
}

TEST(CanonicalSerializer, DoublesAreWrittenWithTheShortestDigitsNodeGives) {
    QList<double> values;
    for (double d : trickyDoubles()) values.append(CanonicalSerializer::normalizeDouble(d));
    values << 1e21 << 1.5e22 << -2.5e300 << 100.0 << 0.000001;
    QByteArray input;
    for (double d : values) input += bitsHex(d).toLatin1() + '\n';
    const QString script = QStringLiteral(
        "const lines = require('fs').readFileSync(0, 'utf8').trim().split('\\n');\n"
        "for (const h of lines) console.log(String(Buffer.from(h, 'hex').readDoubleBE(0)));\n");
    const QStringList node = run(QStringLiteral("node"), {QStringLiteral("-e"), script}, input);
    ASSERT_EQ(node.size(), values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        QString expected = node[i];
        // Node writes integral values and zero without a fraction; the canonical text keeps ".0".
        if (std::fabs(values[i]) < 1e21 && !expected.contains(QLatin1Char('.'))) expected += QStringLiteral(".0");
        if (values[i] == 0 && std::signbit(values[i])) expected = QStringLiteral("-0.0");
        EXPECT_EQ(QString::fromStdString(CanonicalSerializer::compactText(Json(values[i]))), expected) << bitsHex(values[i]).toStdString();
    }
}

TEST(CanonicalSerializer, WhatCountsAsTheSameContent) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
        const char* why;
    };
    const Case cases[] = {
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", true, "key order"},
        {R"({"title":"t","updatedAt":"x"})", R"({"title":"t"})", true, "timestamp key"},
        {R"({"blocks":[{"t":"p","version":3}]})", R"({"blocks":[{"t":"p","version":4}]})", true, "nested schema key"},
        {R"({"x":0.1234564})", R"({"x":0.1234561})", true, "beyond six decimals"},
        {R"({"x":1})", R"({"x":1.0})", false, "integer and double"},
        {R"({"t":"a","l":[],"s":"","n":null,"o":{}})", R"({"t":"a"})", true, "empty values"},
        {R"({"t":"a","o":{"modified":1}})", R"({"t":"a"})", false, "an object emptied by the rules stays"},
        {R"({"t":"a","f":false})", R"({"t":"a"})", false, "false is kept"},
        {R"({"t":"a","z":0})", R"({"t":"a"})", false, "zero is kept"},
        {R"({"l":["b","a"]})", R"({"l":["a","b"]})", false, "list order"},
        {R"({"l":[null]})", R"({"l":[]})", false, "list elements are never dropped"},
        {R"({"Timestamp":1})", R"({})", false, "capital T is not a timestamp key"},
    };
    for (const Case& c : cases) EXPECT_EQ(hashOf(c.a) == hashOf(c.b), c.same) << c.why;
}

TEST(CanonicalSerializer, KeysSortByUtf16UnitsAndStringsEscapeOnlyWhatJsonRequires) {
    // U+FF5E sorts after U+1F600 in UTF-16 (0xFF5E > 0xD83D) though not by code point.
    Json doc = Json::object();
    doc["\xEF\xBD\x9E"] = 1;
    doc["\xF0\x9F\x98\x80"] = 2;
    doc["Z"] = 3;
    doc["_"] = 4;
    doc["a"] = 5;
    doc["ab"] = 6;
    EXPECT_EQ(CanonicalSerializer::compactText(CanonicalSerializer::canonicalize(doc)),
              "{\"Z\":3,\"_\":4,\"a\":5,\"ab\":6,\"\xF0\x9F\x98\x80\":2,\"\xEF\xBD\x9E\":1}");
    Json text = Json::object();
    text["s"] = std::string("line\nnext \xC3\xA9 \x1B \"q\" \\ / \t\b\f\r");
    EXPECT_EQ(CanonicalSerializer::compactText(text), "{\"s\":\"line\\nnext \xC3\xA9 \\u001b \\\"q\\\" \\\\ / \\t\\b\\f\\r\"}");
    // A lone surrogate (as WTF-8) is written as its escape.
    Json lone = Json::object();
    lone["s"] = std::string("\xED\xA0\x80");
    EXPECT_EQ(CanonicalSerializer::compactText(lone), "{\"s\":\"\\ud800\"}");
}

// Versions stored by earlier builds keep these hashes, and the hash fed as
// the text is written is the hash of the canonical tree's whole text.
TEST(CanonicalSerializer, OddDocumentsKeepTheHashesEarlierBuildsStored) {
    const QHash<QString, QString> stored = {
        {"empty object", "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a"},
        {"empty draft", "74018eed2fc3c27505e395083b41724154afbd7474a13d0bbe9c734c356202c8"},
        {"escapes", "87285f0ad0e30147dbb3ea1529a67183e08c059e4e226ea9fc956539d2cf7ff8"},
        {"surrogate pairs", "bf30f0fc9ed32e3643e2835fbe261d220709d1da5b9d2fbc9a202fb25ee0b78c"},
        {"bytes that are not UTF-8", "5de206031508296ff67b3016f5be66308bfcab386296a48c6e7951002bde6f54"},
        {"keys in UTF-16 and byte order", "6a56d8028976b036223132ca35cd886c36ca44a0b3dff028fa0c3e449f683120"},
        {"keys sharing eight bytes", "ad624f75a8e06ce071022b46a95e20e25fef1817b75b480e0ab9fa35aac217db"},
        {"a long object of keys sharing eight bytes", "ac95b6cdecf3fb4c6aa798b018faadf27450bb95efd41964f25e97837467f846"},
        {"a long object out of order", "1a3f326153e2ce97730458d49dd8bfebc79766d5a205b4c6edd8bd87c165e5fd"},
        {"dropped and kept members", "bedb9c5009e2aa12cfc0cf22a161be1042bd37f412a2fc1f2cbe6a00edb589d3"},
        {"numbers", "33aa279f400ba656dff51cfd77f6e67da60e8380cabd663876a3fd9683338f64"},
        {"nested lists and literals", "311b282346dd1614feb7b361437338363717019116e5969c1fbe91d140e90b8d"},
        {"a long string", "9192264610b8e229198cd73192c7dd8f5538e9c8233df49f2bd642b512f84bca"},
        {"a long note", "70b2886714f2a955a635ecc8f99c35904e6ecf4721eb12f76ce7229718dc3d79"},
    };
    const QList<history_test::OddDocument> docs = history_test::oddDocuments();
    ASSERT_EQ(docs.size(), stored.size());
    for (const history_test::OddDocument& d : docs) {
        const QString hash = CanonicalSerializer::computeHash(d.doc);
        EXPECT_EQ(hash, QStringLiteral("sha256:") + stored.value(QString::fromLatin1(d.name))) << d.name;
        const std::string text = CanonicalSerializer::compactText(CanonicalSerializer::canonicalize(d.doc));
        EXPECT_EQ(hash, QStringLiteral("sha256:") + crypto_core::sha256Hex(QByteArray::fromStdString(text))) << d.name;
    }
}

TEST(CanonicalSerializer, ANumberThatIsNotFiniteFailsTheHash) {
    Json doc = Json::object();
    doc["x"] = std::nan("");
    EXPECT_THROW(CanonicalSerializer::computeHash(doc), ArgumentError);
    doc["x"] = INFINITY;
    EXPECT_THROW(CanonicalSerializer::computeHash(doc), ArgumentError);
}

// The rooms a thread keeps to write a long note's text hold none of it
// afterwards, whether the hash was made or a late block made it fail (that
// block written by a helper while earlier parts were hashed).
TEST(CanonicalSerializer, ALongNotesTextIsWipedFromTheRoomsKeptWhetherItsHashIsMadeOrFails) {
    const std::string marker = "Plain words of block";
    Json doc = history_test::longDraft(3000);
    Json& blocks = doc["doc"]["blocks"];
    for (const char* id : {"n1", "n2000", "n2999", "n999"}) blocks[id]["content"]["text"] = marker + " " + id;
    Json failing = doc;
    failing["doc"]["blocks"]["n999"]["attrs"]["width"] = std::nan("");
    for (const auto& [what, document, fails] : {std::tuple{"made", &doc, false}, std::tuple{"failed", &failing, true}}) {
        if (fails) EXPECT_THROW(CanonicalSerializer::computeHash(*document), ArgumentError) << what;
        else EXPECT_TRUE(CanonicalSerializer::computeHash(*document).startsWith(QStringLiteral("sha256:"))) << what;
        qsizetype room = 0;
        for (const QByteArrayView kept : CanonicalSerializer::roomsKept()) {
            room += kept.size();
            EXPECT_EQ(std::string_view(kept.data(), size_t(kept.size())).find(marker.substr(0, 5)), std::string_view::npos) << what;
            EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](char c) { return c == 0; })) << what;
        }
        // The note's text passed through them: a room was kept.
        EXPECT_GT(room, qsizetype(500'000)) << what;
    }
}

}  // namespace canonical_serialization_test
