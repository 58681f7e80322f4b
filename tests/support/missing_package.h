#pragma once
// Why a test skips when a program it needs is not on the machine, naming the
// Debian package that brings it. The test runner counts skips by reason and
// fails one whose package scripts/install-deps.sh installs: there the skip
// means the set-up is broken, not that the machine lacks something optional.
#include <QtCore/QString>

#include <string>

inline std::string missingPackage(const char* package, const QString& what) {
    return std::string("missing package ") + package + ": " + what.toStdString();
}
