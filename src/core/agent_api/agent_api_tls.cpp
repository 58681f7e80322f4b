#include "core/agent_api/agent_api_tls.h"

#include "core/agent_api/agent_api_log.h"
#include "foundation/io/atomic_file.h"
#include "platform/keychain.h"
#include "utils/errors.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslKey>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tessik::detail_agent_api_tls {

struct Made {
    QByteArray keyPem;
    QByteArray certificatePem;
};

QByteArray drain(BIO* bio) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(n));
}

AppError tlsError(const char* step) {
    return AppError(QStringLiteral("The Agent API's certificate could not be made (%1)").arg(QLatin1String(step)),
                    QStringLiteral("无法生成 Agent API 的证书（%1）").arg(QLatin1String(step)),
                    QStringLiteral("agent_api_tls_failed"));
}

// A P-256 key and a certificate for 127.0.0.1 and localhost, ten years long.
Made make() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key) throw tlsError("key");
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1) throw tlsError("serial");
    serial[0] &= 0x7f;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn(BN_bin2bn(serial, sizeof serial, nullptr), BN_free);
    BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Tessik Notes Agent API"), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> san(
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"), X509_EXTENSION_free);
    if (!san || X509_add_ext(cert.get(), san.get(), -1) != 1) throw tlsError("names");
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) throw tlsError("signature");

    Made out;
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    if (PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certBio.get(), cert.get()) != 1) {
        throw tlsError("encoding");
    }
    out.keyPem = drain(keyBio.get());
    out.certificatePem = drain(certBio.get());
    return out;
}

// Whether the certificate carries the key's public half.
bool belongs(const QByteArray& certificatePem, const QByteArray& keyPem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())),
                                                      BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())), BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

}  // namespace tessik::detail_agent_api_tls

QCoro::Task<AgentApiTls> AgentApiTls::loadOrCreate(QString folder) {
    namespace d = tessik::detail_agent_api_tls;
    const QString certPath = QDir(folder).filePath(QString::fromLatin1(kCertificateFile));
    const QString keyEntry = QString::fromLatin1(kKeyEntry);
    std::optional<QString> keyPem = co_await Keychain::instance().read(keyEntry);
    QByteArray certPem;
    {
        QFile f(certPath);
        if (f.open(QIODevice::ReadOnly)) certPem = f.readAll();
    }
    QSslKey key;
    QSslCertificate cert;
    if (keyPem && d::belongs(certPem, keyPem->toLatin1())) {
        key = QSslKey(keyPem->toLatin1(), QSsl::Ec);
        cert = QSslCertificate(certPem, QSsl::Pem);
    }
    if (key.isNull() || cert.isNull()) {
        const d::Made made = d::make();
        // The key first: a certificate without its key would be made again
        // next time anyway, a key without its certificate is harmless.
        co_await Keychain::instance().write(keyEntry, QString::fromLatin1(made.keyPem));
        QFuture<void> written = AtomicWriter().write(certPath, made.certificatePem);
        co_await written;
        qCInfo(lcAgentApi) << "[AgentAPI] Made a new certificate for remote access";
        key = QSslKey(made.keyPem, QSsl::Ec);
        cert = QSslCertificate(made.certificatePem, QSsl::Pem);
        certPem = made.certificatePem;
    }
    AgentApiTls out;
    out.configuration = QSslConfiguration::defaultConfiguration();
    out.configuration.setLocalCertificate(cert);
    out.configuration.setPrivateKey(key);
    out.configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    out.configuration.setProtocol(QSsl::TlsV1_2OrLater);
    out.fingerprint = QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    out.certificatePem = certPem;
    co_return out;
}
