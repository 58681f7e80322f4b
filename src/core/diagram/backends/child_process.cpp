#include "core/diagram/backends/child_process.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QProcess>
#include <QtCore/QPromise>

#include <memory>

QCoro::Task<ChildProcessRun> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                             std::shared_ptr<TimerSource> timers) {
    ChildProcessRun run;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    auto ended = std::make_shared<QPromise<void>>();
    ended->start();
    const auto finish = [ended] {
        if (!ended->future().isFinished()) ended->finish();
    };
    QObject::connect(process.get(), &QProcess::finished, process.get(), finish);
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(), [finish](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finish();
    });
    process->start(QIODevice::ReadOnly);
    QProcess* raw = process.get();
    bool timedOut = false;
    std::unique_ptr<TimerSource::Handle> limitTimer = timers->startSingleShot(limit, [raw, &timedOut] {
        timedOut = true;
        raw->kill();
    });
    QFuture<void> done = ended->future();
    co_await done;
    limitTimer.reset();
    if (process->error() == QProcess::FailedToStart) {
        run.startError = process->errorString();
        co_return run;
    }
    run.started = true;
    run.timedOut = timedOut;
    run.crashed = process->exitStatus() == QProcess::CrashExit;
    run.exitCode = process->exitCode();
    run.standardOutput = process->readAllStandardOutput();
    run.errorOutput = process->readAllStandardError();
    co_return run;
}
