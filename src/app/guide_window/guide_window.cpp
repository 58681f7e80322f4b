#include "app/guide_window/guide_window.h"

#include "app/item_map_writer.h"
#include "app/notes_app.h"
#include "config/app_config.h"
#include "services/window_channel/local_window_channel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <memory>

namespace guide_window {

QSize sizeFor(const QSize& mainWindow) {
    return {std::clamp(int(mainWindow.width() * 0.75), 1100, 1600), std::clamp(int(mainWindow.height() * 0.8), 700, 1000)};
}

QRect frameFor(std::optional<QPoint> mainCorner, const QSize& mainWindow) {
    const QPoint corner = mainCorner ? *mainCorner + QPoint(60, 40) : QPoint(150, 100);
    return {corner, sizeFor(mainWindow)};
}

Json launchArguments(const QString& locale, const QRect& frame) {
    return Json{{"type", "user_guide"},
                {"locale", json::toStd(locale)},
                {"frame", Json::array({frame.x(), frame.y(), frame.width(), frame.height()})}};
}

namespace {

std::optional<QRect> frameFromArguments() {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) return std::nullopt;
    const std::optional<Json> obj = json::parseObject(args.at(3).toUtf8());
    if (!obj || !obj->contains("frame") || !(*obj)["frame"].is_array() || (*obj)["frame"].size() != 4) return std::nullopt;
    const Json& f = (*obj)["frame"];
    for (const Json& v : f) {
        if (!v.is_number_integer()) return std::nullopt;
    }
    return QRect(f[0].get<int>(), f[1].get<int>(), std::clamp(f[2].get<int>(), 400, 4000), std::clamp(f[3].get<int>(), 300, 3000));
}

}  // namespace

int run(const SubWindowLaunch& launch) {
    try {
        AppConfig::init();
    } catch (const std::exception& e) {
        qWarning("[GuideWindow] AppConfig.init failed: %s", e.what());
    }
    // The main window hands over the channel's ticket; without it the window
    // would outlive the app.
    std::shared_ptr<WindowLink> link;
    if (const std::optional<WindowTicket> ticket = WindowTicket::readFromStdin()) {
        try {
            link = WindowLink::connectToMainWindow(*ticket, int(launch.windowId));
        } catch (const std::exception& e) {
            qWarning().noquote() << "[GuideWindow] main window not reachable:" << e.what();
        }
    }
    if (!link) return 1;
    QObject::connect(link.get(), &WindowLink::disconnected, qApp, [] { QCoreApplication::quit(); });

    // The theme and language of the saved settings.
    NotesApp app;
    app.loadAppSettings();

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const QRect frame = frameFromArguments().value_or(frameFor(std::nullopt, QSize(1400, 900)));
    engine.setInitialProperties({
        {QStringLiteral("app"), QVariant::fromValue(&app)},
        {QStringLiteral("guideLocale"), launch.locale.value_or(QString())},
        {QStringLiteral("x"), frame.x()},
        {QStringLiteral("y"), frame.y()},
        {QStringLiteral("width"), frame.width()},
        {QStringLiteral("height"), frame.height()},
    });
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tessik/app/guide_window/GuideWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [window] {
        static bool once = false;
        if (!once) qDebug().noquote() << "[GuideWindow] first frame" << window->width() << "x" << window->height();
        once = true;
    }, Qt::DirectConnection);
    QObject::connect(window, &QWindow::visibleChanged, qApp, [window] {
        if (!window->isVisible()) QCoreApplication::quit();
    });
    QGuiApplication::setQuitOnLastWindowClosed(true);
    ItemMapWriter::installFromEnvironment(&engine, QStringLiteral("guide"));
    return QGuiApplication::exec();
}

}  // namespace guide_window
