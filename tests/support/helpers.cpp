#include "support/helpers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>

#include <QtCore/QLatin1Char>

// The folders are compiled into this file alone: as definitions seen by every
// test file they made each object depend on where the checkout lives.
QString helperPath(const QString& name) {
    return QStringLiteral(TESSIK_TEST_HELPER_DIR) + QLatin1Char('/') + name;
}

QString testSourcePath(const QString& rel) {
    return QStringLiteral(TESSIK_TEST_SOURCE_DIR) + QLatin1Char('/') + rel;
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
