#pragma once
// Attachment files that no note of the open vault refers to any more go
// aside into ".trash/orphans", never deleted. A file counts as referenced
// when a note names it the way the store names its files, or an alias chain
// from such a name reaches it; notes that cannot be read keep every file,
// and files written after the scan began are never taken.
#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>

class EncryptedRepo;

struct OrphanCleanupResult {
    int count = 0;
    qint64 bytes = 0;
};

namespace global_orphans {

inline const QString kOrphanDir = QStringLiteral("orphans");

// Throws on a failure of the file walk; what moved before it stays moved.
QCoro::Task<OrphanCleanupResult> clean(std::shared_ptr<EncryptedRepo> repo, std::function<qint64()> nowMs = {});
// "Cleanup complete: removed 2 files, freed 0.01 MB"
QString summary(const OrphanCleanupResult& result);

}  // namespace global_orphans
