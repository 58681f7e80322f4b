#include "core/sync/note_block_merge.h"

#include "core/sync/block_level_merge.h"
#include "core/sync/sync_index.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"

#include <QtCore/QDebug>

namespace note_block_merge {

QCoro::Task<std::optional<BlockMergeOutcome>> mergeNoteFiles(std::shared_ptr<EncryptedRepo> repo, QString relativePath,
                                                             QString localFile, QString remoteFile,
                                                             std::optional<QString> baseFile, qint64 nowMs,
                                                             std::function<bool(const QString& noteId)> inkKeptOpen) {
    try {
        if (!repo) co_return std::nullopt;
        // notes/<id>.json.enc: the name without its last two extensions.
        QString id = sync_paths::fileNameOf(relativePath);
        for (int i = 0; i < 2; ++i) {
            const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
            if (dot >= 0) id.truncate(dot);
        }
        if (id.isEmpty()) co_return std::nullopt;
        const std::optional<IndexRecord> record = repo->recordCopy(id);
        if (!record || record->isProtected()) co_return std::nullopt;

        const std::optional<Json> local = co_await repo->noteKeys().decryptPrimaryJsonFile(id, localFile);
        const std::optional<Json> remote = co_await repo->noteKeys().decryptPrimaryJsonFile(id, remoteFile);
        if (!local || !remote) co_return std::nullopt;
        std::optional<Json> base;
        if (baseFile) base = co_await repo->noteKeys().decryptPrimaryJsonFile(id, *baseFile);

        BlockMergeResult merged = block_merge::blockLevelMerge(base, *local, *remote, nowMs);
        if (!merged.merged) co_return std::nullopt;
        // Page ink in two blobs: an open pane here keeps its own strokes and
        // writes them beside the remote's, so the note names the remote's blob
        // and that conflict needs no copy.
        const bool inkKept = merged.pageInkConflict && inkKeptOpen && inkKeptOpen(id);
        if (inkKept) block_merge::setPageInk(*merged.merged, block_merge::pageInkOf(*remote));
        const int conflicts = merged.resolvedConflictCount - (inkKept ? 1 : 0);
        // A paragraph both sides changed (or page ink in two blobs no pane
        // keeps) is never dropped: where the remote's would lose, the round
        // keeps the local version as the conflict copy and takes the remote
        // one, as for any conflict, so the record tells the two sides as they are.
        if (conflicts > 0 && !merged.remoteIsNewer) co_return std::nullopt;
        const std::optional<QByteArray> sealed = co_await repo->noteKeys().encryptPrimaryJsonContent(id, *merged.merged);
        if (!sealed) co_return std::nullopt;

        BlockMergeOutcome out;
        out.merged = *sealed;
        out.autoMergedCount = merged.autoMergedCount;
        out.identicalCount = merged.identicalCount;
        out.resolvedConflictCount = merged.resolvedConflictCount;
        if (conflicts > 0) out.loser = MergeLoser::local;
        co_return out;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[BlockMerge]" << relativePath << "not merged:" << e.what();
        co_return std::nullopt;
    }
}

}  // namespace note_block_merge
