// Child process for the kill tests: rewrites one file in a loop until killed
// (or, in "new_files" mode, writes one new file after another).
// Every version is a JSON object whose "check" equals the length of its
// "body", so a torn file is detected by the parent. In "exit" mode it leaves
// through std::exit, as the window system's fatal-error handler does, with a
// static made before the writer's first use that writes as it is destroyed.
// In "app_gone" mode a blocking write still waits for its turn after the
// application object has been destroyed, as a settings save queued just
// before the end of main does.
#include "core/app_settings/settings_service.h"
#include "foundation/io/atomic_file.h"
#include "platform/app_paths.h"
#include "utils/coro.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <atomic>
#include <optional>
#include <thread>

#include <cstdio>
#include <cstdlib>

static Json version(int n) {
    std::string body(20000 + (n % 7) * 3000, static_cast<char>('a' + n % 26));
    Json j = Json::object();
    j["n"] = n;
    j["check"] = body.size();
    j["body"] = body;
    return j;
}

static int writeAfterTheApplication(int argc, char** argv, const QString& target) {
    std::optional<QCoreApplication> app;
    app.emplace(argc, argv);
    AtomicWriter writer;
    std::atomic<bool> secondAsked{false};
    // Holds the path's queue until the second write below is waiting for its turn.
    QFuture<bool> first = writer.writeIf(target, "first", [&secondAsked] {
        while (!secondAsked) QThread::msleep(5);
        QThread::msleep(100);
        return true;
    });
    app.reset();
    std::thread later([&] {
        secondAsked = true;
        writer.writeBlocking(target, "written after the application");
    });
    later.join();
    return first.isFinished() ? 0 : 3;
}

int main(int argc, char** argv) {
    if (argc >= 3 && QByteArray(argv[1]) == "app_gone") {
        return writeAfterTheApplication(argc, argv, QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);

    if (mode == QLatin1String("exit")) {
        struct WritesWhenDestroyed {
            QString path;
            ~WritesWhenDestroyed() { AtomicWriter().writeBlocking(path, "written at exit"); }
        };
        static WritesWhenDestroyed last{target};
        AtomicWriter().writeBlocking(target + QStringLiteral(".first"), "first");
        std::exit(0);
    }
    if (mode == QLatin1String("writer")) {
        AtomicWriter writer;
        for (int n = 1;; ++n) {
            writer.writeBlocking(target, json::dump(version(n)));
            std::fprintf(stdout, "%d\n", n);
            std::fflush(stdout);
        }
    }
    // New files one after another into the folder `target`, as a batch of
    // new notes is written: each acknowledged once it is in place.
    if (mode == QLatin1String("new_files")) {
        AtomicWriter writer;
        // Their write-back started eight at a time, as a batch's groups do.
        atomic_file::WriteBackRun run;
        for (int n = 1;; ++n) {
            writer.writeUnsyncedHere(QStringLiteral("%1/%2.json").arg(target).arg(n), json::dump(version(n)), &run);
            std::fprintf(stdout, "%d\n", n);
            std::fflush(stdout);
            if (n % 8 == 0) run.start();
        }
    }
    if (mode == QLatin1String("settings")) {
        AppPaths::setSupportDirOverride(QFileInfo(target).absolutePath());
        SettingsService service(target);
        for (int n = 1;; ++n) {
            Json keys = Json::object();
            keys["navPrefs"] = version(n);
            coro::waitFor(service.saveUiAndEditor(keys));
            std::fprintf(stdout, "%d\n", n);
            std::fflush(stdout);
        }
    }
    return 2;
}
