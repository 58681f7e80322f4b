#pragma once
// A small vault folder on disk, shaped like the real one, and helpers to
// compare folder trees and run outside tools.
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>

namespace vault_fixture {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

inline QByteArray randomBytes(int n, quint32 seed) {
    QRandomGenerator gen(seed);
    QByteArray out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) out[i] = static_cast<char>(gen.bounded(256));
    return out;
}

// Files a vault holds: key material, index, notes, an attachment, the key
// guard and trash, a non-ASCII name, an empty file; plus links, which a
// backup must not follow or store.
inline void makeVault(const QString& vault, const QString& outside) {
    writeFile(vault + "/mk.json", R"({"kdf":"pbkdf2","iterations":600000})");
    writeFile(vault + "/index.json.enc", randomBytes(4096, 1));
    writeFile(vault + "/notes/3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70.json.enc", randomBytes(20000, 2));
    writeFile(vault + "/notes/attachments/3f2b8c1e-9a4d-4c6e-8f1a-2b3c4d5e6f70/photo.png.enc", randomBytes(300000, 3));
    writeFile(vault + "/notes/笔记 一.md.enc", QByteArray("plain enough text ").repeated(500));
    writeFile(vault + "/.keyguard/vault_id", "b9e5");
    writeFile(vault + "/.trash/old.json.enc", randomBytes(100, 4));
    writeFile(vault + "/empty.json", QByteArray());
    writeFile(outside + "/secret.txt", "not part of the vault");
    QFile::link(vault + "/mk.json", vault + "/mk-link.json");
    QFile::link(outside, vault + "/linked-folder");
}

// Relative path -> bytes of every regular file below `root` (links skipped).
inline QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(root).relativeFilePath(path), f.readAll());
    }
    return out;
}

inline void setModified(const QString& path, std::chrono::system_clock::time_point t) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
    struct timeval tv[2];
    tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(us / 1000000);
    tv[0].tv_usec = tv[1].tv_usec = static_cast<suseconds_t>(us % 1000000);
    if (::utimes(QFile::encodeName(path).constData(), tv) != 0) qFatal("utimes failed for %s", qPrintable(path));
}

struct ToolRun {
    int exitCode = -1;
    QString output;
};

inline ToolRun runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

}  // namespace vault_fixture
