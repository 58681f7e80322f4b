#include "support/node_oracle.h"

#include <gtest/gtest.h>

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

Json askNode(const QStringList& nodeArguments, const Json& request) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        ADD_FAILURE() << "node is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(node, nodeArguments);
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "node did not start";
        return {};
    }
    p.write(json::dump(request));
    p.closeWriteChannel();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::optional<Json> answer = json::parse(p.readAllStandardOutput());
    EXPECT_TRUE(answer.has_value()) << "node's answer is no JSON";
    return answer.value_or(Json());
}
