// Child process for the kill test: backs up a vault over and over until killed.
#include "core/backup/backup_service.h"
#include "utils/coro.h"

#include <QtCore/QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    BackupService service(QString::fromLocal8Bit(argv[1]), {.backupsDir = QString::fromLocal8Bit(argv[2])});
    for (;;) {
        const QString archive = coro::waitFor(service.createBackup());
        std::fprintf(stdout, "%s\n", qPrintable(archive));
        std::fflush(stdout);
    }
}
