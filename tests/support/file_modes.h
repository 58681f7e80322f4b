#pragma once
// File modes as a test sees them: a file's permission bits, every entry
// under a folder that is not its owner's alone, and a umask set for a scope.
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <sys/stat.h>

namespace file_modes {

inline unsigned of(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// "path mode" of every file under `root` that is not 0600 and every folder
// that is not 0700 (links not followed).
inline QStringList notPrivate(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo info(p);
        if (info.isSymLink()) continue;
        const unsigned want = info.isDir() ? 0700u : 0600u;
        if (of(p) != want) out << p + QStringLiteral(" ") + QString::number(of(p), 8);
    }
    return out;
}

// Sets the process's umask until the end of the scope.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

}  // namespace file_modes
