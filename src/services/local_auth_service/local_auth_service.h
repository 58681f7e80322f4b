#pragma once
// Asks the platform for a biometric (or device) check before a remembered
// vault password is used.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

class LocalAuthService {
public:
    // The platform's answer; false (and a log line) on any platform error.
    static QCoro::Task<bool> authenticate(QString reason);
    // Whether the device can authenticate locally. The first answer, or a
    // platform error as false, holds for the rest of the process.
    static bool isSupported();

    // Forgets the remembered answer (tests that swap the platform).
    static void resetForTests();
};
