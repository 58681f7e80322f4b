#include "utils/json_fast_write.h"

#include <gtest/gtest.h>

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

}  // namespace
