#include "platform/local_auth.h"

#include "utils/errors.h"
#include "utils/instance_slot.h"

namespace {

AppError unavailable() {
    return AppError(QStringLiteral("Biometric authentication is not available on this system"),
                    QStringLiteral("此系统不支持生物识别验证"), QStringLiteral("local_auth_unavailable"));
}

}  // namespace

LocalAuthPlatform& LocalAuthPlatform::instance() {
    return InstanceSlot<LocalAuthPlatform>::getOr([] { return std::make_unique<UnavailableLocalAuth>(); });
}

void LocalAuthPlatform::setInstance(std::unique_ptr<LocalAuthPlatform> platform) {
    InstanceSlot<LocalAuthPlatform>::exchange(std::move(platform));
}

QCoro::Task<bool> UnavailableLocalAuth::authenticate(QString) {
    throw unavailable();
    co_return false;
}

bool MemoryLocalAuth::isDeviceSupported() {
    if (failing) throw unavailable();
    return deviceSupported;
}

bool MemoryLocalAuth::canCheckBiometrics() {
    if (failing) throw unavailable();
    return canCheck;
}

QStringList MemoryLocalAuth::enrolledBiometrics() {
    if (failing) throw unavailable();
    return biometrics;
}

QCoro::Task<bool> MemoryLocalAuth::authenticate(QString reason) {
    ++prompts;
    lastReason = reason;
    if (failing) throw unavailable();
    co_return answer;
}
