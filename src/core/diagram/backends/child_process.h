#pragma once
// A child process run without a shell and awaited on the event loop, killed
// when its time limit passes (the limit runs on an injectable timer source).
#include "utils/timer_source.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>

struct ChildProcessRun {
    bool started = false;
    // Why it could not be started.
    QString startError;
    bool timedOut = false;
    int exitCode = -1;
    bool crashed = false;
    QByteArray standardOutput;
    QByteArray errorOutput;

    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

QCoro::Task<ChildProcessRun> runChildProcess(QString program, QStringList arguments, std::chrono::milliseconds limit,
                                             std::shared_ptr<TimerSource> timers);
