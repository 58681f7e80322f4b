// Shared main of every test executable: a Qt application object on the
// offscreen platform so that signals, timers and coroutines run without a display.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>

#ifdef TESSIK_GUI_TESTS
#include <QtGui/QGuiApplication>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickWindow>

#include "core/update/update_service.h"
Q_IMPORT_QML_PLUGIN(TessikPlugin)
#endif

#include "foundation/crypto/crypto_core.h"
#include "foundation/io/process_pools.h"
#include "platform/app_paths.h"
#include "platform/desktop_notifications.h"
#include "support/coro.h"
#include "support/crash_report.h"

int main(int argc, char** argv) {
    crypto_core::initForProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    installCrashReport();
#ifdef TESSIK_GUI_TESTS
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    QCoreApplication::setOrganizationName(QStringLiteral("TessikTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tessik-notes-tests"));
    // Nothing a test does may touch the real user's support folder.
    QTemporaryDir support;
    AppPaths::setSupportDirOverride(support.path());
    // Nor pop up on the desktop of whoever runs the tests.
    DesktopNotifications::setInstance(std::make_unique<MemoryDesktopNotifications>());
#ifdef TESSIK_GUI_TESTS
    // Nor go out to the release feed: a page checks for updates 5 s after its
    // start, which a test that moves the clock reaches. A test that checks
    // updates puts its own service in and restores this one.
    UpdateService::Services offline;
    offline.sandboxed = [] { return true; };
    UpdateService offlineUpdates(std::move(offline));
    UpdateService::setInstanceForTests(&offlineUpdates);
#endif
    const int code = RUN_ALL_TESTS();
#ifdef TESSIK_GUI_TESTS
    // Qt Quick's image cache lets the images of the last views go only as the
    // process ends, when no frame is drawn any more to free the textures made
    // from them. Emptied now, and a frame drawn that frees them.
    {
        QQuickWindow last;
        last.releaseResources();
        last.grabWindow();
    }
#endif
    // A page's tear-down leaves small file updates running on the pool; they
    // must end before the writers and folders they use go away.
    QThreadPool::globalInstance()->waitForDone(10000);
    drainProcessPools();
    // A coroutine a page's tear-down left waiting on a service's own pool (the
    // window registry's clean-up) resumes only once the loop delivers that
    // job's end: run the loop until nothing more comes, or the process ends
    // with its frame, which the leak checker reports.
    drainPendingWork([] { drainProcessPools(); });
    // Coroutines that awaited a future leave its watcher to be deleted later;
    // those queued by the tests' last nested loops are still waiting, and the
    // application's end drops the queue without deleting them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    testsEnded();
#ifdef TESSIK_GUI_TESTS
    UpdateService::setInstanceForTests(nullptr);
#endif
    return code;
}
