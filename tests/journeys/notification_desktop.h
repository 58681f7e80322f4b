#pragma once
// The desktop's notification service on a journey's own bus: what the
// application hands it, as the user would see it, and the user's tap.
#include "journeys/journey.h"
#include "utils/json.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace journeys {

class NotificationDesktop {
public:
    explicit NotificationDesktop(const UserFolders& folders)
        : bus_(folders), log_(folders.runtime + QStringLiteral("/notifications.jsonl")) {
        server_.start(programPath(QStringLiteral("notification_server_helper")), {bus_.address(), log_});
        check(server_.waitForReadyRead(10000) && server_.readLine().startsWith("ready"),
              QStringLiteral("the notification service did not start: ") + QString::fromUtf8(server_.readAllStandardError()));
    }
    ~NotificationDesktop() {
        server_.closeWriteChannel();
        server_.terminate();
        if (!server_.waitForFinished(3000)) server_.kill(), server_.waitForFinished(3000);
    }
    QMap<QString, QString> appEnvironment() const { return {{QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address()}}; }
    // Every Notify so far, or every call of `method`.
    QList<Json> received(const char* method = "Notify") const {
        QList<Json> out;
        QFile f(log_);
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (auto o = json::parseObject(line); o && o->value("method", "") == method) out << *o;
        }
        return out;
    }
    // The user clicks the notification the service gave this id.
    void tap(quint32 id) {
        server_.write(QByteArrayLiteral("invoke ") + QByteArray::number(id) + '\n');
        server_.waitForBytesWritten(3000);
    }

private:
    SessionBus bus_;
    QString log_;
    QProcess server_;
};

// The open note is reminded (and due) at the first whole minute at least
// kLeadSecs ahead, through the Properties row's reminder dialog; returns that
// time. It is reckoned once the dialog is open, so that only a few inputs lie
// between it and the save: the lead keeps the time ahead of the save on a
// loaded machine (a time already passed arms nothing).
inline constexpr qint64 kLeadSecs = 25;

inline QDateTime dueAtTheNextMinute(AppRun& app) {
    app.click(QStringLiteral("propertiesDueRow"));
    app.waitFor(QStringLiteral("noteReminderDialog"));
    if (!app.map().shown(QStringLiteral("reminderDateField"))) {
        app.click(QStringLiteral("reminderMoreToggle"));
        app.waitFor(QStringLiteral("reminderDateField"));
    }
    QDateTime due = QDateTime::currentDateTime().addSecs(kLeadSecs);
    due.setTime(QTime(due.time().hour(), due.time().minute()));
    due = due.addSecs(60);
    app.click(QStringLiteral("reminderDateField"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(due.date().toString(QStringLiteral("yyyy-MM-dd")));
    app.key(QStringLiteral("Return"));
    app.click(QStringLiteral("reminderTimeField"));
    app.key(QStringLiteral("ctrl+a"));
    app.type(due.toString(QStringLiteral("HH:mm")));
    app.key(QStringLiteral("Return"));
    const QString time = due.toString(QStringLiteral("HH:mm"));
    app.waitFor(QStringLiteral("reminderTimeField"), [&](const Item& i) { return i.text == time; });
    app.click(QStringLiteral("noteReminderConfirm"));
    app.waitGone(QStringLiteral("noteReminderDialog"));
    return due;
}

}  // namespace journeys
