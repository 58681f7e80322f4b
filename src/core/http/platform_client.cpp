#include "core/http/platform_client.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QCoro/QCoroNetworkReply>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtCore/QCryptographicHash>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslError>

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

NetworkAccessHttpClient::NetworkAccessHttpClient() : manager_(std::make_unique<QNetworkAccessManager>()) {}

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
        if (timedOut) {
            throw IoError(QStringLiteral("The server did not answer in time: %1").arg(detail),
                          QStringLiteral("服务器响应超时：%1").arg(detail), QStringLiteral("timeout"));
        }
        throw IoError(QStringLiteral("The server could not be reached: %1").arg(detail),
                      QStringLiteral("无法连接服务器：%1").arg(detail), QStringLiteral("network_error"));
    }

    HttpResponse response;
    response.status = status.toInt();
    for (const auto& pair : reply->rawHeaderPairs()) response.headers.append({pair.first, pair.second});
    response.body = reply->readAll();
    co_return response;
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
