#include "core/http/platform_client.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroNetworkReply>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtCore/QCryptographicHash>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslError>

#include <coroutine>

namespace tessik::detail_platform_client {

IoError timeoutError(const QString& detail) {
    return IoError(QStringLiteral("The server did not answer in time: %1").arg(detail),
                   QStringLiteral("服务器响应超时：%1").arg(detail), QStringLiteral("timeout"));
}

IoError unreachableError(const QString& detail) {
    return IoError(QStringLiteral("The server could not be reached: %1").arg(detail),
                   QStringLiteral("无法连接服务器：%1").arg(detail), QStringLiteral("network_error"));
}

IoError brokenOffError(const QString& detail) {
    return IoError(QStringLiteral("The connection broke off: %1").arg(detail),
                   QStringLiteral("连接中断：%1").arg(detail), QStringLiteral("network_error"));
}

// Wakes the one coroutine waiting on a reply when anything happens to it.
// The resumption is posted, never run inside the reply's own signal: abort()
// emits finished halfway and still touches the reply afterwards.
class ReplyWaker : public QObject {
public:
    void wake() {
        if (auto h = std::exchange(waiting_, {})) {
            QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    struct Awaiter {
        ReplyWaker* waker;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept { waker->waiting_ = h; }
        void await_resume() const noexcept {}
    };
    Awaiter changed() { return Awaiter{this}; }

private:
    std::coroutine_handle<> waiting_;
};

// A transport failure of the reply, as opposed to an HTTP error status.
bool transportFailed(const QNetworkReply* reply) {
    const QNetworkReply::NetworkError e = reply->error();
    return e != QNetworkReply::NoError && (e < QNetworkReply::ContentAccessDenied || e == QNetworkReply::ProtocolFailure);
}

class ReplyStream final : public HttpStream {
public:
    ReplyStream(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply, ReplyWaker* waker)
        : manager_(std::move(manager)), reply_(reply), waker_(waker) {
        status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        for (const auto& pair : reply->rawHeaderPairs()) headers_.append({pair.first, pair.second});
    }

    ~ReplyStream() override {
        if (!reply_) return;
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }

    QCoro::Task<std::optional<QByteArray>> next() override {
        for (;;) {
            if (cancelled_ || !reply_) co_return std::nullopt;
            if (reply_->bytesAvailable() > 0) co_return reply_->readAll();
            if (reply_->isFinished()) {
                if (transportFailed(reply_)) throw brokenOffError(reply_->errorString());
                co_return std::nullopt;
            }
            co_await waker_->changed();
        }
    }

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        if (reply_ && !reply_->isFinished()) reply_->abort();
        if (waker_) waker_->wake();
    }

private:
    std::shared_ptr<QNetworkAccessManager> manager_;
    QPointer<QNetworkReply> reply_;
    QPointer<ReplyWaker> waker_;
    bool cancelled_ = false;
};

class BufferedStream final : public HttpStream {
public:
    explicit BufferedStream(HttpResponse response) : body_(std::move(response.body)) {
        status_ = response.status;
        headers_ = std::move(response.headers);
    }
    QCoro::Task<std::optional<QByteArray>> next() override {
        if (done_) co_return std::nullopt;
        done_ = true;
        if (body_.isEmpty()) co_return std::nullopt;
        co_return std::exchange(body_, QByteArray());
    }
    void cancel() override { done_ = true; }

private:
    QByteArray body_;
    bool done_ = false;
};

}  // namespace tessik::detail_platform_client

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

QCoro::Task<QByteArray> HttpStream::readAll() {
    QByteArray out;
    for (;;) {
        std::optional<QByteArray> piece = co_await next();
        if (!piece) break;
        out += *piece;
    }
    co_return out;
}

QCoro::Task<std::unique_ptr<HttpStream>> HttpClient::openStream(HttpRequest request) {
    HttpResponse response = co_await send(std::move(request));
    std::unique_ptr<HttpStream> stream = std::make_unique<tessik::detail_platform_client::BufferedStream>(std::move(response));
    co_return stream;
}

NetworkAccessHttpClient::NetworkAccessHttpClient() : manager_(std::make_shared<QNetworkAccessManager>()) {}

NetworkAccessHttpClient::~NetworkAccessHttpClient() = default;

QCoro::Task<HttpResponse> NetworkAccessHttpClient::send(HttpRequest request) {
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    if (request.timeout.count() > 0) req.setTransferTimeout(int(request.timeout.count()));

    // HEAD must be Qt's own: as a custom verb Qt waits for the body that the
    // answer's length announces, until the server drops the connection.
    QNetworkReply* reply = request.method == "HEAD" ? manager_->head(req)
                                                    : manager_->sendCustomRequest(req, request.method, request.body);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
    if (!request.pinnedCertSha256.isEmpty()) {
        const QByteArray pinned = request.pinnedCertSha256.toLower();
        QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, pinned](const QList<QSslError>& errors) {
            // Only the pinned certificate itself passes, whatever the errors.
            for (const QSslError& e : errors) {
                if (e.certificate().isNull()) return;
                if (e.certificate().digest(QCryptographicHash::Sha256).toHex() != pinned) return;
            }
            reply->ignoreSslErrors(errors);
        });
    }
    co_await reply;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all. A transfer timeout shows as a cancelled operation.
        const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
        const QString detail = reply->errorString();
        if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            throw IoError(QStringLiteral("The server's certificate was not accepted: %1").arg(detail),
                          QStringLiteral("服务器证书未通过验证：%1").arg(detail), QStringLiteral("tls_error"));
        }
        if (timedOut) throw tessik::detail_platform_client::timeoutError(detail);
        throw tessik::detail_platform_client::unreachableError(detail);
    }

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append({pair.first, pair.second});
    response.body = reply->readAll();
    co_return response;
}

QCoro::Task<std::unique_ptr<HttpStream>> NetworkAccessHttpClient::openStream(HttpRequest request) {
    using namespace tessik::detail_platform_client;
    QNetworkRequest req(request.url);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    std::shared_ptr<QNetworkAccessManager> manager = manager_;
    QNetworkReply* reply = manager->sendCustomRequest(req, request.method, request.body);
    auto* waker = new ReplyWaker;
    waker->setParent(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, waker, [waker] { waker->wake(); });
    QObject::connect(reply, &QIODevice::readyRead, waker, [waker] { waker->wake(); });
    QObject::connect(reply, &QNetworkReply::finished, waker, [waker] { waker->wake(); });
    bool timedOut = false;
    QTimer timer(waker);
    if (request.timeout.count() > 0) {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, waker, [waker, &timedOut] {
            timedOut = true;
            waker->wake();
        });
        timer.start(request.timeout);
    }
    // Owned by the stream once the status is in; dropped here on any failure before.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) {
        if (!r->isFinished()) r->abort();
        r->deleteLater();
    });
    auto hasStatus = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid(); };
    while (!hasStatus() && !reply->isFinished() && !timedOut) co_await waker->changed();
    timer.stop();
    if (!hasStatus()) {
        const QString detail = reply->errorString();
        if (timedOut) throw timeoutError(QStringLiteral("no answer within %1 ms").arg(request.timeout.count()));
        throw unreachableError(detail);
    }
    std::unique_ptr<HttpStream> stream = std::make_unique<ReplyStream>(manager, owned.release(), waker);
    co_return stream;
}

std::shared_ptr<HttpClient> createPlatformHttpClient() {
    if (auto replaced = InstanceSlot<HttpClient, std::shared_ptr<HttpClient>>::current()) return replaced;
    return std::make_shared<NetworkAccessHttpClient>();
}

ScopedHttpClientOverride::ScopedHttpClientOverride(std::shared_ptr<HttpClient> client)
    : previous_(InstanceSlot<HttpClient, std::shared_ptr<HttpClient>>::exchange(std::move(client))) {}

ScopedHttpClientOverride::~ScopedHttpClientOverride() {
    InstanceSlot<HttpClient, std::shared_ptr<HttpClient>>::exchange(std::move(previous_));
}
