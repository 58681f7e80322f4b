#include "core/http/http_request_reader.h"

namespace tessik::detail_http_request_reader {

constexpr int kMaxChunkSizeLine = 1024;
// 2^50: far past any limit, far from overflow.
constexpr qint64 kMaxChunkSize = qint64(1) << 50;

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
            return true;
        default:
            return false;
    }
}

bool isToken(const QByteArray& s) {
    if (s.isEmpty()) return false;
    for (char c : s) {
        if (!isTokenChar(c)) return false;
    }
    return true;
}

bool hasControl(const QByteArray& s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f) return true;
    }
    return false;
}

// Digits only: "+5", " 5" and "5x" are not lengths.
std::optional<qint64> parseLength(const QByteArray& s) {
    if (s.isEmpty() || s.size() > 18) return std::nullopt;
    qint64 v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

}  // namespace tessik::detail_http_request_reader

QList<QByteArray> HttpRequestHead::values(const QByteArray& lowerName) const {
    QList<QByteArray> out;
    for (const auto& [name, value] : headers) {
        if (name == lowerName) out << value;
    }
    return out;
}

std::optional<QByteArray> HttpRequestHead::single(const QByteArray& lowerName) const {
    const QList<QByteArray> all = values(lowerName);
    if (all.size() != 1) return std::nullopt;
    return all.first();
}

HttpRequestReader::HttpRequestReader(HttpReaderLimits limits) : limits_(limits) {}

void HttpRequestReader::feed(const QByteArray& bytes) {
    buffer_.append(bytes);
    run();
}

QByteArray HttpRequestReader::takeBody() {
    QByteArray out;
    out.swap(decoded_);
    if (state_ == State::body) run();
    return out;
}

QByteArray HttpRequestReader::takeRemainder() {
    if (state_ != State::done) return {};
    QByteArray rest = buffer_.mid(pos_);
    buffer_.clear();
    pos_ = 0;
    return rest;
}

void HttpRequestReader::fail(int status, const QString& text) {
    state_ = State::failed;
    errorStatus_ = status;
    errorText_ = text;
    buffer_.clear();
    pos_ = 0;
    decoded_.clear();
}

void HttpRequestReader::compact() {
    if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
}

std::optional<QByteArray> HttpRequestReader::nextLine() {
    const qsizetype nl = buffer_.indexOf('\n', pos_);
    if (nl < 0) return std::nullopt;
    qsizetype end = nl;
    if (end > pos_ && buffer_.at(end - 1) == '\r') --end;
    QByteArray line = buffer_.mid(pos_, end - pos_);
    pos_ = nl + 1;
    return line;
}

void HttpRequestReader::run() {
    if (state_ == State::head && !readHead()) {
        compact();
        return;
    }
    if (state_ == State::body) readBody();
    compact();
}

bool HttpRequestReader::readHead() {
    for (;;) {
        const qsizetype before = pos_;
        std::optional<QByteArray> line = nextLine();
        if (!line) {
            const qint64 waiting = buffer_.size() - pos_;
            if (!requestLineRead_ && waiting > limits_.maxRequestLine) {
                fail(414, QStringLiteral("Request line too long"));
            } else if (requestLineRead_ && headBytes_ + waiting > limits_.maxHeaderBytes) {
                fail(431, QStringLiteral("Request header fields too large"));
            }
            return false;
        }
        const qint64 used = pos_ - before;
        if (!requestLineRead_) {
            // Empty lines before a request are allowed and skipped.
            if (line->isEmpty()) {
                if (used > 2) {
                    fail(400, QStringLiteral("Malformed request line"));
                    return false;
                }
                continue;
            }
            if (used > limits_.maxRequestLine) {
                fail(414, QStringLiteral("Request line too long"));
                return false;
            }
            if (!parseRequestLine(*line)) return false;
            requestLineRead_ = true;
            continue;
        }
        headBytes_ += used;
        if (headBytes_ > limits_.maxHeaderBytes) {
            fail(431, QStringLiteral("Request header fields too large"));
            return false;
        }
        if (line->isEmpty()) return finishHead();
        if (!parseHeaderLine(*line)) return false;
    }
}

bool HttpRequestReader::parseRequestLine(const QByteArray& line) {
    namespace d = tessik::detail_http_request_reader;
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !d::isToken(parts[0]) || parts[1].isEmpty() || d::hasControl(parts[1])) {
        fail(400, QStringLiteral("Malformed request line"));
        return false;
    }
    const QByteArray& version = parts[2];
    if (version == "HTTP/1.1") {
        head_.versionMinor = 1;
    } else if (version == "HTTP/1.0") {
        head_.versionMinor = 0;
    } else if (version.startsWith("HTTP/") && version.size() == 8 && version.at(6) == '.') {
        fail(505, QStringLiteral("HTTP version not supported"));
        return false;
    } else {
        fail(400, QStringLiteral("Malformed request line"));
        return false;
    }
    head_.method = parts[0];
    head_.target = parts[1];
    if (!head_.target.startsWith('/') && !(head_.target == "*" && head_.method == "OPTIONS")) {
        fail(400, QStringLiteral("Malformed request target"));
        return false;
    }
    const qsizetype q = head_.target.indexOf('?');
    head_.path = q < 0 ? head_.target : head_.target.left(q);
    head_.query = q < 0 ? QByteArray() : head_.target.mid(q + 1);
    return true;
}

bool HttpRequestReader::parseHeaderLine(const QByteArray& line) {
    namespace d = tessik::detail_http_request_reader;
    if (line.startsWith(' ') || line.startsWith('\t')) {
        fail(400, QStringLiteral("Folded header lines are not accepted"));
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArray name = colon < 0 ? QByteArray() : line.left(colon);
    if (!d::isToken(name)) {
        fail(400, QStringLiteral("Malformed header line"));
        return false;
    }
    // Only the leading blanks go: a credential with a trailing space is not
    // the credential.
    QByteArray value = line.mid(colon + 1);
    qsizetype lead = 0;
    while (lead < value.size() && (value.at(lead) == ' ' || value.at(lead) == '\t')) ++lead;
    value.remove(0, lead);
    if (d::hasControl(value)) {
        fail(400, QStringLiteral("Malformed header value"));
        return false;
    }
    if (head_.headers.size() >= limits_.maxHeaderCount) {
        fail(431, QStringLiteral("Too many header fields"));
        return false;
    }
    head_.headers.append({name.toLower(), value});
    return true;
}

bool HttpRequestReader::finishHead() {
    namespace d = tessik::detail_http_request_reader;
    const QList<QByteArray> lengths = head_.values("content-length");
    const QList<QByteArray> codings = head_.values("transfer-encoding");
    if (!codings.isEmpty()) {
        // Both framings at once is how requests are smuggled past proxies.
        if (!lengths.isEmpty()) {
            fail(400, QStringLiteral("Content-Length and Transfer-Encoding together"));
            return false;
        }
        if (codings.size() != 1 || codings.first().trimmed().toLower() != "chunked") {
            fail(501, QStringLiteral("Transfer coding not supported"));
            return false;
        }
        head_.chunked = true;
    } else if (!lengths.isEmpty()) {
        std::optional<qint64> length;
        for (const QByteArray& l : lengths) {
            for (const QByteArray& piece : l.split(',')) {
                const std::optional<qint64> v = d::parseLength(piece.trimmed());
                if (!v || (length && *length != *v)) {
                    fail(400, QStringLiteral("Malformed Content-Length"));
                    return false;
                }
                length = v;
            }
        }
        head_.contentLength = length;
    }
    const QByteArray connection = head_.values("connection").join(',').toLower();
    const auto hasOption = [&connection](const char* option) {
        for (const QByteArray& o : connection.split(',')) {
            if (o.trimmed() == option) return true;
        }
        return false;
    };
    head_.keepAlive = head_.versionMinor == 1 ? !hasOption("close") : hasOption("keep-alive");
    const std::optional<QByteArray> expect = head_.single("expect");
    head_.expectContinue = head_.versionMinor == 1 && expect && expect->trimmed().toLower() == "100-continue";

    if (head_.chunked) {
        body_ = Body::chunkSize;
        state_ = State::body;
    } else if (head_.contentLength && *head_.contentLength > 0) {
        body_ = Body::length;
        remaining_ = *head_.contentLength;
        state_ = State::body;
    } else {
        state_ = State::done;
    }
    return true;
}

bool HttpRequestReader::readBody() {
    // Chunks decoded ahead of the reader wait in the socket, not here.
    constexpr qsizetype kAhead = 64 * 1024;
    while (state_ == State::body && decoded_.size() < kAhead) {
        switch (body_) {
            case Body::length:
            case Body::chunkData: {
                const qint64 available = buffer_.size() - pos_;
                if (available == 0) return false;
                const qint64 n = std::min(available, remaining_);
                decoded_.append(buffer_.constData() + pos_, n);
                pos_ += n;
                remaining_ -= n;
                if (remaining_ == 0) {
                    if (body_ == Body::length) state_ = State::done;
                    else body_ = Body::chunkDataEnd;
                }
                break;
            }
            case Body::chunkSize: {
                const qsizetype before = pos_;
                std::optional<QByteArray> line = nextLine();
                if (!line) {
                    if (buffer_.size() - pos_ > tessik::detail_http_request_reader::kMaxChunkSizeLine) {
                        fail(400, QStringLiteral("Malformed chunk size"));
                    }
                    return false;
                }
                if (pos_ - before > tessik::detail_http_request_reader::kMaxChunkSizeLine) {
                    fail(400, QStringLiteral("Malformed chunk size"));
                    return false;
                }
                const qsizetype semi = line->indexOf(';');
                const QByteArray hex = (semi < 0 ? *line : line->left(semi)).trimmed();
                if (hex.isEmpty() || hex.size() > 13) {
                    fail(400, QStringLiteral("Malformed chunk size"));
                    return false;
                }
                qint64 size = 0;
                for (char c : hex) {
                    int v = -1;
                    if (c >= '0' && c <= '9') v = c - '0';
                    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
                    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
                    if (v < 0) {
                        fail(400, QStringLiteral("Malformed chunk size"));
                        return false;
                    }
                    size = size * 16 + v;
                }
                if (size > tessik::detail_http_request_reader::kMaxChunkSize) {
                    fail(400, QStringLiteral("Malformed chunk size"));
                    return false;
                }
                if (size == 0) {
                    body_ = Body::trailers;
                } else {
                    remaining_ = size;
                    body_ = Body::chunkData;
                }
                break;
            }
            case Body::chunkDataEnd: {
                const qsizetype before = pos_;
                std::optional<QByteArray> line = nextLine();
                if (!line) {
                    if (buffer_.size() - pos_ > 2) fail(400, QStringLiteral("Malformed chunk"));
                    return false;
                }
                if (!line->isEmpty() || pos_ - before > 2) {
                    fail(400, QStringLiteral("Malformed chunk"));
                    return false;
                }
                body_ = Body::chunkSize;
                break;
            }
            case Body::trailers: {
                const qsizetype before = pos_;
                std::optional<QByteArray> line = nextLine();
                if (!line) {
                    if (headBytes_ + (buffer_.size() - pos_) > limits_.maxHeaderBytes) {
                        fail(431, QStringLiteral("Request header fields too large"));
                    }
                    return false;
                }
                headBytes_ += pos_ - before;
                if (headBytes_ > limits_.maxHeaderBytes) {
                    fail(431, QStringLiteral("Request header fields too large"));
                    return false;
                }
                // Trailer fields are read past and dropped.
                if (line->isEmpty()) state_ = State::done;
                break;
            }
            case Body::none:
                state_ = State::done;
                break;
        }
    }
    return state_ == State::done;
}
