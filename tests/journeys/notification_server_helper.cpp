// The desktop's notification service for a journey: owns its name on the
// journey's own session bus and writes each notification it is handed to a
// file, one JSON object a line, as the user would see it.
// Usage: notification_server_helper BUS_ADDRESS OUT_FILE
#include "utils/json.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtDBus/QDBusConnection>

#include <cstdio>

class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit NotificationServer(QString out) : out_(std::move(out)) {}

public Q_SLOTS:
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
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
        line["app"] = app.toStdString();
        line["id"] = id;
        line["replaces"] = replaces;
        line["summary"] = summary.toStdString();
        line["body"] = body.toStdString();
        QFile f(out_);
        if (f.open(QIODevice::Append)) f.write(json::dump(line) + '\n');
        return id;
    }
    void CloseNotification(uint id) {}

private:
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
    NotificationServer server(QString::fromLocal8Bit(argv[2]));
    if (!bus.isConnected() ||
        !bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "cannot serve notifications on %s\n", argv[1]);
        return 1;
    }
    std::fprintf(stdout, "ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "notification_server_helper.moc"
