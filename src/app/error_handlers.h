#pragma once
// Where failures of the running application end up: Qt's warnings from QML
// and critical messages are kept in the diagnostic log and still printed the
// usual way; an input-method position failure raises the tick that makes open
// editors save; a warning Qt's animation timer gives about its own state is
// dropped; an exception nobody caught is logged before the process ends.
#include <QtCore/QString>
#include <QtCore/QtGlobal>

namespace error_handlers {

// Installs the handlers; the handlers found at the first call stay the
// fallback, so a second call never chains to our own.
void install();

// Whether a message goes on to the log and the usual output at all.
bool passedOn(QtMsgType type, const QString& message);

// The log line of one reported message, or empty when it is not kept
// (ordinary debug and info output, warnings outside QML).
QString diagnosticLine(QtMsgType type, const char* category, const QString& message, const char* file, int line);

// What the last-resort handler records for an exception nobody caught.
QString platformErrorLine(const QString& what, const QString& stack);

}  // namespace error_handlers
