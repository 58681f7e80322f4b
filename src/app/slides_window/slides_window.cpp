#include "app/slides_window/slides_window.h"

#include "app/item_map_writer.h"
#include "app/notes_app.h"
#include "app/sub_window_start.h"
#include "core/window_manager/main_window_ipc.h"
#include "core/window_manager/window_message_bus.h"
#include "platform/window_native.h"
#include "services/note_service/note_service.h"
#include "services/window_channel/local_window_channel.h"
#include "ui/slides/slides_window_state.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

namespace slides_window {

int run(const SubWindowLaunch& launch) {
    // Declared first, so it ends last: the link to the main window and the
    // timers the state's tear-down hands to deleteLater go while the
    // application is still there; the event loop has ended by then and would
    // never free them.
    struct DeferredDeletes {
        ~DeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } deferredDeletes;
    std::optional<SubWindowStart> start = startSubWindow(launch, "SlidesWindow");
    if (!start) return 1;
    const std::shared_ptr<WindowLink> link = start->link;
    const WindowTicket* ticket = &start->ticket;

    // The brand's seed, light or dark as the system is.
    NotesApp::Options appOptions;
    appOptions.brandLook = true;
    NotesApp app(appOptions);
    auto ipc = std::make_shared<MainWindowIPC>(link);
    QtWindowNative native;

    SlidesWindowState::Deps deps;
    deps.windowId = int(launch.windowId);
    deps.noteId = launch.noteId;
    deps.borderless = launch.borderless;
    deps.link = link;
    deps.native = &native;
    deps.bus = &WindowMessageBus::instance();
    deps.ping = [ipc](qint64 limitMs) -> QCoro::Task<bool> { co_return co_await ipc->ping(limitMs); };
    deps.closeWindow = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
    QPointer<QQuickWindow> shown;
    deps.hideWindow = [&shown] {
        if (shown) shown->hide();
    };
    deps.loadSettings = [&app]() -> QCoro::Task<void> { co_await app.loadAppSettings(); };
    deps.systemDark = [&app] { return app.isDark(); };
    SlidesWindowState state(std::move(deps));
    // The deck and its pictures are read through the main window, and the
    // main window's flush before it quits is answered (nothing is written here).
    NoteService::instance().setMainWindowChannel(link);
    NoteService::instance().answerFlushRequests(*link);

    QQmlApplicationEngine engine;
    const QRect frame = ticket->placement ? ticket->placement->frame : QRect(80, 80, 1280, 800);
    auto* window = loadSubWindow(engine, QStringLiteral("qrc:/qt/qml/Tessik/ui/slides/SlidesWindow.qml"),
                                 {{QStringLiteral("app"), QVariant::fromValue(&app)},
                                  {QStringLiteral("state"), QVariant::fromValue(&state)}},
                                 frame);
    if (!window) return 1;
    shown = window;
    if (ticket->placement && !ticket->placement->title.isEmpty()) window->setTitle(ticket->placement->title);
    native.setWindow(window);
    QObject::connect(window, &QQuickWindow::frameSwapped, &state, [&state] {
        static bool once = false;
        if (once) return;
        once = true;
        qInfo().noquote() << "[SlidesWindow] first frame";
        state.firstFrameShown();
    }, Qt::QueuedConnection);
    ItemMapWriter::installFromEnvironment(&engine, QStringLiteral("slides%1").arg(launch.windowId));
    state.start();
    const int code = QGuiApplication::exec();
    NoteService::instance().setMainWindowChannel(nullptr);
    link->close();
    return code;
}

}  // namespace slides_window
