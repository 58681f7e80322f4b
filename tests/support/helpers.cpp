#include "support/helpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <QtCore/QLatin1Char>

// In checkout_paths.cpp, which a new clone compiles again.
extern const char* const kTestHelperDir;
extern const char* const kTestSourceDir;

QString helperPath(const QString& name) {
    return QString::fromUtf8(kTestHelperDir) + QLatin1Char('/') + name;
}

QString testSourcePath(const QString& rel) {
    return QString::fromUtf8(kTestSourceDir) + QLatin1Char('/') + rel;
}

QByteArray readUntilReady(QProcess& child, int timeoutMs) {
    QByteArray out;
    QElapsedTimer ready;
    ready.start();
    while (!out.contains("READY") && ready.elapsed() < timeoutMs && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    return out;
}

QByteArray killAfter(QProcess& child, int ms) {
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        child.waitForReadyRead(5);
        out += child.readAllStandardOutput();
    }
    child.kill();
    child.waitForFinished(5000);
    out += child.readAllStandardOutput();
    return out;
}
