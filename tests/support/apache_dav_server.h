#pragma once
// Debian's Apache with mod_dav_fs and Basic authentication, started on
// 127.0.0.1 from a generated configuration in a temporary folder: the WebDAV
// server most hosts run (real ETags, weak ones for fresh files, If-Match
// answered 412). Run as root it drops to www-data, which then owns the DAV
// folder and the lock database.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace sync_test {

class ApacheDavServer {
public:
    // `tls`: HTTPS with a self-signed certificate made for this server.
    explicit ApacheDavServer(bool tls = false, QString password = QStringLiteral("s3cret pass"));
    ~ApacheDavServer();

    // Why the server cannot run here (no apache2), or empty.
    static QString missing();

    // Starts it (on the same port and files after a stop); false with the
    // reason in `why`.
    bool start(QString* why);
    void stop();
    // A tls server's new self-signed certificate, in force from the next start.
    bool renewCertificate(QString* why);
    bool running() const;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>/" ("https" with tls)
    QString baseUrl() const;
    // The self-signed certificate (PEM) of a tls server.
    QString certificateFile() const { return dir_.path() + QStringLiteral("/server.crt"); }
    QString vaultsUrl() const { return baseUrl() + QStringLiteral("TesVaults/"); }
    QString davFolder() const { return dir_.path() + QStringLiteral("/dav"); }
    QString errorLog() const;

    const QString user = QStringLiteral("ann");
    const QString password;

private:
    bool startOnce(QString* why);
    QTemporaryDir dir_;
    bool tls_ = false;
    int port_ = 0;
    std::unique_ptr<QProcess> process_;
};

}  // namespace sync_test
