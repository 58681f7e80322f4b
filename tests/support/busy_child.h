#pragma once
// Waiting for a child process's first output (a test server saying where it
// listens) as long as the child keeps using the processor, however slowly a
// loaded machine runs it: a fixed limit failed where a server's start took
// longer than it, while the start was still going on.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace busy_child {

// User and system time the process used so far, in clock ticks; -1 once it is gone.
inline long long processorTicks(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The fields after the name, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// Whether `p` printed something before it ended or went `idleMs` without
// using the processor.
inline bool waitForOutput(QProcess& p, int idleMs = 30000) {
    long long used = -1;
    QElapsedTimer idle;
    idle.start();
    while (p.bytesAvailable() == 0) {
        if (p.waitForReadyRead(200)) return true;
        if (p.state() != QProcess::Running) return p.bytesAvailable() > 0;
        const long long now = processorTicks(p.processId());
        if (now != used) {
            used = now;
            idle.restart();
        } else if (idle.elapsed() > idleMs) {
            return false;
        }
    }
    return true;
}

}  // namespace busy_child
