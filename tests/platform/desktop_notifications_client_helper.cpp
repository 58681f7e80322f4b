// The application's side of the desktop's notifications, on the session bus
// that dbus-run-session gives it: starts the notification service helper
// there, shows reminders through the notification service at each privacy
// level, replaces one, withdraws one, and has the service tap one, printing
// the payload the tap hands back ("tapped PAYLOAD").
// Usage: dbus-run-session -- desktop_notifications_client_helper SERVER_HELPER LOG
#include "platform/desktop_notifications.h"
#include "services/notifications/notification_service.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>

#include <cstdio>
#include <functional>

namespace {

QList<Json> logged(const QString& log, const char* method) {
    QList<Json> out;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (auto o = json::parseObject(line); o && o->value("method", "") == method) out << *o;
    }
    return out;
}

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

int fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return fail("usage: desktop_notifications_client_helper SERVER_HELPER LOG");
    const QString log = QString::fromLocal8Bit(argv[2]);
    QProcess server;
    server.start(QString::fromLocal8Bit(argv[1]), {qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), log});
    if (!server.waitForReadyRead(10000) || !server.readLine().startsWith("ready")) return fail("no notification service");

    NotificationService& notifications = NotificationService::instance();
    QStringList taps;
    notifications.setHandlers([&](const QString& payload) { taps << payload; }, {});
    coro::waitFor(notifications.init());
    qint64 moment = 0;
    for (const char* level : {"strict", "normal", "full"}) {
        coro::waitFor(notifications.showReminderNotification(QStringLiteral("note-") + QLatin1String(level),
                                                             QStringLiteral("Dentist"), QStringLiteral("note"),
                                                             QLatin1String(level), ++moment));
    }
    if (!waitFor([&] { return logged(log, "Notify").size() == 3; })) return fail("three notifications not logged");
    // The same note again takes the place of its last.
    coro::waitFor(notifications.showReminderNotification(QStringLiteral("note-normal"), QStringLiteral("Dentist again"),
                                                         QStringLiteral("note"), QStringLiteral("normal"), ++moment));
    coro::waitFor(notifications.showScheduledNotification(QStringLiteral("note-7"), QStringLiteral("rem-1"),
                                                          QStringLiteral("Call"), 4242, QStringLiteral("normal"), ++moment,
                                                          QStringLiteral("standalone")));
    if (!waitFor([&] { return logged(log, "Notify").size() == 5; })) return fail("five notifications not logged");
    DesktopNotifications::instance().withdraw(4242);
    if (!waitFor([&] { return logged(log, "CloseNotification").size() == 1; })) return fail("no withdrawal logged");
    // The user clicks the full one, then the standalone one (already withdrawn: nothing).
    const quint32 full = quint32(logged(log, "Notify")[2].value("id", 0));
    server.write(QByteArrayLiteral("invoke ") + QByteArray::number(full) + '\n');
    if (!waitFor([&] { return !taps.isEmpty(); })) return fail("no tap heard");
    for (const QString& t : taps) std::printf("tapped %s\n", qPrintable(t));
    std::fflush(stdout);
    server.closeWriteChannel();
    server.terminate();
    server.waitForFinished(3000);
    return 0;
}
