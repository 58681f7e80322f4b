// A process that holds the main-window lock ("hold") or tries to start a
// second main window ("second"), for the two-process tests.
#include "services/main_window_lock/main_window_lock.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) return 2;
    MainWindowLock lock(args.at(2), args.at(3));
    if (args.at(1) == QLatin1String("hold")) {
        if (!lock.tryAcquire() || !lock.listen()) {
            std::printf("busy\n");
            return 1;
        }
        QObject::connect(&lock, &MainWindowLock::raiseRequested, [] {
            std::printf("raised\n");
            std::fflush(stdout);
        });
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (lock.tryAcquire()) {
        std::printf("acquired\n");
        return 0;
    }
    std::printf(lock.askHolderToRaise(3000) ? "raised-holder\n" : "no-answer\n");
    return 3;
}
