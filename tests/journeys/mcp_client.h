#pragma once
// An outside AI client's side of the Agent API in a journey: the settings
// that give the server its port, the user turning the API on with consent
// and copying the token, and one MCP tool call made with the official SDK
// (mcp_tool_call.mjs).
#include "journeys/journey.h"
#include "support/helpers.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QThread>

namespace journeys::mcp {

struct ToolReply {
    bool isError = false;
    Json result;
    QString failure;
};

inline ToolReply callTool(quint16 port, const QString& token, const char* name, const Json& arguments) {
    QProcess p;
    p.start(QStringLiteral("node"), {testSourcePath(QStringLiteral("journeys/mcp_tool_call.mjs")),
                                     QStringLiteral("http://127.0.0.1:%1/api/v1/mcp").arg(port), token, QString::fromLatin1(name),
                                     QString::fromUtf8(json::dump(arguments))});
    ToolReply r;
    if (!p.waitForStarted(10'000)) {
        r.failure = QStringLiteral("the client did not start: ") + p.errorString();
        return r;
    }
    // The client and the application it waits on, both starved on a loaded
    // machine, took longer than a minute by the clock: the wait is one that
    // the load moves out, the client's time for a processor left out too.
    const qint64 pid = p.processId();
    detail_journey::watch(pid);
    Deadline answered(60'000);
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(100) && !answered.passed()) {
    }
    detail_journey::unwatch(pid);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        r.failure = QStringLiteral("no answer to %1 in time; the client wrote: ").arg(QLatin1String(name)) +
                    QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    const Json out = json::parseObject(p.readAllStandardOutput().trimmed()).value_or(Json::object());
    r.isError = out.value("isError", false);
    r.result = out.value("result", Json::object());
    r.failure = QString::fromStdString(out.value("failure", std::string()));
    if (out.empty()) {
        r.failure = QStringLiteral("the client answered nothing (%1); it wrote: ").arg(detail_journey::howItEnded(p)) +
                    QString::fromUtf8(p.readAllStandardError());
    }
    return r;
}

inline int statusOf(quint16 port) {
    QProcess p;
    p.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                     QStringLiteral("%{http_code}"), QStringLiteral("http://127.0.0.1:%1/api/v1/status").arg(port)});
    p.waitForFinished(10'000);
    return p.readAllStandardOutput().toInt();
}

inline QString describe(const ToolReply& r) {
    return r.failure.isEmpty() ? QString::fromUtf8(json::dump(r.result)) : r.failure;
}

inline void writeSettings(Journey& j, const QString& locale, quint16 port) {
    QDir().mkpath(j.folders().support);
    QFile f(j.folders().support + QStringLiteral("/app_settings.json"));
    check(f.open(QIODevice::WriteOnly), QStringLiteral("the settings file"));
    f.write(json::dump(Json{{"app", Json{{"locale", locale.toStdString()}, {"ai", Json{{"agentApiPort", port}}}}}}));
}

// A new vault; the Agent API turned on with consent; its token copied from
// the settings, as a user hands it to a client.
inline QString createVaultAndCopyToken(Journey& j, AppRun& app, quint16 port, const QString& vault, const QString& password) {
    createVault(app, vault, password);
    app.click(QStringLiteral("editorEmptyState"));
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
    app.click(QStringLiteral("settingsAiEnabled"));
    app.click(scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAgentApiSwitch")));
    app.waitFor(QStringLiteral("aiDataFlowConsentDialog"));
    app.click(QStringLiteral("consentAcknowledgeRow"));
    app.click(app.waitFor(QStringLiteral("consentConfirmButton"), [](const Item& i) { return i.enabled; }));
    app.waitGone(QStringLiteral("aiDataFlowConsentDialog"));
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
    Deadline t(15'000);
    while (statusOf(port) != 200 && !t.passed()) QThread::msleep(100);
    check(statusOf(port) == 200, QStringLiteral("the server did not start"));
    app.click(QStringLiteral("editorEmptyState"));
    app.key(QStringLiteral("ctrl+comma"));
    app.click(QStringLiteral("settingsNav_aiSettings"));
    // The pane can still grow under the button after it is read at rest (the
    // server's rows filling in): a click that copied nothing is made again
    // on the button read anew.
    QString token;
    for (int attempt = 0; attempt < 3 && token.size() != 64; ++attempt) {
        app.click(scrollSettingsTo(app, j.desktop(), QStringLiteral("settingsAgentApi_copy")));
        Deadline copied(attempt < 2 ? 4'000 : 10'000);
        while (!copied.passed() && token.size() != 64) {
            token = QString::fromUtf8(j.desktop().run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                                QStringLiteral("clipboard")}).out).trimmed();
            QThread::msleep(100);
        }
    }
    check(token.size() == 64, QStringLiteral("the clipboard holds ") + token);
    app.click(QStringLiteral("settingsClose"));
    app.waitGone(QStringLiteral("settingsDialog"));
    return token;
}

// The editor's block that shows the text, when one does.
inline std::optional<Item> blockWith(const ItemMap& m, const QString& text) {
    for (const Item& b : m.shownWithPrefix(QStringLiteral("editorBlock")))
        if (b.text.contains(text)) return b;
    return std::nullopt;
}

inline Item noteRow(AppRun& app, const char* title) {
    return app.waitFor(QStringLiteral("tileTitle"), [title](const Item& i) { return i.text == QLatin1String(title); });
}

}  // namespace journeys::mcp
