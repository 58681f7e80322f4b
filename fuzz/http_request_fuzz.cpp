// Requests as a client sends them: request lines, headers, Content-Length
// and chunked bodies, several on one connection, fed in pieces cut where the
// first byte says. However the bytes are cut, the reader must reach the same
// requests, bodies and refusals, and never hand out more body than was sent.
#include "core/http/http_request_reader.h"

#include "fuzz_input.h"

#include <cstdlib>

namespace {

struct Outcome {
    QList<QByteArray> heads;
    QList<QByteArray> bodies;
    int status = 0;
};

// Small limits, so the fuzzer meets them.
HttpReaderLimits limits() {
    HttpReaderLimits l;
    l.maxRequestLine = 256;
    l.maxHeaderBytes = 1024;
    l.maxHeaderCount = 12;
    return l;
}

Outcome readAll(const QByteArray& bytes, int cut) {
    Outcome out;
    HttpRequestReader reader(limits());
    QByteArray body;
    qsizetype at = 0;
    for (int requests = 0; requests < 16;) {
        if (reader.state() == HttpRequestReader::State::failed) {
            out.status = reader.errorStatus();
            if (out.status < 400 || out.status > 599 || reader.errorText().isEmpty()) std::abort();
            break;
        }
        body += reader.takeBody();
        if (reader.state() == HttpRequestReader::State::done) {
            const HttpRequestHead& h = reader.head();
            if (h.contentLength && body.size() != *h.contentLength) std::abort();
            if (!h.path.startsWith('/') && h.target != "*") std::abort();
            out.heads << h.method + ' ' + h.target + ' ' + QByteArray::number(h.headers.size());
            out.bodies << body;
            body.clear();
            const QByteArray rest = reader.takeRemainder();
            reader = HttpRequestReader(limits());
            reader.feed(rest);
            ++requests;
            continue;
        }
        if (at >= bytes.size()) break;
        reader.feed(bytes.mid(at, cut));
        at += cut;
    }
    if (body.size() > bytes.size()) std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    if (size == 0) return 0;
    const int cut = 1 + data[0] % 23;
    const QByteArray bytes = bytesOf(data + 1, size - 1);
    const Outcome pieces = readAll(bytes, cut);
    const Outcome whole = readAll(bytes, int(bytes.size()) + 1);
    if (pieces.heads != whole.heads || pieces.bodies != whole.bodies || pieces.status != whole.status) std::abort();
    return 0;
}
