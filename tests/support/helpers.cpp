#include "support/helpers.h"

#include "utils/sanitizer_runtime.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>

#include <QtCore/QLatin1Char>

#include <algorithm>

// In checkout_paths.cpp, which a new clone compiles again.
extern const char* const kTestHelperDir;
extern const char* const kTestSourceDir;

QString helperPath(const QString& name) {
    return QString::fromUtf8(kTestHelperDir) + QLatin1Char('/') + name;
}

QString testSourcePath(const QString& rel) {
    return QString::fromUtf8(kTestSourceDir) + QLatin1Char('/') + rel;
}

QByteArray readUntilReady(QProcess& child, int ms) {
    return readOnUntil(child, QByteArray(), QByteArrayLiteral("READY"), ms);
}

namespace {

#if defined(TESSIK_SANITIZER_RUNTIME)
constexpr qint64 kSlowerBuild = 4;
#else
constexpr qint64 kSlowerBuild = 1;
#endif

// The time each thread of `pid` has spent ready to run but waiting for a
// processor, in ns, by thread id.
QHash<QString, qint64> runDelays(qint64 pid) {
    QHash<QString, qint64> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> fields = f.readAll().split(' ');
        if (fields.size() >= 2) out.insert(id, fields[1].toLongLong());
    }
    return out;
}

}  // namespace

QByteArray readOnUntil(QProcess& child, QByteArray out, const QByteArray& marker, int ms) {
    const qint64 budgetMs = ms * kSlowerBuild;
    QElapsedTimer wall;
    wall.start();
    // Each thread's delay when first seen and the most it grew since: the
    // child counts as held back while its most delayed thread was, so threads
    // starved at once are not counted twice.
    QHash<QString, std::pair<qint64, qint64>> delays;
    qint64 waitedNs = 0;
    while (!out.contains(marker) && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
        const QHash<QString, qint64> now = runDelays(child.processId());
        for (auto it = now.begin(); it != now.end(); ++it) {
            auto seen = delays.find(it.key());
            if (seen == delays.end()) seen = delays.insert(it.key(), {it.value(), 0});
            seen->second = std::max(seen->second, it.value() - seen->first);
            waitedNs = std::max(waitedNs, seen->second);
        }
        if (wall.elapsed() - waitedNs / 1'000'000 >= budgetMs) break;
    }
    return out + child.readAllStandardOutput();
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
