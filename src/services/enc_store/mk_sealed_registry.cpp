#include "services/enc_store/mk_sealed_registry.h"

#include "utils/errors.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>

namespace {

bool staysInside(const QString& folder) {
    if (folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('\\')) || folder.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = folder.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    return std::none_of(parts.begin(), parts.end(), [](const QString& p) { return p == QLatin1String(".."); });
}

}  // namespace

MkSealedRegistry& MkSealedRegistry::instance() {
    static MkSealedRegistry registry;
    return registry;
}

int MkSealedRegistry::add(MkSealedLocation location) {
    if (!staysInside(location.folder) || location.nameFilter.isEmpty()) {
        throw ArgumentError(QStringLiteral("A sealed-value location must stay inside the vault: ") + location.folder,
                            QStringLiteral("加密数据位置必须位于笔记库内：") + location.folder);
    }
    QMutexLocker lock(&mutex_);
    const int handle = next_++;
    entries_.append({handle, std::move(location)});
    return handle;
}

void MkSealedRegistry::remove(int handle) {
    QMutexLocker lock(&mutex_);
    entries_.removeIf([handle](const auto& e) { return e.first == handle; });
}

QList<MkSealedLocation> MkSealedRegistry::locations() const {
    QMutexLocker lock(&mutex_);
    QList<MkSealedLocation> out;
    for (const auto& e : entries_) out << e.second;
    return out;
}

QStringList MkSealedRegistry::filesIn(const QString& vaultRoot, const QList<MkSealedLocation>& locations) {
    const QDir root(vaultRoot);
    QStringList out;
    for (const MkSealedLocation& loc : locations) {
        const QString dir = root.filePath(loc.folder);
        const QFileInfo dirInfo(dir);
        if (!dirInfo.isDir() || dirInfo.isSymLink()) continue;
        QDirIterator it(dir, {loc.nameFilter}, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        loc.recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
        while (it.hasNext()) {
            const QFileInfo fi(it.next());
            if (!fi.isFile() || fi.isSymLink()) continue;
            const QString rel = root.relativeFilePath(fi.absoluteFilePath());
            if (!out.contains(rel)) out << rel;
        }
    }
    out.sort();
    return out;
}
