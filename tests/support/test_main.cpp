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

#include "foundation/io/process_pools.h"
#include "platform/app_paths.h"
#include "platform/desktop_notifications.h"
#include "support/coro.h"
#include "support/crash_report.h"
#include "support/test_progress.h"
#include "utils/thread_hand_over.h"

#if defined(TESSIK_TSAN)
#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): the child
// runs in this process's memory until it execs. The thread sanitiser's clone
// takes every child for a fork and does a forked child's bookkeeping there
// (all threads but one forgotten, that one ignored): it lands in this
// process, whose reports then go silent and whose next new thread ends it.
// Such a child is started as a fork instead, with memory of its own; Qt's
// child function runs either way (it falls back to a fork itself on kernels
// without pidfd).
extern "C" __attribute__((visibility("default"))) int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    int* parentTid = va_arg(rest, int*);
    void* tls = va_arg(rest, void*);
    int* childTid = va_arg(rest, int*);
    va_end(rest);
    constexpr int spawn = CLONE_VM | CLONE_VFORK;
    if ((flags & spawn) != spawn || (flags & ~(spawn | CLONE_PIDFD | CSIGNAL)) != 0 || (flags & CSIGNAL) != SIGCHLD) {
        using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
        static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
        return next(fn, stack, flags, arg, parentTid, tls, childTid);
    }
    const pid_t pid = fork();
    if (pid == 0) _exit(fn(arg));
    if (pid < 0 || !(flags & CLONE_PIDFD)) return pid;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0) {
        const int error = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        errno = error;
        return -1;
    }
    *parentTid = pidfd;
    return pid;
}
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    installCrashReport();
    installTestProgress();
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
#ifdef TESSIK_GUI_TESTS
    // Views that the loop above let go of hand their images to the cache only
    // now: one more frame frees the textures made from them.
    {
        QQuickWindow last;
        last.releaseResources();
        last.grabWindow();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
#endif
    testsEnded();
#ifdef TESSIK_GUI_TESTS
    UpdateService::setInstanceForTests(nullptr);
#endif
    return code;
}
