// The Agent API's entry in an outside AI client's configuration: the entry's
// form, a file merged member by member in its order, a file that is not an
// object left as it was, and the file its owner's alone however the umask.
#include "core/agent_api/mcp_client_config.h"

#include "support/file_modes.h"
#include "support/json_text.h"
#include "utils/errors.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace mcp_client_config_test {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(McpClientConfig, TheEntryNamesTheBridgeAndTheLocalEndpointWithoutTheToken) {
    QTemporaryDir dir;
    const Json plain = mcp_client_config::entryFor(9722, dir.path() + QStringLiteral("/bin"));
    EXPECT_EQ(jsonText(plain), R"({"command":"tessik-mcp","args":[],"env":{"TESSIK_USE_KEYCHAIN":"1",)"
                               R"("TESSIK_HTTP_URL":"http://127.0.0.1:9722/api/v1/mcp"}})");
    // A bridge beside the program is named by that path, ".." and all.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Resources")));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/bin")));
    writeAll(dir.path() + QStringLiteral("/Resources/tessik-mcp"), "#!/bin/sh\n");
    const Json beside = mcp_client_config::entryFor(9721, dir.path() + QStringLiteral("/bin"));
    EXPECT_EQ(beside["command"], (dir.path() + QStringLiteral("/bin/../Resources/tessik-mcp")).toStdString());

    struct Case {
        const char* home;
        const char* profile;
        const char* claude;
        const char* cursor;
    };
    const Case cases[] = {{"/home/ann", nullptr, "/home/ann/.claude.json", "/home/ann/.cursor/mcp.json"},
                          {nullptr, "C:/Users/ann", "C:/Users/ann/.claude.json", "C:/Users/ann/.cursor/mcp.json"},
                          {nullptr, nullptr, "/.claude.json", "/.cursor/mcp.json"}};
    const QByteArray home = qgetenv("HOME");
    for (const Case& c : cases) {
        c.home ? qputenv("HOME", c.home) : qunsetenv("HOME");
        c.profile ? qputenv("USERPROFILE", c.profile) : qunsetenv("USERPROFILE");
        EXPECT_EQ(mcp_client_config::claudeCodeConfigPath(), QString::fromLatin1(c.claude));
        EXPECT_EQ(mcp_client_config::cursorConfigPath(), QString::fromLatin1(c.cursor));
    }
    qputenv("HOME", home);
    qunsetenv("USERPROFILE");
}

TEST(McpClientConfig, TheFileIsMergedInItsOrderAndIsTheOwnersAloneWhateverTheUmask) {
    file_modes::Umask open(0);
    QTemporaryDir dir;
    const Json entry = Json{{"command", "tessik-mcp"}};
    struct Case {
        const char* what;
        std::optional<QByteArray> before;
        const char* after;
    };
    const Case cases[] = {
        {"no file", std::nullopt, R"({"mcpServers":{"tessik":{"command":"tessik-mcp"}}})"},
        {"white space only", QByteArray(" \n\t "), R"({"mcpServers":{"tessik":{"command":"tessik-mcp"}}})"},
        {"other servers kept, ours replaced in place",
         QByteArray(R"({"theme":"dark","mcpServers":{"a":{"x":1},"tessik":{"old":true},"b":{}},"z":[1]})"),
         R"({"theme":"dark","mcpServers":{"a":{"x":1},"tessik":{"command":"tessik-mcp"},"b":{}},"z":[1]})"},
        {"no servers yet", QByteArray(R"({"theme":"dark"})"),
         R"({"theme":"dark","mcpServers":{"tessik":{"command":"tessik-mcp"}}})"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.path() + QStringLiteral("/client%1/config.json").arg(++n);
        if (c.before) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            writeAll(path, *c.before);
        }
        mcp_client_config::writeEntry(path, entry);
        EXPECT_EQ(jsonText(parseJson(readAll(path).toStdString())), c.after);
        EXPECT_EQ(file_modes::of(path), 0600u) << "created private, not made private afterwards";
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    }

    // Not an object, or servers that are not one: refused, the file as it was.
    for (const QByteArray& bad : {QByteArray("[1,2]"), QByteArray(R"({"mcpServers":[]})"), QByteArray("{broken")}) {
        SCOPED_TRACE(bad.toStdString());
        const QString path = dir.path() + QStringLiteral("/bad.json");
        writeAll(path, bad);
        EXPECT_THROW(mcp_client_config::writeEntry(path, entry), AppError);
        EXPECT_EQ(readAll(path), bad);
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
    }
}

}  // namespace mcp_client_config_test
