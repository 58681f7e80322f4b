#pragma once
#include <QtCore/QByteArray>
#include <QtCore/QString>

// Path of a helper executable built from tests/**/<name>.cpp.
QString helperPath(const QString& name);

// Path of a file under tests/ in the source tree, e.g. "core/table/oracle".
QString testSourcePath(const QString& rel);

class QProcess;

// Kill tests: reads a child's output until it prints "READY" (or ends, or
// `ms` pass), and returns what it printed. Of `ms`, the time in which the
// child's threads waited for a processor does not count, and an instrumented
// build gets four times as long: a child of one, at a lower priority beside
// busy cores, took longer than two minutes by the clock to start.
QByteArray readUntilReady(QProcess& child, int ms);
// The same wait for `marker` in what the child prints after `out`, what it
// printed so far; returns `out` with what came.
QByteArray readOnUntil(QProcess& child, QByteArray out, const QByteArray& marker, int ms);

// Keeps reading the child's output for `ms`, then kills it and returns the
// rest of what it printed.
QByteArray killAfter(QProcess& child, int ms);
