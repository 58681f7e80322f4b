// Trash: a deleted note's files move from "notes" to ".trash" and its record
// is marked trashed; it can be restored or deleted for good. File moves keep
// modification times, so the trash's age-based cleanup counts from the
// note's last write.
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/trash.h"
#include "services/enc_store/note_drafts.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_blobs.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <filesystem>
#include <system_error>

namespace tessik::detail_trash {

std::filesystem::path fsPath(const QString& p) { return std::filesystem::path(p.toStdU16String()); }

// Replaces the target when it exists (an older copy of the same note).
void moveReplacing(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec) {
        const QString why = QString::fromStdString(ec.message());
        throw IoError(QStringLiteral("Cannot move %1 to %2: %3").arg(from, to, why),
                      QStringLiteral("无法将 %1 移动到 %2：%3").arg(from, to, why), QStringLiteral("move_failed"));
    }
}

void removeIfExists(const QString& path) {
    if (!QFileInfo::exists(path)) return;
    QFile f(path);
    if (!f.remove()) {
        throw IoError(QStringLiteral("Cannot delete %1: %2").arg(path, f.errorString()),
                      QStringLiteral("无法删除 %1：%2").arg(path, f.errorString()), QStringLiteral("delete_failed"));
    }
}

}  // namespace tessik::detail_trash


TrashItem TrashItem::fromRecord(const IndexRecord& record) {
    return TrashItem{record.id, record.title, record.updated, record.tags};
}

void TrashBin::appendPlaceholder(const QString& id, qint64 now, bool titled) {
    Json wraps = Json::object();
    if (const IndexRecord* first = index_.store.first()) {
        if (first->hasWrap("mk") && !first->wraps.at("mk").empty()) wraps["mk"] = first->wraps.at("mk");
    }
    IndexRecord r = IndexRecord::make(id, QStringLiteral("note"), titled ? id.left(8) : QString(), {}, false, false,
                                      false, now, now, std::move(wraps));
    r.trashed = true;
    index_.store.append(std::move(r));
}

QCoro::Task<void> TrashBin::trashOne(QString id, qint64 now) {
    vault_names::requireSafePathPart(id, "note id");
    if (!index_.store.find(id)) {
        co_await index_.reload();
        if (!index_.store.find(id)) appendPlaceholder(id, now, true);
    }
    const VaultLayout layout = ctx_->layout;
    auto move = [layout, id] {
        enc_io::makePath(layout.trashDir);
        for (const QString& suffix : VaultLayout::noteSuffixes()) {
            const QString from = layout.noteFile(id, suffix);
            if (QFileInfo::exists(from)) tessik::detail_trash::moveReplacing(from, layout.trashFile(id, suffix));
        }
    };
    co_await enc_io::run(std::move(move));
    const bool found = index_.store.update(id, [now](IndexRecord& r) {
        r.trashed = true;
        r.updated = now;
    });
    if (!found) appendPlaceholder(id, now, false);
}

QCoro::Task<void> TrashBin::move(QString noteId) {
    ctx_->requireMk(enc_errors::modificationsProhibited);
    co_await trashOne(noteId, ctx_->nowMs());
    co_await index_.save();
}

QCoro::Task<TrashBatchResult> TrashBin::moveBatch(QStringList noteIds) {
    ctx_->requireMk(enc_errors::modificationsProhibited);
    const qint64 now = ctx_->nowMs();
    TrashBatchResult result;
    for (const QString& id : noteIds) {
        try {
            co_await trashOne(id, now);
            ++result.moved;
        } catch (const std::exception& e) {
            qWarning().noquote() << "[EncryptedRepo] batchMoveToTrash failed for" << id << ":" << e.what();
            result.failedIds << id;
        }
    }
    if (result.moved > 0) co_await index_.save();
    co_return result;
}

QCoro::Task<void> TrashBin::restore(QString noteId) {
    ctx_->requireMk(enc_errors::modificationsProhibited);
    if (!index_.store.find(noteId)) throw enc_errors::recordMissing(noteId);
    const VaultLayout layout = ctx_->layout;
    auto restore = [layout, noteId] {
        for (const QString& suffix : VaultLayout::noteSuffixes()) {
            const QString trashed = layout.trashFile(noteId, suffix);
            if (!QFileInfo::exists(trashed)) continue;
            const QString live = layout.noteFile(noteId, suffix);
            // A copy in "notes" at least as new as the trashed one stays; the
            // older copy is left in the trash for its cleanup.
            const QFileInfo liveInfo(live);
            if (liveInfo.exists() && liveInfo.lastModified() >= QFileInfo(trashed).lastModified()) {
                qWarning().noquote() << "[EncryptedRepo] restoreFromTrash: keeping the newer" << suffix
                                     << "in notes for" << noteId;
                continue;
            }
            tessik::detail_trash::moveReplacing(trashed, live);
        }
        return VaultLayout::anyNoteFileIn(layout.notesDir, noteId);
    };
    const bool restored = co_await enc_io::run(std::move(restore));
    if (!restored) throw enc_errors::trashFileMissing(noteId);
    const qint64 now = ctx_->nowMs();
    const bool found = index_.store.update(noteId, [now](IndexRecord& r) {
        r.trashed = false;
        r.updated = now;
    });
    if (!found) throw enc_errors::recordMissing(noteId);
    co_await index_.save();
}

QCoro::Task<void> TrashBin::deleteNoteFiles(QString id) {
    const VaultLayout layout = ctx_->layout;
    auto remove = [layout, id] {
        for (const QString& suffix : VaultLayout::noteSuffixes()) {
            tessik::detail_trash::removeIfExists(layout.trashFile(id, suffix));
            tessik::detail_trash::removeIfExists(layout.noteFile(id, suffix));
        }
        for (const QString& draft : note_drafts::candidateFilesForNote(layout.notesDir, id)) {
            tessik::detail_trash::removeIfExists(draft);
        }
        // The note's picture goes with it: it shows the note's top to anyone holding the vault key.
        tessik::detail_trash::removeIfExists(VaultBlobs::fileIn(layout.root, VaultBlobs::thumbnailKey(id)));
        QDir history(QDir(layout.root).filePath(QStringLiteral("history/") + id));
        if (history.exists() && !history.removeRecursively()) {
            qWarning().noquote() << "[EncryptedRepo] could not delete the history folder of" << id;
        }
    };
    co_await enc_io::run(std::move(remove));
}

QCoro::Task<void> TrashBin::deleteForever(QString noteId) {
    ctx_->requireMk(enc_errors::modificationsProhibited);
    const IndexRecord* r = index_.store.find(noteId);
    if (!r) throw enc_errors::recordMissing(noteId);
    // A live note goes through the trash first; deleting its record alone
    // would leave its files in "notes" with nothing pointing at them.
    if (!r->trashed) throw enc_errors::notInTrash(noteId);
    co_await deleteNoteFiles(noteId);
    index_.store.removeIf([&](const IndexRecord& x) { return x.id == noteId; });
    co_await index_.save();
}

QCoro::Task<int> TrashBin::deleteAll() {
    ctx_->requireMk(enc_errors::modificationsProhibited);
    QStringList ids;
    index_.store.forEach([&ids](const IndexRecord& r) {
        if (r.trashed) ids << r.id;
    });
    if (ids.isEmpty()) co_return 0;
    QSet<QString> deleted;
    for (const QString& id : ids) {
        try {
            co_await deleteNoteFiles(id);
            deleted.insert(id);
        } catch (const std::exception& e) {
            // The record stays in the trash so that the files can be
            // deleted later instead of lingering unlisted.
            qWarning().noquote() << "[EncryptedRepo] deleteAllTrashed kept" << id << ":" << e.what();
        }
    }
    if (deleted.isEmpty()) co_return 0;
    index_.store.removeIf([&](const IndexRecord& x) { return x.trashed && deleted.contains(x.id); });
    co_await index_.save();
    co_return static_cast<int>(deleted.size());
}

QList<IndexRecord> TrashBin::list() const {
    return index_.store.where([](const IndexRecord& r) { return r.trashed; });
}
