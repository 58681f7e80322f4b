// The Agent API's HTTP layer under load: bounded keep-alive clients on
// 127.0.0.1, each sending its share of requests one after another. The JSON
// route (a list of 200 notes, built for every request) is timed against the
// status route of the same run, so the ratios say what a handler and a larger
// body add; a latency includes the wait behind the other clients' requests,
// since everything runs on one event loop. With Qt HttpServer installed, a
// trial route of it that builds and writes the same list is timed too.
// Every request must be answered exactly once and no socket may stay open;
// under the real limits every refusal must be a 429 with Retry-After.
#include "bench_main.h"

#include "core/agent_api/agent_api_server.h"
#include "utils/coro.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtNetwork/QTcpSocket>

#ifdef TESSIK_BENCH_QT_HTTPSERVER
#include <QtHttpServer/QHttpServer>
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

const QByteArray kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr int kClients = 8;
constexpr int kPerClient = 250;

struct Load {
    QList<qint64> ns;
    int answered = 0;
    int wrong = 0;
    int refusedWithRetryAfter = 0;
    int refusedOtherwise = 0;
};

// One keep-alive client: sends, reads one whole response, sends the next.
class Client : public QObject {
public:
    Client(quint16 port, QByteArray request, int count, Load* load, int* running)
        : port_(port), request_(std::move(request)), left_(count), load_(load), running_(running) {
        connect(&socket_, &QTcpSocket::connected, this, [this] { sendNext(); });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(&socket_, &QTcpSocket::disconnected, this, [this] {
            // A server that closes after each answer gets a new connection.
            if (left_ > 0 && !waiting_) socket_.connectToHost(QHostAddress::LocalHost, port_);
            else if (waiting_) fail();
        });
        socket_.connectToHost(QHostAddress::LocalHost, port_);
    }

private:
    void sendNext() {
        if (left_ == 0) {
            socket_.disconnectFromHost();
            --*running_;
            return;
        }
        buffer_.clear();
        waiting_ = true;
        timer_.start();
        socket_.write(request_);
    }
    void read() {
        buffer_ += socket_.readAll();
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = buffer_.left(end).toLower();
        const qsizetype cl = head.indexOf("content-length:");
        if (cl < 0) return fail();
        const qint64 length = head.mid(cl + 15, head.indexOf('\r', cl) - cl - 15).trimmed().toLongLong();
        if (buffer_.size() < end + 4 + length) return;
        load_->ns << timer_.nsecsElapsed();
        ++load_->answered;
        if (buffer_.size() > end + 4 + length) ++load_->wrong;  // one answer per request
        if (head.startsWith("http/1.1 429")) {
            if (head.contains("\r\nretry-after: ")) ++load_->refusedWithRetryAfter;
            else ++load_->refusedOtherwise;
        } else if (!head.startsWith("http/1.1 200")) {
            ++load_->refusedOtherwise;
        }
        waiting_ = false;
        --left_;
        const bool closing = head.contains("\r\nconnection: close");
        if (closing) {
            if (left_ == 0) --*running_;
            socket_.disconnectFromHost();
            return;
        }
        sendNext();
    }
    void fail() {
        ++load_->wrong;
        waiting_ = false;
        left_ = 0;
        --*running_;
        socket_.abort();
    }

    QTcpSocket socket_;
    quint16 port_;
    QByteArray request_;
    int left_;
    Load* load_;
    int* running_;
    QByteArray buffer_;
    QElapsedTimer timer_;
    bool waiting_ = false;
};

Load runLoad(quint16 port, const QByteArray& path, int clients, int perClient) {
    Load load;
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + kToken + "\r\n\r\n";
    int running = clients;
    std::vector<std::unique_ptr<Client>> all;
    for (int i = 0; i < clients; ++i) all.push_back(std::make_unique<Client>(port, request, perClient, &load, &running));
    QElapsedTimer t;
    t.start();
    while (running > 0 && t.elapsed() < 60'000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    all.clear();
    QCoreApplication::processEvents();
    return load;
}

double percentile(QList<qint64> ns, double p) {
    if (ns.isEmpty()) return 0;
    std::sort(ns.begin(), ns.end());
    const qsizetype i = std::min<qsizetype>(ns.size() - 1, qsizetype(p * double(ns.size())));
    return double(ns[i]);
}

// What a list handler builds for every request.
Json notesJson() {
    Json notes = Json::array();
    for (int i = 0; i < 200; ++i) {
        notes.push_back(Json{{"id", "note-" + std::to_string(i)}, {"title", "A note about item " + std::to_string(i)},
                             {"tags", Json::array({"work", "ideas"})}, {"kind", "note"}, {"pinned", false},
                             {"createdMs", 1'700'000'000'000 + i}, {"updatedMs", 1'700'000'100'000 + i}});
    }
    return Json{{"notes", notes}, {"count", 200}};
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "agent_api_load: %s\n", what);
        std::abort();
    }
}

struct Server {
    Server(bool raisedLimits) {
        AgentApiServer& s = AgentApiServer::instance();
        s.resetLimiters();
        HttpServerLimits limits;
        if (raisedLimits) {
            s.setRateLimits(1'000'000, 1'000'000);
            limits.maxConnections = kClients * 2;
        }
        s.setHttpLimits(limits);
        s.listNotesHandler = [](AgentApiRequestPtr, AgentApiParams) -> QCoro::Task<Json> { co_return notesJson(); };
        AgentApiConfig config;
        config.port = 0;
        config.token = QString::fromLatin1(kToken);
        coro::waitFor(s.start(config));
    }
    ~Server() {
        AgentApiServer& s = AgentApiServer::instance();
        coro::waitFor(s.stop());
        s.listNotesHandler = nullptr;
        s.resetLimiters();
        s.setHttpLimits({});
    }
};

void BM_AgentApiKeepAliveLoad(benchmark::State& state) {
    Server server(true);
    const quint16 port = AgentApiServer::instance().port();
#ifdef TESSIK_BENCH_QT_HTTPSERVER
    QHttpServer trial;
    // The same work per request: build the list and write it as JSON.
    trial.route(QStringLiteral("/api/v1/notes"), [] { return QHttpServerResponse("application/json", json::dump(notesJson())); });
    const quint16 trialPort = trial.listen(QHostAddress::LocalHost, 0);
    check(trialPort != 0, "the trial Qt HttpServer did not listen");
#endif
    QList<qint64> floor, ours, qt;
    for (auto _ : state) {
        const Load status = runLoad(port, "/api/v1/status", kClients, kPerClient);
        const Load notes = runLoad(port, "/api/v1/notes", kClients, kPerClient);
        check(status.answered == kClients * kPerClient && notes.answered == kClients * kPerClient, "a request went unanswered");
        check(status.wrong == 0 && notes.wrong == 0, "a request was answered wrongly or twice");
        check(status.refusedOtherwise + notes.refusedOtherwise + status.refusedWithRetryAfter + notes.refusedWithRetryAfter == 0,
              "a request was refused under raised limits");
        floor += status.ns;
        ours += notes.ns;
#ifdef TESSIK_BENCH_QT_HTTPSERVER
        const Load trialNotes = runLoad(trialPort, "/api/v1/notes", kClients, kPerClient);
        check(trialNotes.answered == kClients * kPerClient, "the trial route left a request unanswered");
        qt += trialNotes.ns;
#endif
    }
    QElapsedTimer settle;
    settle.start();
    while (AgentApiServer::instance().connectionCount() > 0 && settle.elapsed() < 5000) QCoreApplication::processEvents();
    check(AgentApiServer::instance().connectionCount() == 0, "a connection stayed open");
    for (double p : {0.5, 0.95, 0.99}) {
        const std::string name = p == 0.5 ? "p50" : p == 0.95 ? "p95" : "p99";
        state.counters[name + "_status_us"] = percentile(floor, p) / 1000.0;
        state.counters[name + "_json_us"] = percentile(ours, p) / 1000.0;
        state.counters[name + "_ratio"] = percentile(ours, p) / percentile(floor, p);
#ifdef TESSIK_BENCH_QT_HTTPSERVER
        state.counters[name + "_qt_httpserver_ratio"] = percentile(qt, p) / percentile(floor, p);
#endif
    }
}
BENCHMARK(BM_AgentApiKeepAliveLoad)->Iterations(3)->Unit(benchmark::kMillisecond);

// Under the real limits 300 reads a minute pass and every other one is a 429
// that says when to come back.
void BM_AgentApiRealLimitsRefuseWith429(benchmark::State& state) {
    for (auto _ : state) {
        Server server(false);
        const Load reads = runLoad(AgentApiServer::instance().port(), "/api/v1/notes", 4, 100);
        check(reads.answered == 400, "a request went unanswered");
        check(reads.refusedOtherwise == 0, "a refusal was not a 429");
        check(reads.refusedWithRetryAfter == 100, "not every request past 300 was a 429 with Retry-After");
        state.counters["refused_429"] = reads.refusedWithRetryAfter;
    }
}
BENCHMARK(BM_AgentApiRealLimitsRefuseWith429)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
