#include "app/sub_window_start.h"

#include "config/app_config.h"

#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

std::optional<SubWindowStart> startSubWindow(const SubWindowLaunch& launch, const char* who) {
    try {
        AppConfig::init();
    } catch (const std::exception& e) {
        qWarning("[%s] AppConfig.init failed: %s", who, e.what());
    }
    std::optional<WindowTicket> ticket = WindowTicket::readFromStdin();
    if (!ticket) return std::nullopt;
    try {
        std::shared_ptr<WindowLink> link = WindowLink::connectToMainWindow(*ticket, int(launch.windowId));
        if (!link) return std::nullopt;
        return SubWindowStart{std::move(*ticket), std::move(link)};
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[%1] main window not reachable:").arg(QLatin1String(who)) << e.what();
    }
    return std::nullopt;
}

QQuickWindow* loadSubWindow(QQmlApplicationEngine& engine, const QString& qml, QVariantMap properties,
                            const QRect& frame) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    properties.insert(QStringLiteral("x"), frame.x());
    properties.insert(QStringLiteral("y"), frame.y());
    properties.insert(QStringLiteral("width"), frame.width());
    properties.insert(QStringLiteral("height"), frame.height());
    engine.setInitialProperties(properties);
    engine.load(QUrl(qml));
    if (engine.rootObjects().isEmpty()) return nullptr;
    return qobject_cast<QQuickWindow*>(engine.rootObjects().first());
}
