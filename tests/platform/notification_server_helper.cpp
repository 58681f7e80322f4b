// The desktop's notification service for a journey or a test: owns its name
// on the given session bus, writes each Notify (with its replaces id,
// summary, body and actions) and each CloseNotification to a file, one JSON
// object a line, and on a line "invoke ID" on its standard input taps that
// notification: ActionInvoked(ID, "default"), then NotificationClosed.
// Usage: notification_server_helper BUS_ADDRESS OUT_FILE
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QSocketNotifier>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>

#include <cstdio>
#include <unistd.h>

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    NotificationServer(QDBusConnection bus, QString out) : bus_(std::move(bus)), out_(std::move(out)) {}

    // "invoke ID": the user clicks that notification's body.
    void command(const QByteArray& line) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 2 || words[0] != "invoke") return;
        const uint id = words[1].toUInt();
        emitSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")});
        emitSignal(QStringLiteral("NotificationClosed"), {id, uint(2)});
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& protocolVersion) {
        vendor = QStringLiteral("journey");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("journey-notifications");
    }
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        const uint id = replaces ? replaces : ++last_;
        Json line = Json::object();
        line["method"] = "Notify";
        line["app"] = app.toStdString();
        line["id"] = id;
        line["replaces"] = replaces;
        line["summary"] = summary.toStdString();
        line["body"] = body.toStdString();
        Json list = Json::array();
        for (const QString& a : actions) list.push_back(a.toStdString());
        line["actions"] = std::move(list);
        log(line);
        return id;
    }
    void CloseNotification(uint id) {
        Json line = Json::object();
        line["method"] = "CloseNotification";
        line["id"] = id;
        log(line);
    }

private:
    void log(const Json& line) {
        QFile f(out_);
        if (f.open(QIODevice::Append)) f.write(json::dump(line) + '\n');
    }
    void emitSignal(const QString& name, const QVariantList& args) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(args);
        bus_.send(signal);
    }

    QDBusConnection bus_;
    QString out_;
    uint last_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: notification_server_helper BUS_ADDRESS OUT_FILE\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), QStringLiteral("journey"));
    NotificationServer server(bus, QString::fromLocal8Bit(argv[2]));
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot serve notifications on %s\n", argv[1]);
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buf, int(n));
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            server.command(pending.left(nl));
            pending.remove(0, nl + 1);
        }
    });
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "notification_server_helper.moc"
