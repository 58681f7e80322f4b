#include "platform/url_launcher.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>

UrlLauncher& UrlLauncher::instance() {
    return InstanceSlot<UrlLauncher>::getOr([] { return std::make_unique<DesktopUrlLauncher>(); });
}

void UrlLauncher::setInstance(std::unique_ptr<UrlLauncher> launcher) {
    InstanceSlot<UrlLauncher>::exchange(std::move(launcher));
}

bool DesktopUrlLauncher::canOpen(const QUrl& url) const {
    // QDesktopServices needs the platform integration of a GUI application.
    return url.isValid() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool DesktopUrlLauncher::open(const QUrl& url) {
    if (!canOpen(url)) return false;
    return QDesktopServices::openUrl(url);
}

bool MemoryUrlLauncher::canOpen(const QUrl& url) const {
    QMutexLocker lock(&mutex_);
    return canOpen_ && url.isValid();
}

bool MemoryUrlLauncher::open(const QUrl& url) {
    QMutexLocker lock(&mutex_);
    if (failing_) throw IoError(QStringLiteral("No handler answered"), QStringLiteral("没有程序响应"));
    opened_.append(url);
    return true;
}

QList<QUrl> MemoryUrlLauncher::opened() const {
    QMutexLocker lock(&mutex_);
    return opened_;
}

void MemoryUrlLauncher::setCanOpen(bool canOpen) {
    QMutexLocker lock(&mutex_);
    canOpen_ = canOpen;
}

void MemoryUrlLauncher::setFailing(bool failing) {
    QMutexLocker lock(&mutex_);
    failing_ = failing;
}
