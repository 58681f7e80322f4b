#pragma once
// The certificate of the Agent API's remote mode: made on this machine on
// first use and kept, so clients can pin it. The certificate lives in the
// support folder; its private key is a secret and lives in the keychain.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtNetwork/QSslConfiguration>

struct AgentApiTls {
    static constexpr const char* kKeyEntry = "agent-api-tls-key";
    static constexpr const char* kCertificateFile = "agent_api_certificate.pem";

    QSslConfiguration configuration;
    // SHA-256 of the certificate's DER bytes, "AB:CD:...", as
    // `openssl x509 -fingerprint -sha256` prints it.
    QString fingerprint;
    QByteArray certificatePem;

    // The kept certificate, or a new one when there is none or it does not
    // belong to the kept key. Throws AppError when neither works.
    static QCoro::Task<AgentApiTls> loadOrCreate(QString folder);
};
