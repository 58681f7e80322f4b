#include "core/agent_api/mcp_client_config.h"

#include "foundation/io/private_files.h"
#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tessik::detail_mcp_client_config {
IoError fileError(const QString& what, const QString& path, int err) {
    const QString reason = systemErrorText(err);
    return IoError(QStringLiteral("%1 %2: %3").arg(what, path, reason), QStringLiteral("%1 %2：%3").arg(what, path, reason),
                   QStringLiteral("write_failed"));
}
}  // namespace tessik::detail_mcp_client_config

QString mcp_client_config::homeFolder() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty()) return home;
    return qEnvironmentVariable("USERPROFILE");
}

QString mcp_client_config::claudeCodeConfigPath() { return homeFolder() + QStringLiteral("/.claude.json"); }

QString mcp_client_config::cursorConfigPath() { return homeFolder() + QStringLiteral("/.cursor/mcp.json"); }

Json mcp_client_config::entryFor(qint64 port, const QString& executableFolder) {
    const QString beside = executableFolder + QStringLiteral("/../Resources/tessik-mcp");
    const QString command = QFileInfo::exists(beside) ? beside : QStringLiteral("tessik-mcp");
    Json env = Json::object();
    env["TESSIK_USE_KEYCHAIN"] = "1";
    env["TESSIK_HTTP_URL"] = QStringLiteral("http://127.0.0.1:%1/api/v1/mcp").arg(port).toStdString();
    Json entry = Json::object();
    entry["command"] = command.toStdString();
    entry["args"] = Json::array();
    entry["env"] = std::move(env);
    return entry;
}

void mcp_client_config::writeEntry(const QString& configPath, const Json& entry) {
    namespace d = tessik::detail_mcp_client_config;
    const QString folder = QFileInfo(configPath).absolutePath();
    if (!private_files::makeFolders(folder)) {
        throw d::fileError(QStringLiteral("Cannot create the folder"), folder, errno);
    }
    Json config = Json::object();
    QFile existing(configPath);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) throw d::fileError(QStringLiteral("Cannot read"), configPath, errno);
        const QByteArray text = existing.readAll();
        existing.close();
        if (!text.trimmed().isEmpty()) {
            std::optional<Json> parsed = json::parseObject(text);
            if (!parsed) {
                throw TypeError(QStringLiteral("%1 is not a JSON object").arg(configPath),
                                QStringLiteral("%1 不是 JSON 对象").arg(configPath));
            }
            config = std::move(*parsed);
        }
    }
    Json servers = Json::object();
    if (auto it = config.find("mcpServers"); it != config.end()) {
        if (!it->is_object()) {
            throw TypeError(QStringLiteral("\"mcpServers\" in %1 is not an object").arg(configPath),
                            QStringLiteral("%1 中的“mcpServers”不是对象").arg(configPath));
        }
        servers = *it;
    }
    servers["tessik"] = entry;
    config["mcpServers"] = std::move(servers);

    const QString tmp = configPath + QStringLiteral(".tmp");
    QFile::remove(tmp);
    QFile out(tmp);
    // Created 0600 before a byte is written: the file names the bridge only,
    // but a client's configuration may hold its own secrets.
    if (!private_files::openForWriting(out, QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw d::fileError(QStringLiteral("Cannot write"), tmp, errno);
    }
    const QByteArray bytes = json::dumpPretty(config, 2);
    const bool written = out.write(bytes) == bytes.size() && out.flush() && ::fsync(out.handle()) == 0;
    const int writeErr = errno;
    out.close();
    if (!written) {
        QFile::remove(tmp);
        throw d::fileError(QStringLiteral("Cannot write"), tmp, writeErr);
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(configPath).constData()) != 0) {
        const int err = errno;
        QFile::remove(tmp);
        throw d::fileError(QStringLiteral("Cannot replace"), configPath, err);
    }
}
