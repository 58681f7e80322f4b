// The freedesktop backend on a real session bus (dbus-run-session), against
// the notification service helper: a notification is sent only when the
// service's log holds it, with the texts of each privacy level, a "default"
// action, the replaced one's id, the withdrawal, and the payload of a tap.
#include "support/helpers.h"
#include "support/json_text.h"
#include "utils/json.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace desktop_notifications_dbus_test {

QList<Json> calls(const QString& log, const char* method) {
    QList<Json> out;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (auto o = json::parseObject(line); o && o->value("method", "") == method) out << *o;
    }
    return out;
}

TEST(FreedesktopNotifications, WhatTheServiceLogsIsWhatWasSentAndATapHandsBackThePayload) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("notifications.jsonl"));
    QProcess client;
    client.start(QStringLiteral("dbus-run-session"),
                 {QStringLiteral("--"), helperPath(QStringLiteral("desktop_notifications_client_helper")),
                  helperPath(QStringLiteral("notification_server_helper")), log});
    ASSERT_TRUE(client.waitForFinished(60000));
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();

    const QList<Json> sent = calls(log, "Notify");
    ASSERT_EQ(sent.size(), 5);
    auto text = [](const Json& n) { return n.value("summary", "") + "|" + n.value("body", ""); };
    EXPECT_EQ(text(sent[0]), "Tessik Notes|You have a pending reminder");
    EXPECT_EQ(text(sent[1]), "Note Reminder|Dentist");
    EXPECT_EQ(sent[2].value("summary", ""), "Dentist");
    EXPECT_EQ(sent[2].value("body", "").size(), 5u) << "the time, HH:mm";
    for (const Json& n : sent) {
        EXPECT_EQ(n.value("app", ""), "Tessik Notes");
        EXPECT_EQ(n["actions"][0], "default");
    }
    auto find = [&](const std::string& shown) {
        for (const Json& n : sent) {
            if (text(n) == shown) return n;
        }
        return Json();
    };
    // The same note again replaced its notification (shown at once after it,
    // it waited for the service to name the first); the standalone one is new.
    const Json again = find("Note Reminder|Dentist again");
    const Json call = find("Note Reminder|Call");
    EXPECT_EQ(again.value("replaces", 0), sent[1].value("id", 0));
    EXPECT_EQ(call.value("replaces", 0), 0);
    // Withdrawn under the service's own id.
    const QList<Json> closed = calls(log, "CloseNotification");
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0].value("id", 0), call.value("id", -1));
    EXPECT_EQ(QString::fromUtf8(client.readAllStandardOutput()).trimmed(), QStringLiteral("tapped note-full"));
}

}  // namespace desktop_notifications_dbus_test
