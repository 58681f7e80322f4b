// The account check before sync uses an address: against Apache's WebDAV,
// a password with spaces at its edges is sent exactly as typed, a rejected
// login is told from an unreachable host, and a self-signed certificate is
// refused with its fingerprint until exactly that certificate is pinned.
#include "core/sync/webdav_connection_check.h"

#include "support/apache_dav_server.h"
#include "support/coro.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtNetwork/QSslCertificate>

namespace webdav_connection_check_test {

using Outcome = WebDavCheck::Outcome;

TEST(WebDavConnectionCheck, APasswordIsSentExactlyAsTypedAndEachFailureIsToldApart) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server(false, QStringLiteral("  edge pass "));
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    // The address as a user types it: no trailing slash.
    QString url = server.baseUrl();
    url.chop(1);

    struct Case {
        const char* what;
        QString url;
        QString password;
        Outcome want;
    };
    const Case cases[] = {
        {"as typed", url, server.password, Outcome::ok},
        {"trimmed", url, server.password.trimmed(), Outcome::authFailed},
        {"wrong", url, QStringLiteral("nope"), Outcome::authFailed},
        {"no server", QStringLiteral("http://127.0.0.1:1/dav"), server.password, Outcome::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebDavCheck got = runSync(webdav_check::check(c.url, server.user, c.password));
        EXPECT_EQ(int(got.outcome), int(c.want)) << got.detail.toStdString();
        EXPECT_EQ(got.detail.isEmpty(), c.want != Outcome::failed);
    }
    EXPECT_TRUE(QDir(server.davFolder() + QStringLiteral("/TesVaults")).exists()) << "made under the address";
}

TEST(WebDavConnectionCheck, ASelfSignedServerIsRefusedWithItsFingerprintUntilThatOneIsPinned) {
    const QString missing = sync_test::ApacheDavServer::missing();
    if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    sync_test::ApacheDavServer server(true);
    QString why;
    ASSERT_TRUE(server.start(&why)) << why.toStdString();
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(server.certificateFile());
    ASSERT_EQ(certs.size(), 1);
    const QByteArray real = certs[0].digest(QCryptographicHash::Sha256).toHex();

    struct Case {
        const char* what;
        QByteArray pin;
        Outcome want;
    };
    const Case cases[] = {
        {"no pin", QByteArray(), Outcome::untrustedCertificate},
        // The certificate changed since the address's was trusted: refused,
        // with both fingerprints named, and never offered to trust instead.
        {"another certificate's pin", QByteArray(64, 'a'), Outcome::certificateChanged},
        {"its own pin", real, Outcome::ok},
        {"its own pin in capitals", real.toUpper(), Outcome::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const WebDavCheck got = runSync(webdav_check::check(server.baseUrl(), server.user, server.password, c.pin));
        EXPECT_EQ(int(got.outcome), int(c.want)) << got.detail.toStdString();
        if (c.want == Outcome::untrustedCertificate || c.want == Outcome::certificateChanged) {
            EXPECT_EQ(got.certSha256, real);
        }
        if (c.want == Outcome::certificateChanged) {
            EXPECT_TRUE(got.detail.contains(webdav_check::groupedFingerprint(c.pin))) << got.detail.toStdString();
            EXPECT_TRUE(got.detail.contains(webdav_check::groupedFingerprint(real))) << got.detail.toStdString();
        }
    }
    EXPECT_EQ(runSync(webdav_check::serverCertificateSha256(QUrl(server.baseUrl()))), std::optional<QByteArray>(real));
    EXPECT_EQ(runSync(webdav_check::serverCertificateSha256(QUrl(QStringLiteral("http://127.0.0.1:1/")))), std::nullopt);
    EXPECT_EQ(webdav_check::groupedFingerprint("0a1b2c"), QStringLiteral("0A:1B:2C"));
}

}  // namespace webdav_connection_check_test
