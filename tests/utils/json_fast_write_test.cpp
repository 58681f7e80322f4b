#include "utils/json_fast_write.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Each value once through the QByteArray functions and once through a
// writer, after a prefix that the writer must keep; many values in a row
// make the writer grow its buffer between and inside them.
TEST(JsonFastWriter, WritesWhatTheBufferFunctionsWriteAcrossGrowthAndFallbacks) {
    const QString texts[] = {
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" back\\ slash / tab\t nl\n cr\r bs\b ff\f"),
        QString(QChar(0x01)) + QStringLiteral("mid") + QChar(0x1f),
        QStringLiteral("中文 · é · 😀"),
        // A control character before a lone surrogate: the surrogate takes
        // the careful road and the escape must not stay behind.
        QStringLiteral("x") + QChar(0x02) + QStringLiteral("y") + QChar(0xDC00),
        QString(2000, QChar(0x03)),
        QString(5000, QChar(0x6587)),
    };
    const QByteArray bytes[] = {
        "ascii only", "esc \" \\ \x01 \x1f \n", "\xe4\xb8\xad utf8", "\xff not utf8", "cut \xe4\xb8", "\xed\xa0\x80",
        QByteArray(3000, '\x04'),
    };

    QByteArray expected("prefix:");
    QByteArray written("prefix:");
    {
        json_fast::Writer out(written);
        for (int round = 0; round < 3; ++round) {
            for (const QString& t : texts) {
                json_fast::appendText(expected, t);
                out.text(t);
                expected.append(',');
                out.put(',');
            }
            for (const QByteArray& b : bytes) {
                const bool ok = json_fast::appendEscaped(expected, b.constData(), b.size());
                EXPECT_EQ(out.escaped(b.constData(), b.size()), ok) << b.toStdString();
                expected.append(":");
                out.literal(":");
            }
            json_fast::appendInt(expected, -1'700'000'000'000LL * round);
            out.integer(-1'700'000'000'000LL * round);
            json_fast::appendJson(expected, Json(1.0 / 3 + round));
            out.json(Json(1.0 / 3 + round));
        }
    }
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_EQ(written, expected);
}

// Runs of plain ASCII are copied several units at a time: every unit that
// must not be copied as it is, at every place in and around such a run,
// still comes out as nlohmann's dump writes it.
TEST(JsonFastWriter, TextWritesAsTheDumpWhereverASpecialUnitFallsInAnAsciiRun) {
    const QString specials[] = {
        QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\n"), QString(QChar(0x01)), QString(QChar(0x1f)),
        QString(QChar(0x7f)), QString(QChar(0x80)), QString(QChar(0xff)), QString(QChar(0x100)), QStringLiteral("中"),
        QString(QChar(0xffff)), QStringLiteral("😀"), QString(QChar(0xD800)), QString(QChar(0xDFFF)),
    };
    const QString ascii = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123 ~!");
    for (const QString& special : specials) {
        for (int length = 0; length <= 19; ++length) {
            for (int at = 0; at <= length; ++at) {
                const QString s = ascii.left(at) + special + ascii.mid(at, length - at) + special;
                QByteArray written;
                {
                    json_fast::Writer out(written);
                    out.text(s);
                }
                const QByteArray expected = json::dump(Json(json::toStd(s)));
                ASSERT_EQ(written, expected) << "special U+" << std::hex << int(special.at(0).unicode()) << std::dec
                                             << " at " << at << " of " << length;
            }
        }
    }
}

// A whole tree is written as nlohmann's dump writes it: every kind of value,
// keys that need escapes or are not UTF-8, and every byte that must not be
// copied as it is at every place in and around a run of plain ASCII (the
// bytes are copied sixteen at a time).
TEST(JsonFastWriter, AJsonTreeIsWrittenAsTheDumpWritesIt) {
    Json tree = Json::object();
    tree["null"] = nullptr;
    tree["flags"] = Json::array({true, false});
    tree["numbers"] = Json::array({0, -1, 1'700'000'000'000LL, std::numeric_limits<quint64>::max(), 0.1, -2.5e300});
    tree["k\"ey\n"] = Json::object({{"nested", Json::array({Json::object(), Json::array(), ""})}});
    tree[std::string("bad \xff key")] = 1;
    tree["bad value"] = std::string("cut \xe4\xb8");
    const std::string specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
                                    "\xff"};
    const std::string ascii = "abcdefghijklmnopqrstuvwxyz0123456789 ~!";
    Json runs = Json::array();
    for (const std::string& special : specials) {
        for (size_t length = 0; length <= 36; ++length) {
            for (size_t at = 0; at <= length; at += 3) {
                runs.push_back(ascii.substr(0, at) + special + ascii.substr(at, length - at) + special);
            }
        }
    }
    tree["runs"] = std::move(runs);

    QByteArray written("prefix:");
    json_fast::appendJson(written, tree);
    EXPECT_EQ(written, "prefix:" + json::dump(tree));
}

// A long object is written in pieces on several workers: the pieces, joined
// inside its braces, are its dump at every place it is cut.
TEST(JsonFastWriter, AnObjectsMembersWrittenInPiecesJoinAsItsDump) {
    Json object = Json::object();
    object["plain"] = 1;
    object["k\"ey\n"] = Json::object({{"nested", Json::array({Json::object(), "x"})}});
    object[std::string("bad \xff key")] = nullptr;
    object["text"] = "\xe4\xb8\xad \"quoted\"";
    object["last"] = Json::array({true, 2.5});
    const size_t n = object.size();
    for (size_t cut = 0; cut <= n; ++cut) {
        QByteArray joined("{");
        json_fast::appendMembers(joined, object, 0, cut);
        if (cut > 0 && cut < n) joined.append(',');
        json_fast::appendMembers(joined, object, cut, n + 3);  // past the end: to the end
        joined.append('}');
        EXPECT_EQ(joined, json::dump(object)) << "cut at " << cut;
    }
    QByteArray none("x");
    json_fast::appendMembers(none, object, 2, 2);
    json_fast::appendMembers(none, Json::object(), 0, 5);
    EXPECT_EQ(none, "x");
}

}  // namespace
