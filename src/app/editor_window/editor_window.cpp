#include "app/editor_window/editor_window.h"

#include "app/item_map_writer.h"
#include "app/notes_app.h"
#include "app/sub_window_start.h"
#include "core/window_manager/main_window_ipc.h"
#include "core/window_manager/window_message_bus.h"
#include "core/window_manager/window_registry.h"
#include "platform/window_native.h"
#include "services/note_service/note_service.h"
#include "services/window_channel/local_window_channel.h"
#include "ui/editor_window/editor_window_state.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace editor_window {

namespace {

// Beside the main window when it gave no frame.
constexpr QRect kDefaultFrame{100, 100, 1200, 800};

}  // namespace

int run(const SubWindowLaunch& launch) {
    // Without the main window's ticket there is no vault to edit in.
    std::optional<SubWindowStart> start = startSubWindow(launch, "EditorWindow");
    if (!start) return 1;
    const std::shared_ptr<WindowLink> link = start->link;
    const WindowTicket* ticket = &start->ticket;

    NotesApp::Options appOptions;
    appOptions.brandLook = true;
    NotesApp app(appOptions);
    // Declared before the window's state, so it ends after it: the timers the
    // state's tear-down hands to deleteLater go while the application is still
    // there; the event loop has ended by then and would never free them.
    struct DeferredDeletes {
        ~DeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    } deferredDeletes;

    auto ipc = std::make_shared<MainWindowIPC>(link);
    MainWindowIPC::setInstance(ipc);
    QtWindowNative native;

    EditorWindowState::Deps deps;
    deps.windowId = int(launch.windowId);
    deps.noteId = launch.noteId;
    deps.notePath = launch.notePath;
    deps.link = link;
    deps.ipc = ipc;
    deps.registry = &WindowRegistry::instance();
    deps.bus = &WindowMessageBus::instance();
    deps.native = &native;
    deps.notes = &NoteService::instance();
    deps.loadSettings = [&app]() -> QCoro::Task<AppSettings> {
        co_await app.loadAppSettings();
        co_return app.settings();
    };
    deps.systemDark = [&app] { return app.isDark(); };
    QPointer<QQuickWindow> window;
    deps.hideWindow = [&window] {
        if (window) window->hide();
    };
    // exit, not quit: quit asks the window to close again, which the window
    // refuses (its close runs the writes first).
    deps.closeWindow = [] { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); }); };
    EditorWindowState state(std::move(deps));
    // The note store reads and writes through the main window; what it
    // wrote is announced to the other windows.
    NoteService::instance().setMainWindowChannel(
        EditorWindowState::storeChannel(link, [&state, noteId = launch.noteId](const QString& written) {
            if (written == noteId && state.note()) state.onNoteWritten();
        }));

    QQmlApplicationEngine engine;
    const QRect frame = ticket->placement ? ticket->placement->frame : kDefaultFrame;
    window = loadSubWindow(engine, QStringLiteral("qrc:/qt/qml/Tessik/ui/editor_window/EditorWindow.qml"),
                           {{QStringLiteral("app"), QVariant::fromValue(&app)},
                            {QStringLiteral("state"), QVariant::fromValue(&state)}},
                           frame);
    if (!window) return 1;
    native.setWindow(window);
    QObject::connect(window, &QQuickWindow::frameSwapped, qApp, [w = window.data()] {
        static bool once = false;
        if (!once) qInfo().noquote() << "[EditorWindow] first frame" << w->width() << "x" << w->height();
        once = true;
    }, Qt::DirectConnection);
    ItemMapWriter::installFromEnvironment(&engine, QStringLiteral("editor%1").arg(launch.windowId));
    state.start();
    const int code = QGuiApplication::exec();
    qDebug().noquote() << "[EditorWindow] event loop ended";
    NoteService::instance().setMainWindowChannel(nullptr);
    // The answer to "close" is out; let the main window see the line end.
    link->close();
    return code;
}

}  // namespace editor_window
