#include "platform/file_reveal.h"

#include "platform/url_launcher.h"
#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtCore/QFileInfo>
#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QUrl>
#include <QtCore/QProcess>

#include <QCoro/QCoroFuture>

FileRevealer& FileRevealer::instance() {
    return InstanceSlot<FileRevealer>::getOr([] { return std::make_unique<DesktopFileRevealer>(); });
}

void FileRevealer::setInstance(std::unique_ptr<FileRevealer> revealer) {
    InstanceSlot<FileRevealer>::exchange(std::move(revealer));
}

namespace tessik::detail_file_reveal {

// True when a file manager answered the ShowItems call on the session bus.
// The bus's own client is run with its arguments as a list, never a shell.
QCoro::Task<bool> showItems(const QString& path) {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) co_return false;
    auto* process = new QProcess();
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answered = promise->future();
    auto finish = [promise, process](bool ok) {
        if (promise->future().isFinished()) return;
        promise->addResult(ok);
        promise->finish();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int code, QProcess::ExitStatus status) { finish(status == QProcess::NormalExit && code == 0); });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError) { finish(false); });
    process->start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=5000"),
                    QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                    QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                    QStringLiteral("array:string:") + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded),
                    QStringLiteral("string:")});
    co_return co_await answered;
}

}  // namespace tessik::detail_file_reveal

QCoro::Task<void> DesktopFileRevealer::reveal(QString path) {
    if (co_await tessik::detail_file_reveal::showItems(path)) co_return;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (!UrlLauncher::instance().open(folder)) {
        throw IoError(QStringLiteral("No file manager answered"), QStringLiteral("没有文件管理器响应"));
    }
}

QCoro::Task<void> MemoryFileRevealer::reveal(QString path) {
    {
        QMutexLocker lock(&mutex_);
        if (failing_) throw IoError(QStringLiteral("No file manager answered"), QStringLiteral("没有文件管理器响应"));
        revealed_.append(path);
    }
    co_return;
}

QStringList MemoryFileRevealer::revealed() const {
    QMutexLocker lock(&mutex_);
    return revealed_;
}

void MemoryFileRevealer::setFailing(bool failing) {
    QMutexLocker lock(&mutex_);
    failing_ = failing;
}
