#include "app/home_page/maintenance/global_orphan_cleanup.h"

#include "foundation/io/private_files.h"

#include "services/attachment_reference_collector/attachment_reference_collector.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_scan.h"
#include "services/enc_store/vault_attachments.h"
#include "utils/bilingual.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <algorithm>
#include <vector>

namespace tessik::detail_global_orphans {

const QString kEnc = QStringLiteral(".enc");

// The names as a note may write them: as they stand and percent-decoded.
QSet<QString> withDecoded(const QSet<QString>& ids) {
    QSet<QString> out = ids;
    for (const QString& id : ids) {
        if (!id.contains(QLatin1Char('%'))) continue;
        const QString decoded = QUrl::fromPercentEncoding(id.toUtf8());
        if (!decoded.isEmpty()) out.insert(decoded);
    }
    return out;
}

OrphanCleanupResult moveOrphans(const QString& attRoot, const QString& orphanDir, const QHash<QString, QSet<QString>>& kept,
                                qint64 scanStartMs, const std::function<qint64()>& nowMs) {
    OrphanCleanupResult result;
    const QFileInfo root(attRoot);
    if (!root.exists()) return result;
    if (!root.isDir()) throw IoError(QStringLiteral("Cannot list %1").arg(attRoot), QStringLiteral("无法列出 %1").arg(attRoot));
    QDirIterator notes(attRoot, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (notes.hasNext()) {
        const QFileInfo noteDir(notes.next());
        const auto names = kept.constFind(noteDir.fileName());
        if (names == kept.constEnd()) continue;
        QDirIterator files(noteDir.absoluteFilePath(), QDir::Files | QDir::Hidden);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            if (!file.isFile()) continue;
            const QString name = file.fileName();
            const QString key = name.endsWith(kEnc) ? name.chopped(kEnc.size()) : name;
            if (names->contains(key)) continue;
            // Written while the notes were read: its note may not be saved yet.
            if (file.lastModified().toMSecsSinceEpoch() >= scanStartMs) continue;
            const qint64 size = file.size();
            if (!private_files::makeFolders(orphanDir)) {
                throw IoError(QStringLiteral("Cannot create %1").arg(orphanDir), QStringLiteral("无法创建 %1").arg(orphanDir));
            }
            const QString target =
                QDir(orphanDir).filePath(noteDir.fileName() + QLatin1Char('_') + name + QLatin1Char('.') + QString::number(nowMs()));
            // One rename each: a kill leaves every file in one place or the other.
            if (!QFile::rename(file.absoluteFilePath(), target)) {
                throw IoError(QStringLiteral("Cannot move %1").arg(file.absoluteFilePath()),
                              QStringLiteral("无法移动 %1").arg(file.absoluteFilePath()));
            }
            result.bytes += size;
            ++result.count;
        }
    }
    return result;
}

}  // namespace tessik::detail_global_orphans

namespace dgo = tessik::detail_global_orphans;

QCoro::Task<OrphanCleanupResult> global_orphans::clean(std::shared_ptr<EncryptedRepo> repo, std::function<qint64()> nowMs) {
    if (!nowMs) nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // File times have whole seconds on some systems: a second of margin.
    const qint64 scanStartMs = nowMs() - 1000;
    const QList<IndexRecord> records = co_await repo->list();
    QHash<QString, QSet<QString>> kept;
    // Notes are read a window ahead, so that the reads go out together; each
    // document gives its attachment ids where it was opened.
    constexpr qsizetype kAhead = 256;
    std::vector<std::optional<QCoro::Task<std::optional<QSet<QString>>>>> reads(size_t(records.size()));
    qsizetype started = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        for (; started < std::min(records.size(), i + kAhead); ++started) {
            reads[size_t(started)].emplace(repo->scan().readPrimaryAs(records[started].id, &collectReferencedAttachmentIds));
        }
        const IndexRecord& record = records[i];
        try {
            QCoro::Task<std::optional<QSet<QString>>> reading = std::move(*reads[size_t(i)]);
            reads[size_t(i)].reset();
            const std::optional<QSet<QString>> referenced = co_await std::move(reading);
            if (!referenced) continue;
            const QSet<QString> ids = dgo::withDecoded(*referenced);
            QSet<QString> reached = co_await repo->attachments().attachmentFilesReachedFrom(record.id, ids);
            kept.insert(record.id, std::move(reached));
        } catch (const std::exception& e) {
            // Unread notes keep all their files.
            qDebug().noquote() << "[Orphans] note" << record.id << "skipped:" << e.what();
        }
    }
    const VaultLayout layout = repo->layout();
    const QString orphanDir = QDir(layout.trashDir).filePath(kOrphanDir);
    auto move = [attRoot = layout.attRoot, orphanDir, kept = std::move(kept), scanStartMs, nowMs] {
        return dgo::moveOrphans(attRoot, orphanDir, kept, scanStartMs, nowMs);
    };
    OrphanCleanupResult result = co_await coro::inBackground(std::move(move));
    co_return result;
}

QString global_orphans::summary(const OrphanCleanupResult& result) {
    const QString n = QString::number(result.count);
    const QString mb = QString::number(double(result.bytes) / 1024.0 / 1024.0, 'f', 2);
    return bilingual(QStringLiteral("Cleanup complete: removed ") + n + QStringLiteral(" files, freed ") + mb + QStringLiteral(" MB"),
                     QStringLiteral("清理完成：移除了 ") + n + QStringLiteral(" 个文件，释放 ") + mb + QStringLiteral(" MB"));
}
