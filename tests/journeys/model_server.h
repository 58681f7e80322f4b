#pragma once
// The local model server (ai_server_helper) as a process of its own for a
// journey, on a port it picks; `answer`, when given, answers every chat call,
// streamed `times` over when that is given, or answers chosen by the prompt.
#include "journeys/journey.h"
#include "utils/json.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace journeys {

class ModelServer {
public:
    explicit ModelServer(const QString& answer = QString(), int times = 0) {
        QStringList args;
        if (!answer.isEmpty()) args << QStringLiteral("0") << answer;
        if (!answer.isEmpty() && times > 0) args << QString::number(times);
        start(args);
    }
    // Answers chosen by the prompt: a chat whose last message contains a key
    // of `byPrompt` gets that key's text; `file` is where they are handed over.
    ModelServer(const Json& byPrompt, const QString& file) {
        QFile f(file);
        check(f.open(QIODevice::WriteOnly) && f.write(json::dump(byPrompt)) > 0, QStringLiteral("the answers file"));
        f.close();
        start({QStringLiteral("0"), QStringLiteral("--by-prompt"), file});
    }
    ~ModelServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    ModelServer(const ModelServer&) = delete;
    ModelServer& operator=(const ModelServer&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    QString openAiBase() const { return base() + QStringLiteral("/v1"); }

private:
    void start(const QStringList& args) {
        process_.start(programPath(QStringLiteral("ai_server_helper")), args);
        check(process_.waitForStarted(10000) && process_.waitForReadyRead(10000), QStringLiteral("the model server did not start"));
        port_ = process_.readLine().trimmed().toInt();
        check(port_ > 0, QStringLiteral("the model server printed no port"));
    }

    QProcess process_;
    int port_ = 0;
};

}  // namespace journeys
