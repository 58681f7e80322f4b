#pragma once
// The platform's local (biometric or device) authentication. Linux desktops
// have no such service the app can rely on, so the real implementation here
// answers "unavailable"; tests install the in-memory one.
#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class LocalAuthPlatform {
public:
    virtual ~LocalAuthPlatform() = default;

    // Each may throw an AppError when the platform fails.
    virtual bool isDeviceSupported() = 0;
    virtual bool canCheckBiometrics() = 0;
    virtual QStringList enrolledBiometrics() = 0;
    // Shows the platform prompt with `reason`; true when the user passed it.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;

    static LocalAuthPlatform& instance();
    static void setInstance(std::unique_ptr<LocalAuthPlatform> platform);
};

// This platform: no local authentication.
class UnavailableLocalAuth : public LocalAuthPlatform {
public:
    bool isDeviceSupported() override { return false; }
    bool canCheckBiometrics() override { return false; }
    QStringList enrolledBiometrics() override { return {}; }
    // Fails with an AppError (code "local_auth_unavailable").
    QCoro::Task<bool> authenticate(QString reason) override;
};

// Answers set by a test.
class MemoryLocalAuth : public LocalAuthPlatform {
public:
    bool deviceSupported = true;
    bool canCheck = true;
    QStringList biometrics{QStringLiteral("fingerprint")};
    bool answer = true;      // what authenticate returns
    bool failing = false;    // every call throws
    int prompts = 0;
    QString lastReason;

    bool isDeviceSupported() override;
    bool canCheckBiometrics() override;
    QStringList enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};
