#include "core/http/url_download.h"

#include "utils/errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QNetworkCookieJar>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace tessik::detail_url_download {

bool isWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Cookies a server sets are neither kept nor sent on a redirect.
class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

enum class Stop { none, timeout, tooLarge, refusedRedirect, badStatus };

}  // namespace tessik::detail_url_download

QCoro::Task<std::optional<QByteArray>> downloadUrlBytes(QUrl url, DownloadLimits limits, DownloadHeaders headers) {
    std::optional<DownloadedBody> got = co_await downloadUrl(std::move(url), limits, std::move(headers));
    if (!got) co_return std::nullopt;
    co_return std::move(got->bytes);
}

namespace tessik::detail_url_download {

// One request's outcome: a body, a redirect to follow, or nothing.
struct Hop {
    std::optional<DownloadedBody> body;
    std::optional<QUrl> redirect;
};

// One GET without following redirects: Qt's own following, verified hop by
// hop, fetched a page behind two redirects twice and aborted it.
QCoro::Task<Hop> getOnce(QNetworkAccessManager& manager, QUrl url, DownloadLimits limits, DownloadHeaders headers) {
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "tessiknotes");
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(limits.response.count()));

    QNetworkReply* reply = manager.get(request);
    // Closed forcibly on every path, before the manager goes.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) {
        r->abort();
        delete r;
    });

    auto stop = std::make_shared<Stop>(Stop::none);
    auto body = std::make_shared<QByteArray>();
    auto halt = [reply, stop](Stop why) {
        if (*stop == Stop::none) *stop = why;
        reply->abort();
    };
    const auto isRedirect = [](const QVariant& status) {
        return status.isValid() && status.toInt() >= 300 && status.toInt() < 400;
    };

    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer responseTimer;
    responseTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, [halt] { halt(Stop::timeout); });
    QObject::connect(&responseTimer, &QTimer::timeout, reply, [halt] { halt(Stop::timeout); });
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&connectTimer, &responseTimer, limits] {
        connectTimer.stop();
        if (!responseTimer.isActive()) responseTimer.start(limits.response);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, halt, limits, isRedirect, &responseTimer] {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        responseTimer.stop();
        if (isRedirect(status)) return;
        const int code = status.toInt();
        if (code < 200 || code >= 300 || (limits.onlyOk && code != 200)) {
            halt(Stop::badStatus);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!limits.keepHeadPastLimit && length.isValid() && length.toLongLong() > limits.maxBytes) halt(Stop::tooLarge);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, halt, limits, isRedirect] {
        if (isRedirect(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute))) {
            reply->readAll();
            return;
        }
        body->append(reply->readAll());
        if (body->size() > limits.maxBytes) {
            if (!limits.keepHeadPastLimit) body->clear();
            halt(Stop::tooLarge);
        }
    });
    connectTimer.start(limits.connect);

    co_await reply;
    // The wait ends inside the reply's `finished` signal, which an abort emits
    // halfway through: the reply still writes to itself after it. Leave the
    // signal first, or the reply and its manager are freed under it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));

    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    if (*stop == Stop::tooLarge && limits.keepHeadPastLimit && !body->isEmpty())
        co_return Hop{DownloadedBody{std::move(*body), contentType}, std::nullopt};
    if (*stop != Stop::none) co_return Hop{};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isRedirect(status)) {
        const QByteArray location = reply->rawHeader("Location");
        if (location.isEmpty()) co_return Hop{};
        co_return Hop{std::nullopt, url.resolved(QUrl::fromEncoded(location.trimmed()))};
    }
    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports its own transfer time-out as a cancelled operation.
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) co_return Hop{};
    if (!status.isValid()) {
        const QString detail = reply->errorString();
        throw IoError(QStringLiteral("The server could not be reached: %1").arg(detail),
                      QStringLiteral("无法连接服务器：%1").arg(detail), QStringLiteral("network_error"));
    }
    const int code = status.toInt();
    if (code < 200 || code >= 300 || (limits.onlyOk && code != 200)) co_return Hop{};
    body->append(reply->readAll());
    if (body->size() > limits.maxBytes && !limits.keepHeadPastLimit) co_return Hop{};
    co_return Hop{DownloadedBody{std::move(*body), contentType}, std::nullopt};
}

}  // namespace tessik::detail_url_download

QCoro::Task<std::optional<DownloadedBody>> downloadUrl(QUrl url, DownloadLimits limits, DownloadHeaders headers) {
    using namespace tessik::detail_url_download;
    if (!url.isValid() || !isWebScheme(url)) co_return std::nullopt;

    QNetworkAccessManager manager;
    manager.setCookieJar(new NoCookies(&manager));
    for (int hops = 0;; ++hops) {
        Hop hop = co_await getOnce(manager, url, limits, headers);
        if (!hop.redirect) co_return std::move(hop.body);
        // Every hop stays on the web: a redirect to file:, data: or ftp: ends it.
        if (hops >= limits.maxRedirects || !hop.redirect->isValid() || !isWebScheme(*hop.redirect)) co_return std::nullopt;
        url = *hop.redirect;
    }
}
