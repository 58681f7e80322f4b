#include "app/guide_window/guide_window.h"

#include "app/item_map_writer.h"
#include "app/notes_app.h"
#include "app/sub_window_start.h"
#include "core/window_manager/main_window_ipc.h"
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

Json launchArguments(const QString& locale) {
    return Json{{"type", "user_guide"}, {"locale", json::toStd(locale)}};
}

MainWindowLiveness::Options livenessOptions() {
    MainWindowLiveness::Options o;
    o.intervalMs = 2000;
    o.limitMs = 2000;
    o.missesToClose = 3;
    return o;
}

bool stopsLiveness(Qt::ApplicationState state) {
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

int run(const SubWindowLaunch& launch) {
    // The main window hands over the channel's ticket; without it the window
    // would outlive the app.
    std::optional<SubWindowStart> start = startSubWindow(launch, "GuideWindow");
    if (!start) return 1;
    const std::shared_ptr<WindowLink> link = start->link;
    const WindowTicket* ticket = &start->ticket;
    // The guide writes nothing: the main window's flush before it quits has
    // nothing to wait for here.
    link->setMethodHandler(window_methods::kFlushPrimaryJson, [](Json) -> QCoro::Task<Json> { co_return Json(); });
    // Gone once the main window missed three answers in a row (2 s apart, each
    // given 2 s); a hidden or suspended application stops asking for good.
    auto ipc = std::make_shared<MainWindowIPC>(link);
    MainWindowLiveness liveness(
        [ipc](qint64 limitMs) -> QCoro::Task<bool> { co_return co_await ipc->ping(limitMs); },
        livenessOptions(), [] { QCoreApplication::quit(); });
    liveness.start();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [&liveness](Qt::ApplicationState state) {
        if (stopsLiveness(state)) liveness.stop();
    });

    // The theme and language of the saved settings.
    NotesApp app;
    app.loadAppSettings();

    QQmlApplicationEngine engine;
    // Held to a size the guide can lay out in, whatever the main window gave.
    QRect frame = ticket->placement ? ticket->placement->frame : frameFor(std::nullopt, QSize(1400, 900));
    frame.setSize(frame.size().boundedTo(QSize(4000, 3000)).expandedTo(QSize(400, 300)));
    auto* window = loadSubWindow(engine, QStringLiteral("qrc:/qt/qml/Tessik/app/guide_window/GuideWindow.qml"),
                                 {{QStringLiteral("app"), QVariant::fromValue(&app)},
                                  {QStringLiteral("guideLocale"), launch.locale.value_or(QString())}},
                                 frame);
    if (!window) return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [window] {
        static bool once = false;
        if (!once) qInfo().noquote() << "[GuideWindow] first frame" << window->width() << "x" << window->height();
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
