#include "core/sync/webdav_connection_check.h"

#include "core/sync/sync_client.h"
#include "core/sync/webdav_client.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QtCore/QCryptographicHash>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>

#include <memory>

QCoro::Task<WebDavCheck> webdav_check::check(QString url, QString user, QString password, QByteArray pinnedCertSha256) {
    QString base = url.trimmed();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    WebDavCheck result;
    // Making the folder may be refused where it exists or the account may
    // not create it; the listing below is what tells.
    {
        WebDavClient maker(base, user, password, pinnedCertSha256);
        try {
            co_await maker.ensureDir(QLatin1String(kVaultsFolder));
        } catch (const std::exception&) {
        }
        maker.close();
    }
    WebDavClient vaults(base + QLatin1String(kVaultsFolder) + QLatin1Char('/'), user, password, pinnedCertSha256);
    bool tlsRefused = false;
    try {
        co_await vaults.listDirectory(QString());
        result.outcome = WebDavCheck::Outcome::ok;
    } catch (const AuthRequired&) {
        result.outcome = WebDavCheck::Outcome::authFailed;
    } catch (const AppError& e) {
        tlsRefused = e.code() == QLatin1String("tls_error") || e.code() == QLatin1String("tls_certificate_changed");
        result.detail = interfaceIsChinese() ? e.zh() : e.en();
    } catch (const std::exception& e) {
        result.detail = QString::fromUtf8(e.what());
    }
    vaults.close();
    if (tlsRefused) {
        std::optional<QByteArray> sha = co_await serverCertificateSha256(QUrl(base));
        if (sha && *sha != pinnedCertSha256.toLower()) {
            // A changed certificate is refused, never offered to trust in passing.
            result.outcome = pinnedCertSha256.isEmpty() ? WebDavCheck::Outcome::untrustedCertificate
                                                        : WebDavCheck::Outcome::certificateChanged;
            result.certSha256 = *sha;
        }
    }
    co_return result;
}

QCoro::Task<std::optional<QByteArray>> webdav_check::serverCertificateSha256(QUrl url, std::chrono::milliseconds timeout) {
    if (url.scheme() != QLatin1String("https")) co_return std::nullopt;
    auto manager = std::make_shared<QNetworkAccessManager>();
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    QNetworkReply* reply = manager->head(request);
    auto seen = std::make_shared<QSslCertificate>();
    // The handshake stops at an untrusted certificate, which is the one wanted.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [reply, seen](const QList<QSslError>&) {
        *seen = reply->sslConfiguration().peerCertificate();
    });
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [reply, seen] {
        *seen = reply->sslConfiguration().peerCertificate();
    });
    co_await reply;
    // Leave the reply's signal before the reply and its manager go.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    reply->deleteLater();
    if (seen->isNull()) co_return std::nullopt;
    co_return seen->digest(QCryptographicHash::Sha256).toHex();
}

QString webdav_check::groupedFingerprint(const QByteArray& hex) {
    QStringList pairs;
    const QString upper = QString::fromLatin1(hex).toUpper();
    for (qsizetype i = 0; i + 1 < upper.size(); i += 2) pairs << upper.mid(i, 2);
    return pairs.join(QLatin1Char(':'));
}
