// A process that holds the main-window lock ("hold") or tries to start a
// second main window ("second"), for the two-process tests. A holder told
// "end <ms>" on its standard input starts ending and lets go after <ms>.
#include "services/main_window_lock/main_window_lock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <cstdio>

#include <unistd.h>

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
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char line[64] = {};
            const ssize_t n = ::read(STDIN_FILENO, line, sizeof(line) - 1);
            if (n <= 0) {
                input.setEnabled(false);
                return;
            }
            const QByteArray command = QByteArray(line, int(n)).trimmed();
            if (command.startsWith("end ")) {
                lock.setEnding();
                QTimer::singleShot(command.mid(4).toInt(), &app, &QCoreApplication::quit);
                std::printf("ending\n");
                std::fflush(stdout);
            }
        });
        std::printf("ready\n");
        std::fflush(stdout);
        return app.exec();
    }
    const int patienceMs = args.size() > 4 ? args.at(4).toInt() : 3000;
    switch (lock.claim(std::chrono::milliseconds(patienceMs))) {
    case MainWindowLock::Claim::acquired: std::printf("acquired\n"); return 0;
    case MainWindowLock::Claim::raised: std::printf("raised-holder\n"); break;
    case MainWindowLock::Claim::stillEnding: std::printf("still-ending\n"); break;
    case MainWindowLock::Claim::unresponsive: std::printf("unresponsive\n"); break;
    case MainWindowLock::Claim::failed: std::printf("failed\n"); break;
    }
    return 3;
}
