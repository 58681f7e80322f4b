#include "core/actions/action_registry.h"
#include "core/actions/action_sets.h"
#include "support/ai_test_server.h"
#include "support/helpers.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tool_schemas_test {

TEST(ToolSchemasTest, TheChatRegistryOffersThe31ActionsInSetOrder) {
    ActionRegistry registry;
    registerChatActions(registry);
    QStringList names;
    for (const ActionDefPtr& d : registry.allActions()) names << d->name;
    EXPECT_EQ(names.size(), 31);
    EXPECT_EQ(names.mid(0, 6), (QStringList{"search_notes", "get_note_info", "get_current_note", "list_tags", "get_sync_status", "create_note"}));
    EXPECT_EQ(names.last(), "decoration.generate");
    QStringList mcp;
    for (const ActionDefPtr& d : registry.mcpExposedActions()) mcp << d->name;
    EXPECT_EQ(mcp, (QStringList{"get_note_info", "get_current_note", "get_sync_status", "decoration.list", "decoration.add",
                                "decoration.remove", "decoration.update", "decoration.move", "decoration.suggest"}));
    EXPECT_EQ(&searchActions(), &searchActions()) << "a set is built once";
}

TEST(ToolSchemasTest, AjvAndTheVendorsClientsAcceptEveryTool) {
    ASSERT_TRUE(QFileInfo::exists(testSourcePath("../node_modules/ajv/package.json")))
        << "the npm packages are missing: scripts/install-deps.sh installs them";
    ActionRegistry registry;
    registerChatActions(registry);
    Json tools = Json::array();
    for (const ActionDefPtr& d : registry.aiVisibleActions()) tools.push_back(d->toJsonSchema());
    QTemporaryDir dir;
    const QString file = dir.filePath("tools.json");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json::dump(tools));
    }
    AiTestServer server;
    ASSERT_TRUE(server.listen());
    QProcess node;
    node.start("node", {testSourcePath("core/actions/tool_schemas_check.mjs"), file, server.base()});
    QElapsedTimer t;
    t.start();
    while (node.state() != QProcess::NotRunning && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        node.waitForFinished(5);
    }
    ASSERT_EQ(node.state(), QProcess::NotRunning);
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const Json out = json::parse(node.readAllStandardOutput()).value_or(Json());
    EXPECT_EQ(out["schemaErrors"], Json::array()) << jsonText(out);
    EXPECT_EQ(out["sent"], 2);
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_EQ(server.requests[0].json()["tools"], tools) << "the OpenAI client sends the definitions unchanged";
    const Json anthropicTools = server.requests[1].json()["tools"];
    ASSERT_EQ(anthropicTools.size(), tools.size());
    EXPECT_EQ(anthropicTools[30]["input_schema"], tools[30]["function"]["parameters"]);
}

}  // namespace tool_schemas_test
