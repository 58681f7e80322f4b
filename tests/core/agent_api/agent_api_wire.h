#pragma once
// Talking to a server that runs on this thread's event loop: curl in a child
// process and a raw socket, both while the loop keeps serving.
#include "support/event_wait.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtNetwork/QTcpSocket>

#include <functional>

namespace agent_api_wire {

struct Reply {
    int status = 0;
    QMap<QString, QString> headers;  // names lower-cased; a repeated name keeps the last
    QByteArray body;
    Json json() const { return parseJson(body.toStdString()); }
};

// Splits "HTTP/1.1 200 OK\r\nName: v\r\n\r\nbody" (curl -i, or what a raw
// socket read), skipping interim 100 answers.
inline Reply parseReply(QByteArray raw) {
    Reply r;
    for (;;) {
        const qsizetype end = raw.indexOf("\r\n\r\n");
        if (end < 0) return r;
        const QList<QByteArray> lines = raw.left(end).split('\n');
        r.status = lines.first().split(' ').value(1).toInt();
        raw = raw.mid(end + 4);
        if (r.status == 100) continue;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype c = line.indexOf(':');
            if (c > 0) r.headers[QString::fromLatin1(line.left(c).toLower())] = QString::fromLatin1(line.mid(c + 1).trimmed());
        }
        r.body = raw;
        return r;
    }
}

inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        processEventsOrSleep();
    }
    return true;
}

// Runs a program to its end while the event loop serves it; its output.
inline QByteArray runServed(const QString& program, const QStringList& args, int* exitCode = nullptr,
                            QByteArray* errors = nullptr) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted());
    // waitForFinished answers false for a process already reaped by the
    // event loop, so the state says when to stop.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(5)) QCoreApplication::processEvents();
    if (exitCode) *exitCode = p.exitCode();
    if (errors) *errors = p.readAllStandardError();
    return p.readAllStandardOutput();
}

// curl -s -i, given up once 30 s pass without a byte going either way: a
// limit on the whole exchange ran out on a 10 MiB upload that an
// instrumented server on a loaded machine was still taking in.
inline QByteArray curl(const QStringList& args) {
    return runServed(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i"), QStringLiteral("--speed-limit"),
                                                         QStringLiteral("1"), QStringLiteral("--speed-time"), QStringLiteral("30")} +
                                                 args);
}

// Sends bytes on a raw connection and reads until the server closes it.
inline QByteArray raw(quint16 port, const QByteArray& bytes, const std::function<void(QTcpSocket&)>& meanwhile = {}) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
    s.write(bytes);
    if (meanwhile) meanwhile(s);
    QByteArray got;
    waitUntil([&] {
        got += s.readAll();
        return s.state() == QAbstractSocket::UnconnectedState;
    });
    got += s.readAll();
    return got;
}

}  // namespace agent_api_wire
