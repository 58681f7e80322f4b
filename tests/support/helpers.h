#pragma once
#include <QtCore/QByteArray>
#include <QtCore/QString>

// Path of a helper executable built from tests/**/<name>.cpp.
QString helperPath(const QString& name);

// Path of a file under tests/ in the source tree, e.g. "core/table/oracle".
QString testSourcePath(const QString& rel);

class QProcess;

// Kill tests: reads a child's output until it prints "READY" (or ends, or
// `timeoutMs` passes), and returns what it printed.
QByteArray readUntilReady(QProcess& child, int timeoutMs);
// Keeps reading the child's output for `ms`, then kills it and returns the
// rest of what it printed.
QByteArray killAfter(QProcess& child, int ms);
