#include "app/error_handlers.h"

#include "services/diagnostics/diagnostic_log.h"
#include "services/ime_message_filter/ime_message_filter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <typeinfo>

namespace tessik::detail_error_handlers {

QtMessageHandler g_previousMessageHandler = nullptr;
std::terminate_handler g_previousTerminate = nullptr;
bool g_installed = false;

bool isQmlCategory(const char* category) {
    if (!category) return false;
    const QLatin1String c(category);
    return c == QLatin1String("qml") || c == QLatin1String("js") || c.startsWith(QLatin1String("qt.qml"));
}

QString stackTrace() {
    void* frames[48];
    const int n = backtrace(frames, 48);
    char** symbols = backtrace_symbols(frames, n);
    QString out;
    for (int i = 0; symbols && i < n; ++i) out += QString::fromLocal8Bit(symbols[i]) + QLatin1Char('\n');
    std::free(symbols);
    return out;
}

void raiseImeTick() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (QThread::currentThread() == app->thread()) {
        ImeCorruptionTick::instance().raise();
    } else {
        QMetaObject::invokeMethod(app, [] { ImeCorruptionTick::instance().raise(); }, Qt::QueuedConnection);
    }
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!error_handlers::passedOn(type, message)) return;
    if (type != QtDebugMsg && type != QtInfoMsg && ime_filter::isImeCorruptionError(message)) raiseImeTick();
    const QString line = error_handlers::diagnosticLine(type, context.category, message, context.file, context.line);
    if (!line.isEmpty()) DiagnosticLog::instance().record(line);
    if (type == QtFatalMsg) DiagnosticLog::instance().flushBlocking(500);
    if (g_previousMessageHandler) {
        g_previousMessageHandler(type, context, message);
    } else {
        fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
    }
}

[[noreturn]] void terminateHandler() {
    QString what = QStringLiteral("unknown exception");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = QString::fromUtf8(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
        } catch (...) {
        }
    } else {
        what = QStringLiteral("terminate without an exception");
    }
    DiagnosticLog::instance().record(error_handlers::platformErrorLine(what, stackTrace()));
    DiagnosticLog::instance().flushBlocking(1000);
    fprintf(stderr, "PlatformError: %s\n", qUtf8Printable(what));
    if (g_previousTerminate) g_previousTerminate();
    std::abort();
}

}  // namespace tessik::detail_error_handlers

namespace error_handlers {

void install() {
    namespace d = tessik::detail_error_handlers;
    if (!d::g_installed) {
        d::g_installed = true;
        d::g_previousMessageHandler = qInstallMessageHandler(d::messageHandler);
        d::g_previousTerminate = std::set_terminate(d::terminateHandler);
        return;
    }
    qInstallMessageHandler(d::messageHandler);
    std::set_terminate(d::terminateHandler);
}

bool passedOn(QtMsgType type, const QString& message) {
    // Qt's animation timer, told that the last C++ animation stopped, stops its
    // driver one turn of the event loop later; a QML animation that begins with
    // a pause (a Timer, a scroll bar's fade) starting in between has stopped
    // that driver already, so Qt warns about its own state and carries on.
    return !(type == QtWarningMsg &&
             message == QLatin1String("QUnifiedTimer::stopAnimationDriver: driver is not running"));
}

QString diagnosticLine(QtMsgType type, const char* category, const QString& message, const char* file, int line) {
    QString prefix;
    switch (type) {
    case QtCriticalMsg: prefix = QStringLiteral("CriticalError: "); break;
    case QtFatalMsg: prefix = QStringLiteral("FatalError: "); break;
    case QtWarningMsg:
        if (tessik::detail_error_handlers::isQmlCategory(category)) {
            prefix = QStringLiteral("QmlError: ");
        } else if (ime_filter::isImeCorruptionError(message)) {
            prefix = QStringLiteral("ImeError: ");
        } else {
            return {};
        }
        break;
    default: return {};
    }
    QString where;
    if (file && *file) where = QString::fromUtf8(file) + QLatin1Char(':') + QString::number(line);
    return prefix + message + QLatin1Char('\n') + where;
}

QString platformErrorLine(const QString& what, const QString& stack) {
    return QStringLiteral("PlatformError: ") + what + QLatin1Char('\n') + stack;
}

}  // namespace error_handlers
