#include "support/apache_dav_server.h"

#include "support/missing_package.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik::detail_apache_dav_server {

const char* const kApache = "/usr/sbin/apache2";
const char* const kModules = "/usr/lib/apache2/modules";

int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Root: Apache serves as www-data, which must own what it writes.
void handToServer(const QString& path) {
    if (::geteuid() != 0) return;
    const passwd* pw = ::getpwnam("www-data");
    if (!pw) return;
    if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0) qWarning("chown failed");
}

}  // namespace tessik::detail_apache_dav_server

namespace sync_test {

// Straight under /tmp: the server's user (www-data, when run as root) must
// be able to reach it, and the test's own temporary root is private.
ApacheDavServer::ApacheDavServer(bool tls, QString password)
    : password(std::move(password)), dir_(QStringLiteral("/tmp/tessik-dav-XXXXXX")), tls_(tls) {}

ApacheDavServer::~ApacheDavServer() { stop(); }

QString ApacheDavServer::missing() {
    namespace d = tessik::detail_apache_dav_server;
    if (!QFileInfo(QString::fromLatin1(d::kApache)).isExecutable()) {
        return QString::fromStdString(missingPackage("apache2", QStringLiteral("apache2 is not installed")));
    }
    for (const char* m : {"mod_dav.so", "mod_dav_fs.so", "mod_auth_basic.so", "mod_mpm_event.so"}) {
        if (!QFileInfo::exists(QString::fromLatin1(d::kModules) + QLatin1Char('/') + QLatin1String(m))) {
            return QString::fromStdString(missingPackage("apache2", QStringLiteral("apache2 lacks %1").arg(QLatin1String(m))));
        }
    }
    return QString();
}

QString ApacheDavServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(tls_ ? QStringLiteral("https") : QStringLiteral("http")).arg(port_);
}

QString ApacheDavServer::errorLog() const {
    QFile f(dir_.path() + QStringLiteral("/error.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool ApacheDavServer::running() const { return process_ && process_->state() == QProcess::Running; }

bool ApacheDavServer::start(QString* why) {
    // A port probed free can be taken by another test's server before Apache
    // binds it: a first start then takes another port.
    for (int attempt = 0;; ++attempt) {
        const bool first = port_ == 0;
        QString failed;
        if (startOnce(&failed)) return true;
        if (!first || attempt == 2 || !failed.contains(QLatin1String("Address already in use"))) {
            if (why) *why = failed;
            return false;
        }
        port_ = 0;
    }
}

bool ApacheDavServer::startOnce(QString* why) {
    namespace d = tessik::detail_apache_dav_server;
    if (running()) return true;
    const QString root = dir_.path();
    const bool first = port_ == 0;
    if (first) {
        port_ = d::freePort();
        ::chmod(QFile::encodeName(root).constData(), 0755);
        QDir().mkpath(root + QStringLiteral("/dav/TesVaults"));
        QDir().mkpath(root + QStringLiteral("/lock"));
        d::handToServer(root + QStringLiteral("/dav"));
        d::handToServer(root + QStringLiteral("/dav/TesVaults"));
        d::handToServer(root + QStringLiteral("/lock"));
        const QByteArray sha = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1).toBase64();
        d::writeFile(root + QStringLiteral("/htpasswd"), user.toUtf8() + ":{SHA}" + sha + "\n");
        ::chmod(QFile::encodeName(root + QStringLiteral("/htpasswd")).constData(), 0644);
        QString conf = QStringLiteral(R"(ServerRoot "%1"
ServerName 127.0.0.1
Listen 127.0.0.1:%2
PidFile "%1/httpd.pid"
ErrorLog "%1/error.log"
LogLevel warn
LoadModule mpm_event_module %3/mod_mpm_event.so
LoadModule authn_core_module %3/mod_authn_core.so
LoadModule authn_file_module %3/mod_authn_file.so
LoadModule authz_core_module %3/mod_authz_core.so
LoadModule authz_user_module %3/mod_authz_user.so
LoadModule auth_basic_module %3/mod_auth_basic.so
LoadModule mime_module %3/mod_mime.so
LoadModule dav_module %3/mod_dav.so
LoadModule dav_fs_module %3/mod_dav_fs.so
TypesConfig /etc/mime.types
Mutex file:%1/lock default
DAVLockDB "%1/lock/DAVLock"
Timeout 60
StartServers 1
ThreadsPerChild 16
DocumentRoot "%1/dav"
<Directory "%1/dav">
  Dav On
  AuthType Basic
  AuthName "dav"
  AuthUserFile "%1/htpasswd"
  Require valid-user
</Directory>
)")
                           .arg(root)
                           .arg(port_)
                           .arg(QLatin1String(d::kModules));
        if (::geteuid() == 0) conf += QStringLiteral("User www-data\nGroup www-data\n");
        if (tls_) {
            if (!renewCertificate(why)) return false;
            conf += QStringLiteral("LoadModule ssl_module %1/mod_ssl.so\n"
                                   "LoadModule socache_shmcb_module %1/mod_socache_shmcb.so\n"
                                   "SSLEngine on\nSSLCertificateFile \"%2\"\nSSLCertificateKeyFile \"%3/server.key\"\n")
                        .arg(QLatin1String(d::kModules), certificateFile(), root);
        }
        d::writeFile(root + QStringLiteral("/httpd.conf"), conf.toUtf8());
    }
    // Written once Apache has bound its port: before that, an answer on the
    // port may come from another process.
    const QString pidFile = root + QStringLiteral("/httpd.pid");
    QFile::remove(pidFile);
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(QString::fromLatin1(d::kApache),
                    {QStringLiteral("-f"), root + QStringLiteral("/httpd.conf"), QStringLiteral("-DFOREGROUND")});
    if (!process_->waitForStarted(5000)) {
        if (why) *why = QStringLiteral("apache2 did not start: ") + process_->errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000) {
        if (process_->state() != QProcess::Running) break;
        if (!QFileInfo::exists(pidFile)) {
            process_->waitForFinished(20);
            continue;
        }
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        if (s.waitForConnected(200)) return true;
        process_->waitForFinished(50);  // also notices an early exit
    }
    if (why) {
        *why = QStringLiteral("apache2 is not answering on %1 (%2, exit %3): ")
                   .arg(port_)
                   .arg(process_->state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"))
                   .arg(process_->exitCode()) + root + QLatin1Char(' ') +
               QString::fromUtf8(process_->readAll()) + errorLog();
    }
    stop();
    return false;
}

bool ApacheDavServer::renewCertificate(QString* why) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), dir_.path() + QStringLiteral("/server.key"),
                   QStringLiteral("-out"), certificateFile()});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        if (why) *why = QStringLiteral("openssl could not make a certificate");
        return false;
    }
    return true;
}

void ApacheDavServer::stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

}  // namespace sync_test
