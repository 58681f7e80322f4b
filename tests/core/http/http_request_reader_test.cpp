// The request reader on its own: what it accepts, what it refuses with which
// status, and that the way bytes are cut never changes what it reads.
#include "core/http/http_request_reader.h"

#include <gtest/gtest.h>

namespace http_request_reader_test {

struct Read {
    HttpRequestReader::State state;
    int status = 0;
    QByteArray body;
    HttpRequestHead head;
};

Read readIn(const QByteArray& bytes, int cut, HttpReaderLimits limits = {}) {
    HttpRequestReader reader(limits);
    Read out;
    for (qsizetype at = 0; at < bytes.size() && reader.state() != HttpRequestReader::State::failed; at += cut) {
        reader.feed(bytes.mid(at, cut));
        out.body += reader.takeBody();
    }
    out.body += reader.takeBody();
    out.state = reader.state();
    out.status = reader.errorStatus();
    out.head = reader.head();
    return out;
}

TEST(HttpRequestReader, ReadsHeadsAndBothBodyFramingsHoweverTheBytesAreCut) {
    const QByteArray chunked =
        "POST /api/v1/batch?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5;ext=1\r\nhello\r\nA\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n";
    const QByteArray length = "POST /n HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\nAuthorization:   Bearer t \r\n\r\nbody";
    for (int cut : {1, 2, 3, 7, 1000}) {
        SCOPED_TRACE(cut);
        const Read c = readIn(chunked, cut);
        EXPECT_EQ(c.state, HttpRequestReader::State::done);
        EXPECT_EQ(c.body, QByteArray("hello0123456789"));
        EXPECT_TRUE(c.head.chunked);
        EXPECT_EQ(c.head.path, QByteArray("/api/v1/batch"));
        EXPECT_EQ(c.head.query, QByteArray("x=1"));
        const Read l = readIn(length, cut);
        EXPECT_EQ(l.state, HttpRequestReader::State::done);
        EXPECT_EQ(l.body, QByteArray("body"));
        EXPECT_EQ(l.head.contentLength, 4);
        // Leading blanks go, a trailing one stays part of the value.
        EXPECT_EQ(l.head.single("authorization"), QByteArray("Bearer t "));
    }
}

TEST(HttpRequestReader, KeepAliveFollowsTheVersionAndConnectionHeader) {
    struct Case {
        QByteArray head;
        bool keepAlive;
    };
    const QList<Case> cases = {
        {"GET / HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head.toStdString());
        const Read r = readIn(c.head, 1000);
        ASSERT_EQ(r.state, HttpRequestReader::State::done);
        EXPECT_EQ(r.head.keepAlive, c.keepAlive);
    }
}

TEST(HttpRequestReader, RefusesMalformedAndOversizedInputWithItsStatus) {
    HttpReaderLimits small;
    small.maxRequestLine = 64;
    small.maxHeaderBytes = 256;
    small.maxHeaderCount = 4;
    struct Case {
        const char* what;
        QByteArray bytes;
        int status;
    };
    const QList<Case> cases = {
        {"two spaces", "GET  / HTTP/1.1\r\n\r\n", 400},
        {"no version", "GET /\r\n\r\n", 400},
        {"HTTP/2", "GET / HTTP/2.0\r\n\r\n", 505},
        {"target without slash", "GET api HTTP/1.1\r\n\r\n", 400},
        {"control in target", "GET /a\x01 HTTP/1.1\r\n\r\n", 400},
        {"long request line", "GET /" + QByteArray(80, 'a') + " HTTP/1.1\r\n\r\n", 414},
        {"long line not ended", "GET /" + QByteArray(80, 'a'), 414},
        {"header without colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
        {"space before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
        {"folded header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
        {"too many headers", "GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\nE: 5\r\n\r\n", 431},
        {"huge headers", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'a') + "\r\n\r\n", 431},
        {"huge header never ended", "GET / HTTP/1.1\r\nX: " + QByteArray(300, 'a'), 431},
        {"length and chunked", "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"gzip coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", 400},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
        {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
        {"chunk size overflow", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", 400},
        {"chunk without CRLF", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX\r\n", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int cut : {1, 5, 10000}) {
            const Read r = readIn(c.bytes, cut, small);
            EXPECT_EQ(r.state, HttpRequestReader::State::failed) << cut;
            EXPECT_EQ(r.status, c.status) << cut;
        }
    }
    // Equal repeated lengths are one length.
    EXPECT_EQ(readIn("POST / HTTP/1.1\r\nContent-Length: 3, 3\r\n\r\nabc", 1000).body, QByteArray("abc"));
}

TEST(HttpRequestReader, AHugeChunkIsHandedOutAsItArrivesNotHeldWhole) {
    HttpRequestReader reader;
    reader.feed("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40000000\r\n");
    qint64 total = 0;
    const QByteArray piece(64 * 1024, 'x');
    for (int i = 0; i < 32; ++i) {
        reader.feed(piece);
        total += reader.takeBody().size();
        EXPECT_LE(reader.pendingBytes(), 64 * 1024);
    }
    EXPECT_EQ(total, 32 * 64 * 1024);
    EXPECT_EQ(reader.state(), HttpRequestReader::State::body);
}

}  // namespace http_request_reader_test
