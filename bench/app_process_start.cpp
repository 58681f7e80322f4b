// The whole start of the program, process creation and linking included:
// `tessik-notes` started with no vault (a new user's first start) to the
// first frame of its window, against a minimal Qt Quick window process to
// its first frame, started turn about in the same run. Both draw offscreen
// with the software scene graph and say their first frame through the file
// TESSIK_FRAME_COUNT_FILE names, which this polls. "ratio" is ours over the
// floor's.
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <chrono>

namespace {

// Milliseconds from starting `program` to its first frame; -1 when none
// came within 20 s. Every start gets folders of its own, as a new user.
double startToFirstFrameMs(const QString& program) {
    QTemporaryDir dir;
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString frames = dir.filePath(QStringLiteral("frames"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("TESSIK_SUPPORT_DIR"), dir.filePath(QStringLiteral("support")));
    env.insert(QStringLiteral("TESSIK_FRAME_COUNT_FILE"), frames);
    // No session bus: the keychain falls back at once instead of waiting.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = std::chrono::steady_clock::now();
    process.start();
    double ms = -1;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        QFile f(frames);
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toLongLong() >= 1) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            break;
        }
        QThread::usleep(250);
    }
    process.kill();
    process.waitForFinished(5000);
    return ms;
}

void BM_ProcessStartToFirstFrameWithNoVault(benchmark::State& state) {
    // Another build of the app can be timed in its place (before and after a change).
    const QString ours = qEnvironmentVariable("TESSIK_BENCH_APP_BINARY", QStringLiteral(TESSIK_APP_BINARY));
    const QString floorProgram = QStringLiteral(TESSIK_FLOOR_BINARY);
    // One untimed start of each: the files they map come into the page cache.
    startToFirstFrameMs(floorProgram);
    startToFirstFrameMs(ours);
    double oursMs = 0, floorMs = 0;
    for (auto _ : state) {
        const double f = startToFirstFrameMs(floorProgram);
        const double o = startToFirstFrameMs(ours);
        if (f < 0 || o < 0) {
            state.SkipWithError("no first frame within 20 s");
            return;
        }
        floorMs += f;
        oursMs += o;
        state.SetIterationTime(o / 1000.0);
    }
    setFloorCounters(state, oursMs, floorMs);
}
BENCHMARK(BM_ProcessStartToFirstFrameWithNoVault)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
