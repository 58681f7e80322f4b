#pragma once
// What an outside program (pdftotext, pdfinfo and their kind) prints, for
// tests that read the app's files with independent tools.
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Standard output as text; empty when the program did not finish in time.
// Reading a long PDF took pdftotext over twenty seconds on a loaded machine.
inline QString programOutput(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}
