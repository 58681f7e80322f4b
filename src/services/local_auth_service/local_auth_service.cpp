#include "services/local_auth_service/local_auth_service.h"

#include "platform/local_auth.h"

#include <QtCore/QDebug>
#include <QtCore/QMutex>

#include <optional>

namespace {
QMutex g_mutex;
std::optional<bool> g_supported;
}  // namespace

QCoro::Task<bool> LocalAuthService::authenticate(QString reason) {
    try {
        const bool ok = co_await LocalAuthPlatform::instance().authenticate(reason);
        co_return ok;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LocalAuth] authenticate error:" << e.what();
        co_return false;
    }
}

bool LocalAuthService::isSupported() {
    QMutexLocker lock(&g_mutex);
    if (g_supported) return *g_supported;
    try {
        auto& platform = LocalAuthPlatform::instance();
        const bool dev = platform.isDeviceSupported();
        const bool canCheck = platform.canCheckBiometrics();
        const QStringList bio = platform.enrolledBiometrics();
        qDebug().noquote() << "[LocalAuth] isSupported: devSupported=" + QString::fromLatin1(dev ? "true" : "false") +
                                  ", canCheck=" + QString::fromLatin1(canCheck ? "true" : "false") + ", biometrics=[" + bio.join(QStringLiteral(", ")) + "]";
        g_supported = dev || canCheck || !bio.isEmpty();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[LocalAuth] isSupported error:" << e.what();
        g_supported = false;
    }
    return *g_supported;
}

void LocalAuthService::resetForTests() {
    QMutexLocker lock(&g_mutex);
    g_supported.reset();
}
