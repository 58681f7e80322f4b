#pragma once
// Whether a WebDAV account works before sync uses it: the vaults folder is
// made and listed with the password exactly as given. A server whose
// certificate is not trusted (and not the pinned one) answers with that
// certificate's SHA-256, so the user can choose to trust it.
#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <chrono>
#include <optional>

struct WebDavCheck {
    // `certificateChanged`: the address has a trusted certificate and the
    // server now presents another one the system does not trust either.
    enum class Outcome { ok, authFailed, untrustedCertificate, certificateChanged, failed };
    Outcome outcome = Outcome::failed;
    // The failure's text in the interface language (`failed`, `certificateChanged`).
    QString detail;
    // Lower-case hex SHA-256 of the certificate the server presents
    // (`untrustedCertificate`, `certificateChanged`).
    QByteArray certSha256;
};

namespace webdav_check {

// The folder the vaults live in under the account's address.
inline constexpr const char* kVaultsFolder = "TesVaults";

// `pinnedCertSha256`: the one certificate accepted besides the system's roots.
QCoro::Task<WebDavCheck> check(QString url, QString user, QString password, QByteArray pinnedCertSha256 = {});

// The hex SHA-256 of the certificate an https server presents, trusted or
// not; none for another scheme or when no TLS handshake starts in `timeout`.
QCoro::Task<std::optional<QByteArray>> serverCertificateSha256(QUrl url,
                                                                std::chrono::milliseconds timeout = std::chrono::seconds(10));

// "AB:CD:…" of a hex digest, for reading out loud.
QString groupedFingerprint(const QByteArray& hex);

}  // namespace webdav_check
