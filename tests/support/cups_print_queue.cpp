#include "support/cups_print_queue.h"

#include "support/missing_package.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>

#include <cctype>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <utility>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

}  // namespace

bool endsAsPdf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 64) return false;
    f.seek(f.size() - 64);
    return f.read(64).contains("%%EOF");
}

CupsPrintQueue::CupsPrintQueue() = default;

CupsPrintQueue::~CupsPrintQueue() {
    removeOutput();
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) QThread::msleep(100);
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    if (outputLock_ >= 0) ::close(outputLock_);
}

QString CupsPrintQueue::unavailable() {
    if (!QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd"))) {
        return QString::fromStdString(missingPackage("cups-daemon", QStringLiteral("no CUPS daemon on this machine")));
    }
    if (!QFileInfo::exists(QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd")) ||
        !QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf"))) {
        return QString::fromStdString(
            missingPackage("printer-driver-cups-pdf", QStringLiteral("no PDF driver for CUPS on this machine")));
    }
    if (::getuid() != 0) return QStringLiteral("the PDF driver of CUPS runs only for a daemon started as root");
    return {};
}

QString CupsPrintQueue::outputFolder() const {
    // The PDF driver writes into the home folder of the job's user, as the
    // system's user database gives it (not $HOME, which tests move).
    const passwd* pw = ::getpwuid(::getuid());
    return QDir(pw && pw->pw_dir ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath()).filePath(QStringLiteral("PDF"));
}

bool CupsPrintQueue::start(QString* why) {
    const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    if (const QString cannot = unavailable(); !cannot.isEmpty()) {
        *why = cannot;
        return false;
    }
    if (!dir_.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // Two test runs at once (two clones) printed the same titles into the one
    // folder, and each took and removed the other's files. Taken for the
    // queue's life; the system lets it go with the process, however it ends.
    QDir().mkpath(outputFolder());
    outputLock_ = ::open(QFile::encodeName(outputFolder() + QStringLiteral("/.tessik-tests.lock")).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (outputLock_ < 0 || ::flock(outputLock_, LOCK_EX) != 0) {
        *why = QStringLiteral("the PDF folder's lock could not be taken");
        return false;
    }
    const QString root = dir_.path();
    for (const char* sub : {"conf", "spool", "cache", "state", "log", "tmp"}) QDir(root).mkpath(QString::fromLatin1(sub));
    // The daemon drops to "lp" for its filters: they must reach their folders.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup);
    QFile::setPermissions(root + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
    const QString conf = root + QStringLiteral("/conf/cupsd.conf");
    const QString files = root + QStringLiteral("/conf/cups-files.conf");
    writeFile(conf, QStringLiteral("Listen %1\nBrowsing Off\nLogLevel warn\nDefaultAuthType None\nWebInterface No\n"
                                   "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                   "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n")
                        .arg(server()));
    writeFile(files, QStringLiteral("ServerRoot %1/conf\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                                    "TempDir %1/tmp\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                    "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                                    "Sandboxing Relaxed\nUser lp\nGroup lp\n")
                         .arg(root));
    const pid_t pid = ::fork();
    if (pid < 0) {
        *why = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        ::setsid();
        const QByteArray c = conf.toLocal8Bit();
        const QByteArray s = files.toLocal8Bit();
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", c.constData(), "-s", s.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    pid_ = pid;
    for (int i = 0; i < 100 && !QFileInfo::exists(server()); ++i) QThread::msleep(100);
    if (!QFileInfo::exists(server())) {
        *why = QStringLiteral("the CUPS daemon did not start");
        return false;
    }
    QProcess admin;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server());
    admin.setProcessEnvironment(env);
    admin.start(QStringLiteral("lpadmin"), {QStringLiteral("-p"), printerName(), QStringLiteral("-E"), QStringLiteral("-v"),
                                            QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppd});
    if (!admin.waitForFinished(20000) || admin.exitCode() != 0) {
        *why = QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(admin.readAllStandardError());
        return false;
    }
    startedMs_ = QDateTime::currentMSecsSinceEpoch();
    return true;
}

QString CupsPrintQueue::waitForPdf(const QString& titleStart, int timeoutMs) {
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + timeoutMs;
    // The driver names the file after the title: letters and digits kept,
    // a byte past ASCII (each of a Chinese character's three) as its octal
    // value and "_", anything else "_".
    QString named;
    for (const char c : titleStart.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            named += QString::number(byte, 8) + QLatin1Char('_');
        } else {
            named += std::isalnum(byte) ? QChar(byte) : QChar(u'_');
        }
    }
    const QString prefix = named.left(8);
    do {
        const QFileInfoList found = QDir(outputFolder()).entryInfoList({prefix + QStringLiteral("*.pdf")}, QDir::Files, QDir::Time);
        for (const QFileInfo& f : found) {
            if (f.lastModified().toMSecsSinceEpoch() + 1000 < startedMs_) continue;
            // Written whole: the driver renames nothing, and a busy machine
            // pauses it longer than any settling time, so its end marker.
            if (endsAsPdf(f.filePath())) {
                taken_ << f.filePath();
                return f.filePath();
            }
        }
        QThread::msleep(200);
    } while (QDateTime::currentMSecsSinceEpoch() < until);
    return {};
}

void CupsPrintQueue::removeOutput() {
    for (const QString& file : std::exchange(taken_, {})) QFile::remove(file);
}
