// A process whose failure nobody catches: the last-resort handler must log it
// to the vault's storage log before the process ends.
#include "app/error_handlers.h"
#include "services/diagnostics/diagnostic_log.h"
#include "utils/coro.h"

#include <QtGui/QGuiApplication>

#include <stdexcept>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (app.arguments().size() < 2) return 2;
    coro::waitFor(DiagnosticLog::instance().initFileLog(app.arguments().at(1), true));
    error_handlers::install();
    throw std::runtime_error("the disk went away");
}
