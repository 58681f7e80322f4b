// The index operations of the repository's callers, over IndexStore: lookups
// with one reload, updates, listing, creation dates and orphans.
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"
#include "services/enc_store/index_codec.h"
#include "utils/thread_hand_over.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_file_writes.h"
#include "foundation/io/atomic_file.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"

#include <QtCore/QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QTimer>

#include <algorithm>

namespace tessik::detail_index_access {

QCoro::Task<void> saveDetached(std::shared_ptr<EncryptedRepo> repo) {
    try {
        co_await repo->saveIndexPublic();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncStore] deferred index save failed:" << e.what();
    }
}

}  // namespace tessik::detail_index_access

// ---- Load and save ---------------------------------------------------------

QCoro::Task<void> EncryptedRepo::loadIndex() {
    auto self = shared_from_this();
    // While a password change runs, the records in memory are the truth: the
    // file is being re-sealed under the other key, and reading it now would
    // fail or put back records the change has already re-wrapped.
    if (ctx_->rotationInProgress || ctx_->rotationBusy) {
        qDebug().noquote() << "[EncryptedRepo] index reload skipped during a password change";
        co_return;
    }
    const bool keptMemory = co_await parts_->index_.reload();
    // What memory kept over the file goes to disk soon.
    if (keptMemory) parts_->scheduleSave();
    co_await parts_->markIndexSealed();
}

void EncryptedRepo::Parts::scheduleSave() {
    std::weak_ptr<EncryptedRepo> weak = repo_.weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
        if (auto repo = weak.lock()) tessik::detail_index_access::saveDetached(repo);
    });
}

QCoro::Task<void> EncryptedRepo::saveIndex(bool afterThisTurn) {
    auto self = shared_from_this();
    co_await parts_->index_.save(false, afterThisTurn);
    co_await parts_->markIndexSealed();
}

QCoro::Task<void> EncryptedRepo::Parts::markIndexSealed() {
    if (ctx_->indexSealedKnown) co_return;
    const VaultLayout layout = ctx_->layout;
    const qint64 now = repo_.nowMs();
    auto mark = [layout, now] {
        if (!index_codec::readSealedMarker(layout)) index_codec::writeSealedMarker(layout, now);
    };
    try {
        co_await enc_io::run(std::move(mark));
        ctx_->indexSealedKnown = true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncStore] could not record the sealed index in the key guard:" << e.what();
    }
}

QCoro::Task<bool> EncryptedRepo::Parts::indexWasSealedBefore() {
    if (ctx_->indexSealedKnown) co_return true;
    const VaultLayout layout = ctx_->layout;
    auto read = [layout] { return index_codec::readSealedMarker(layout); };
    const bool sealed = co_await enc_io::run(std::move(read));
    ctx_->indexSealedKnown = sealed;
    co_return sealed;
}

// ---- Records ---------------------------------------------------------------

QCoro::Task<std::shared_ptr<IndexRecord>> EncryptedRepo::getRecord(QString id) {
    auto self = shared_from_this();
    if (const IndexRecord* r = findRecord(id)) co_return std::make_shared<IndexRecord>(*r);
    co_await loadIndex();
    if (const IndexRecord* r = findRecord(id)) co_return std::make_shared<IndexRecord>(*r);
    const VaultLayout layout = ctx_->layout;
    auto look = [layout, id] {
        return std::make_pair(VaultLayout::anyNoteFileIn(layout.notesDir, id),
                              VaultLayout::anyNoteFileIn(layout.trashDir, id));
    };
    const auto [inNotes, inTrash] = co_await enc_io::run(std::move(look));
    qWarning().noquote() << QStringLiteral("[GhostDiag] _getRecord MISSING id=%1 indexLen=%2 fileInNotes=%3 "
                                           "fileInTrash=%4 wasPendingInsert=%5")
                                .arg(id)
                                .arg(parts_->index_.size())
                                .arg(inNotes ? "true" : "false", inTrash ? "true" : "false",
                                     parts_->index_.isPendingInsert(id) ? "true" : "false");
    throw enc_errors::recordMissing(id);
}

void EncryptedRepo::insertIndexRecord(IndexRecord record) {
    vault_names::requireSafePathPart(record.id, "note id");
    parts_->index_.insertFront(std::move(record), true);
}

VaultFileWrites EncryptedRepo::fileWrites() { return VaultFileWrites(shared_from_this()); }

QCoro::Task<void> VaultFileWrites::atomicSavePublic(QString path, QByteArray data) {
    return save(repo_, std::move(path), std::move(data));
}

QCoro::Task<void> VaultFileWrites::save(std::shared_ptr<EncryptedRepo> repo, QString path, QByteArray data) {
    co_await repo->writeAtomic(std::move(path), std::move(data));
}

QCoro::Task<void> VaultFileWrites::writeDurableWithIndex(QString path, QByteArray data) {
    return writeDurable(repo_, std::move(path), std::move(data));
}

QCoro::Task<void> VaultFileWrites::writeDurable(std::shared_ptr<EncryptedRepo> repo, QString path, QByteArray data) {
    // A writer a caller handed in is used whole, with its own flushes.
    if (!repo->ctx_->plainWrites) {
        co_await repo->writeAtomic(std::move(path), std::move(data));
        co_return;
    }
    AtomicWriter writer;
    QFuture<void> written = writer.writeUnsynced(path, data);
    try {
        co_await written;
    } catch (...) {
        // The failure was made on the writer's thread.
        thread_hand_over::takenOver(written);
        throw;
    }
    thread_hand_over::takenOver(written);
    repo->ctx_->unsyncedWrites.append(path);
}

bool VaultFileWrites::writesUnsyncedDirectly() const { return repo_->ctx_->plainWrites; }

void VaultFileWrites::addUnsyncedWrite(const QString& path) { repo_->ctx_->unsyncedWrites.append(path); }

QList<IndexRecord> EncryptedRepo::allRecords() const { return parts_->index_.all(); }

QStringList EncryptedRepo::recordIds() const { return parts_->index_.ids(); }

std::optional<IndexRecord> EncryptedRepo::recordCopy(const QString& id) const { return parts_->index_.copy(id); }

const IndexRecord* EncryptedRepo::findRecord(const QString& id) const { return parts_->index_.find(id); }

bool EncryptedRepo::isPendingInsert(const QString& id) const { return parts_->index_.isPendingInsert(id); }

int EncryptedRepo::recordCount() const { return parts_->index_.size(); }

void EncryptedRepo::prepareIndexSave() { parts_->index_.encodeMissing(); }

QCoro::Task<void> EncryptedRepo::indexSavesDone() { return parts_->index_.settled(); }

namespace {

// A list asks for the vault once when it is locked; what it lists then is
// whatever the index holds.
QCoro::Task<void> unlockToList(std::shared_ptr<EncryptedRepo> repo) {
    try {
        co_await repo->ensureUnlocked(enc_errors::reasonViewNotes());
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncStore] list while locked:" << e.what();
    }
}

}  // namespace

QCoro::Task<QList<IndexRecord>> EncryptedRepo::list() {
    auto self = shared_from_this();
    if (!ctx_->mk) co_await unlockToList(self);
    co_return parts_->index_.where([](const IndexRecord& r) { return !r.trashed; });
}

QCoro::Task<void> EncryptedRepo::visitListed(std::function<void(const IndexRecord&)> visit) {
    auto self = shared_from_this();
    if (!ctx_->mk) co_await unlockToList(self);
    parts_->index_.forEach([&](const IndexRecord& r) {
        if (!r.trashed) visit(r);
    });
}

QCoro::Task<std::vector<EncryptedRepo::ListedNote>> EncryptedRepo::listBriefly(QStringList* everyId) {
    auto self = shared_from_this();
    if (!ctx_->mk) co_await unlockToList(self);
    std::vector<ListedNote> out;
    out.reserve(static_cast<std::size_t>(parts_->index_.size()));
    if (everyId) {
        everyId->clear();
        everyId->reserve(parts_->index_.size());
    }
    const quint64 listedAt = parts_->index_.editMark();
    parts_->index_.forEach([&](const IndexRecord& r) {
        if (everyId) *everyId << r.id;
        if (r.trashed) return;
        const bool np = r.hasWrap("np");
        ListedNote& listed = out.emplace_back(ListedNote{r.id, r.title, np || r.hasNp, std::nullopt, listedAt});
        // As readPrimaryViewingMany asks of a record it looks up.
        if (!np && r.hasWrap("mk")) listed.vaultWraps = r.wraps;
    });
    co_return out;
}

QCoro::Task<void> EncryptedRepo::updateIndexMeta(QString id, Updater updater) {
    auto self = shared_from_this();
    // Checked before the updater runs, so a locked vault's records in memory
    // never drift from the file.
    requireMk(enc_errors::vaultNotUnlocked);
    const qint64 now = nowMs();
    const bool found = parts_->index_.update(id, [&](IndexRecord& r) {
        updater(r);
        r.updated = now;
    });
    if (!found) co_return;
    co_await saveIndex();
}

QCoro::Task<void> EncryptedRepo::batchUpdateMeta(QList<QPair<QString, Updater>> updates, bool preserveUpdatedMs) {
    auto self = shared_from_this();
    requireMk(enc_errors::modificationsProhibited);
    if (updates.isEmpty()) co_return;
    const qint64 now = nowMs();
    // Not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& update : updates) {
        const Updater& updater = update.second;
        parts_->index_.update(update.first, [&](IndexRecord& r) {
            updater(r);
            if (!preserveUpdatedMs) r.updated = now;
        });
    }
    co_await saveIndex();
}

QCoro::Task<void> EncryptedRepo::updateCreatedMs(QString id, QDate date) {
    auto self = shared_from_this();
    co_await ensureUnlocked(enc_errors::reasonModifyCreated());
    const IndexRecord* r = findRecord(id);
    if (!r) throw enc_errors::recordMissing(id);
    if (!date.isValid()) {
        throw ArgumentError(QStringLiteral("Invalid creation date"), QStringLiteral("创建日期无效"));
    }
    QTime timeOfDay(0, 0);
    if (r->created > 0) timeOfDay = QDateTime::fromMSecsSinceEpoch(r->created).time();
    qint64 ms = QDateTime(date, timeOfDay).toMSecsSinceEpoch();
    const qint64 lo = QDateTime(QDate(1970, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 hi = QDateTime(QDate(2100, 1, 1), QTime(0, 0)).toMSecsSinceEpoch() - 1;
    ms = std::clamp(ms, lo, hi);
    const qint64 now = nowMs();
    parts_->index_.update(id, [ms, now](IndexRecord& rec) {
        rec.created = ms;
        rec.updated = now;
    });
    co_await saveIndex();
}

// ---- Orphans ---------------------------------------------------------------

QCoro::Task<int> EncryptedRepo::pruneOrphanedRecords() {
    auto self = shared_from_this();
    if (!ctx_->mk) co_return 0;
    QStringList ids;
    parts_->index_.forEach([&ids](const IndexRecord& r) {
        if (!r.trashed) ids << r.id;
    });
    const QString notesDir = ctx_->layout.notesDir;
    auto check = [ids, notesDir] {
        QStringList orphans;
        for (const QString& id : ids) {
            if (!VaultLayout::anyNoteFileIn(notesDir, id)) orphans << id;
        }
        return orphans;
    };
    const QStringList orphans = co_await enc_io::run(std::move(check));
    const qsizetype n = orphans.size();
    const qsizetype m = ids.size();
    if (n == 0) co_return 0;
    const double ratio = static_cast<double>(n) / static_cast<double>(m);
    if (n == m || (n >= 4 && ratio >= 0.5)) {
        qWarning().noquote() << QStringLiteral("[GhostDiag] pruneOrphanedRecords ABORTED: %1/%2 records appear "
                                               "orphaned (ratio %3); treating as transient filesystem-view "
                                               "false-negative — index left intact. notesDir=%4")
                                    .arg(n)
                                    .arg(m)
                                    .arg(ratio, 0, 'f', 2)
                                    .arg(notesDir);
        co_return 0;
    }
    qWarning().noquote() << QStringLiteral("[GhostDiag] pruneOrphanedRecords removing %1 orphan(s): %2")
                                .arg(n)
                                .arg(orphans.join(QStringLiteral(", ")));
    const QSet<QString> gone(orphans.begin(), orphans.end());
    parts_->index_.removeIf([&](const IndexRecord& r) { return gone.contains(r.id); });
    co_await saveIndex();
    co_return static_cast<int>(n);
}

// ---- Saves that the caller does not wait for -------------------------------

namespace tessik::detail_index_access {

QCoro::Task<void> watchSave(std::weak_ptr<EncryptedRepo> weak, QCoro::Task<void> saving, void (*failed)(EncryptedRepo&, const QString&)) {
    QString why;
    try {
        co_await saving;
        co_return;
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    } catch (...) {
        why = QStringLiteral("unknown error");
    }
    if (std::shared_ptr<EncryptedRepo> repo = weak.lock()) failed(*repo, why);
}

constexpr int kFirstIndexRetryMs = 2000;
constexpr int kMaxIndexRetryMs = 60000;

}  // namespace tessik::detail_index_access

void EncryptedRepo::Parts::keepSaving(QCoro::Task<void> saving) {
    tessik::detail_index_access::watchSave(repo_.weak_from_this(), std::move(saving),
                                           [](EncryptedRepo& r, const QString& why) { r.parts_->indexSaveFailed(why); });
}

void EncryptedRepo::Parts::indexSaveFailed(const QString& why) {
    namespace d = tessik::detail_index_access;
    if (!ctx_->mk) {
        // Locked before it could write: the notes stay listed as unsaved and
        // the next unlock puts their records right; nothing is lost to tell.
        qDebug().noquote() << "[EncStore] index save ended by the lock; its notes stay listed as unsaved:" << why;
        return;
    }
    qWarning().noquote() << "[EncStore] index save failed; the notes are written and it is tried again:" << why;
    // Told once per run of failures, not at every retry.
    if (indexRetryMs_ == 0) {
        SignalService::instance().post(
            SignalService::SignalType::error,
            bilingual(QStringLiteral("The note list could not be saved (your notes are saved); trying again: "),
                      QStringLiteral("笔记列表未能保存（笔记本身已保存），正在重试：")) +
                why);
    }
    indexRetryMs_ = indexRetryMs_ ? std::min(indexRetryMs_ * 2, d::kMaxIndexRetryMs) : d::kFirstIndexRetryMs;
    if (indexRetryArmed_) return;
    indexRetryArmed_ = true;
    std::weak_ptr<EncryptedRepo> weak = repo_.weak_from_this();
    QTimer::singleShot(indexRetryMs_, QCoreApplication::instance(), [weak] {
        if (std::shared_ptr<EncryptedRepo> repo = weak.lock()) repo->parts_->retryIndexSave();
    });
}

void EncryptedRepo::Parts::retryIndexSave() {
    indexRetryArmed_ = false;
    // Locked, or saved by a later save meanwhile: nothing to try. A locked
    // vault's unsaved notes are put right at its next unlock.
    if (!ctx_->mk || !index_.hasUnsavedChanges()) {
        indexRetryMs_ = 0;
        return;
    }
    keepSaving(repo_.saveIndex());
}

QCoro::Task<void> EncryptedRepo::settleIndex() {
    auto self = shared_from_this();
    co_await parts_->index_.settled();
    if (!ctx_->mk || ctx_->rotationBusy) co_return;
    co_await parts_->saveIndexAndClearUnsaved(parts_->index_.hasUnsavedChanges());
}

QCoro::Task<void> EncryptedRepo::Parts::saveIndexAndClearUnsaved(bool save) {
    auto self = repo_.shared_from_this();
    if (save) {
        try {
            co_await repo_.saveIndex();
        } catch (const std::exception& e) {
            indexSaveFailed(QString::fromUtf8(e.what()));
            co_return;
        }
    }
    try {
        co_await unsaved_.tidy();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncStore] the list of unsaved records was not cleared:" << e.what();
    }
}

QCoro::Task<void> EncryptedRepo::settleIndexOf(QString folder) {
    std::shared_ptr<EncryptedRepo> repo;
    try {
        repo = to();
    } catch (const StateError&) {
        co_return;
    }
    if (QDir::cleanPath(QDir(folder).absolutePath()) != repo->rootPath()) co_return;
    co_await repo->settleIndex();
}
