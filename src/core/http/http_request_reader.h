#pragma once
// Reads HTTP/1.1 requests from the bytes of one connection, within limits:
// the request line, the header block, the count of headers, a chunk's size
// line. The body is handed out as it arrives (a Content-Length body or a
// chunked one, decoded); its limit is the caller's, since only the route
// knows it. Nothing is buffered beyond what was fed.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>

struct HttpRequestHead {
    QByteArray method;
    // The request target as sent, and its parts before and after "?".
    QByteArray target;
    QByteArray path;
    QByteArray query;
    int versionMinor = 1;
    // Names lower-cased, values without their leading blanks, in the order sent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<qint64> contentLength;
    bool chunked = false;
    bool keepAlive = true;
    bool expectContinue = false;

    QList<QByteArray> values(const QByteArray& lowerName) const;
    // The header's value when it was sent exactly once.
    std::optional<QByteArray> single(const QByteArray& lowerName) const;
};

struct HttpReaderLimits {
    int maxRequestLine = 8 * 1024;
    int maxHeaderBytes = 32 * 1024;
    int maxHeaderCount = 100;
};

class HttpRequestReader {
public:
    enum class State { head, body, done, failed };

    explicit HttpRequestReader(HttpReaderLimits limits = {});

    // Appends bytes and reads as far as they go.
    void feed(const QByteArray& bytes);
    State state() const { return state_; }
    const HttpRequestHead& head() const { return head_; }

    // The refusal when failed: an HTTP status and its reason.
    int errorStatus() const { return errorStatus_; }
    const QString& errorText() const { return errorText_; }

    // Body bytes decoded so far and not yet taken.
    QByteArray takeBody();
    bool bodyComplete() const { return state_ == State::done; }
    // Bytes fed past the end of this request (the next one, pipelined).
    QByteArray takeRemainder();

    // Whether any byte of a request has come.
    bool begun() const { return requestLineRead_ || pendingBytes() > 0; }
    // Bytes of the head or of a size line still waiting for their end.
    qint64 pendingBytes() const { return buffer_.size() - pos_; }

private:
    enum class Body { none, length, chunkSize, chunkData, chunkDataEnd, trailers };

    void run();
    bool readHead();
    bool parseRequestLine(const QByteArray& line);
    bool parseHeaderLine(const QByteArray& line);
    bool finishHead();
    bool readBody();
    void fail(int status, const QString& text);
    // The next CRLF- or LF-ended line from pos_, or nullopt when incomplete.
    std::optional<QByteArray> nextLine();
    void compact();

    HttpReaderLimits limits_;
    State state_ = State::head;
    Body body_ = Body::none;
    HttpRequestHead head_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool requestLineRead_ = false;
    qint64 headBytes_ = 0;
    qint64 remaining_ = 0;
    QByteArray decoded_;
    int errorStatus_ = 0;
    QString errorText_;
};
