// The vault index: one record per note, kept in memory as an ordered list
// and stored whole, sealed under the master key, in "index.json.enc".
#include "services/crypto_core/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/repo_io.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <algorithm>

namespace {

struct OpenedIndex {
    bool opened = false;
    IndexRecordList records;
};

QCoro::Task<void> saveDetached(std::shared_ptr<EncryptedRepo> repo) {
    try {
        co_await repo->saveIndexPublic();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncStore] deferred index save failed:" << e.what();
    }
}

}  // namespace

// ---- Load ------------------------------------------------------------------

QCoro::Task<void> EncryptedRepo::loadIndex() {
    auto self = shared_from_this();
    // While a password change runs, the records in memory are the truth: the
    // file is being re-sealed under the other key, and reading it now would
    // fail or put back records the change has already re-wrapped.
    if (rotationInProgress_) {
        qDebug().noquote() << "[EncryptedRepo] index reload skipped during a password change";
        co_return;
    }
    const QString path = layout_.indexEnc;
    auto read = [path] { return enc_io::readOrThrow(path); };
    const QByteArray bytes = co_await enc_io::run(std::move(read));
    // An unsealed index is taken only by the one-time migration at unlock.
    if (!index_codec::isSealed(bytes)) throw enc_errors::indexNotSealed();
    SecureBytes key = requireMk(enc_errors::vaultNotUnlocked);
    auto open = [key = std::move(key), bytes] {
        OpenedIndex out;
        std::optional<IndexRecordList> records = index_codec::openSealed(key, bytes);
        if (records) {
            out.opened = true;
            out.records = std::move(*records);
        }
        return out;
    };
    OpenedIndex result = co_await enc_io::run(std::move(open));
    if (!result.opened) {
        mk_.reset();
        throw enc_errors::masterKeyIncorrect();
    }
    adoptLoadedRecords(std::move(result.records));
    co_await markIndexSealed();
}

void EncryptedRepo::adoptLoadedRecords(IndexRecordList loaded) {
    IndexRecordList next;
    if (!pendingInserts_.isEmpty()) {
        QSet<QString> loadedIds;
        for (const auto& r : loaded) loadedIds.insert(r->id);
        QStringList kept;
        for (const auto& r : records_) {
            if (pendingInserts_.contains(r->id) && !loadedIds.contains(r->id)) {
                next.push_back(r);
                kept << r->id.left(8);
            }
        }
        if (!kept.isEmpty()) {
            qDebug().noquote() << QStringLiteral("[EncStore] loadIndex: preserving %1 pending insert(s) not yet on disk: %2")
                                      .arg(kept.size())
                                      .arg(kept.join(QStringLiteral(", ")));
            scheduleSave();
        }
    }
    if (next.empty()) {
        records_ = std::move(loaded);
        return;
    }
    next.reserve(next.size() + loaded.size());
    next.insert(next.end(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
    records_ = std::move(next);
}

void EncryptedRepo::scheduleSave() {
    std::weak_ptr<EncryptedRepo> weak = weak_from_this();
    QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
        if (auto repo = weak.lock()) saveDetached(repo);
    });
}

// ---- Save ------------------------------------------------------------------

QCoro::Task<void> EncryptedRepo::saveIndex() {
    auto self = shared_from_this();
    // Saves run one after another: a later one must never be overtaken by an
    // earlier one that holds an older list.
    QFuture<void> previous = lastSave_;
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    lastSave_ = gate->future();
    if (!previous.isFinished()) co_await previous;
    try {
        co_await saveIndexNow();
    } catch (...) {
        gate->finish();
        throw;
    }
    gate->finish();
}

QCoro::Task<void> EncryptedRepo::saveIndexNow() {
    SecureBytes key = requireMk(enc_errors::vaultNotUnlocked);
    std::vector<IndexRecord> copy;
    copy.reserve(records_.size());
    QSet<QString> included;
    for (const auto& r : records_) {
        r->hasNp = r->hasWrap("np");
        copy.push_back(*r);
        included.insert(r->id);
    }
    auto seal = [key = std::move(key), copy = std::move(copy)] {
        QByteArray plain = index_codec::encodeDocument(copy);
        QByteArray sealed = crypto_core::encryptBytesWithDek(key, plain);
        wipeBytes(plain);
        return sealed;
    };
    const QByteArray sealed = co_await enc_io::run(std::move(seal));
    co_await snapshotIndex();
    co_await sealMkIfChanged();
    co_await writeAtomic(layout_.indexEnc, sealed);
    // Only the inserts this save wrote stop being pending.
    pendingInserts_.subtract(included);
    co_await markIndexSealed();
}

QCoro::Task<void> EncryptedRepo::markIndexSealed() {
    if (indexSealedKnown_) co_return;
    const VaultLayout layout = layout_;
    const qint64 now = nowMs();
    auto mark = [layout, now] {
        if (!index_codec::readSealedMarker(layout)) index_codec::writeSealedMarker(layout, now);
    };
    try {
        co_await enc_io::run(std::move(mark));
        indexSealedKnown_ = true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncStore] could not record the sealed index in the key guard:" << e.what();
    }
}

QCoro::Task<bool> EncryptedRepo::indexWasSealedBefore() {
    if (indexSealedKnown_) co_return true;
    const VaultLayout layout = layout_;
    auto read = [layout] { return index_codec::readSealedMarker(layout); };
    const bool sealed = co_await enc_io::run(std::move(read));
    indexSealedKnown_ = sealed;
    co_return sealed;
}

// ---- Records ---------------------------------------------------------------

std::shared_ptr<IndexRecord> EncryptedRepo::findRecord(const QString& id) const {
    for (const auto& r : records_) {
        if (r->id == id) return r;
    }
    return nullptr;
}

QCoro::Task<std::shared_ptr<IndexRecord>> EncryptedRepo::getRecord(QString id) {
    auto self = shared_from_this();
    if (auto r = findRecord(id)) co_return r;
    co_await loadIndex();
    if (auto r = findRecord(id)) co_return r;
    const VaultLayout layout = layout_;
    auto look = [layout, id] {
        return std::make_pair(VaultLayout::anyNoteFileIn(layout.notesDir, id),
                              VaultLayout::anyNoteFileIn(layout.trashDir, id));
    };
    const auto [inNotes, inTrash] = co_await enc_io::run(std::move(look));
    qWarning().noquote() << QStringLiteral("[GhostDiag] _getRecord MISSING id=%1 indexLen=%2 fileInNotes=%3 "
                                           "fileInTrash=%4 wasPendingInsert=%5")
                                .arg(id)
                                .arg(records_.size())
                                .arg(inNotes ? "true" : "false", inTrash ? "true" : "false",
                                     pendingInserts_.contains(id) ? "true" : "false");
    throw enc_errors::recordMissing(id);
}

void EncryptedRepo::insertIndexRecord(IndexRecord record) {
    vault_names::requireSafePathPart(record.id, "note id");
    pendingInserts_.insert(record.id);
    records_.insert(records_.begin(), std::make_shared<IndexRecord>(std::move(record)));
}

QCoro::Task<void> EncryptedRepo::atomicSavePublic(QString path, QByteArray data) {
    co_await writeAtomic(std::move(path), std::move(data));
}

QList<IndexRecord> EncryptedRepo::allRecords() const {
    QList<IndexRecord> out;
    out.reserve(static_cast<qsizetype>(records_.size()));
    for (const auto& r : records_) out.push_back(*r);
    return out;
}

std::optional<IndexRecord> EncryptedRepo::recordCopy(const QString& id) const {
    if (auto r = findRecord(id)) return *r;
    return std::nullopt;
}

QCoro::Task<QList<IndexRecord>> EncryptedRepo::list() {
    auto self = shared_from_this();
    if (!mk_) {
        try {
            co_await ensureUnlocked(enc_errors::reasonViewNotes());
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncStore] list while locked:" << e.what();
        }
    }
    QList<IndexRecord> out;
    for (const auto& r : records_) {
        if (!r->trashed) out.push_back(*r);
    }
    co_return out;
}

QCoro::Task<void> EncryptedRepo::updateIndexMeta(QString id, Updater updater) {
    auto self = shared_from_this();
    // Checked before the updater runs, so a locked vault's records in memory
    // never drift from the file.
    requireMk(enc_errors::vaultNotUnlocked);
    std::shared_ptr<IndexRecord> r = findRecord(id);
    if (!r) co_return;
    updater(*r);
    r->updated = nowMs();
    co_await saveIndex();
}

QCoro::Task<void> EncryptedRepo::batchUpdateMeta(QList<QPair<QString, Updater>> updates, bool preserveUpdatedMs) {
    auto self = shared_from_this();
    requireMk(enc_errors::modificationsProhibited);
    if (updates.isEmpty()) co_return;
    const qint64 now = nowMs();
    for (auto& [id, updater] : updates) {
        std::shared_ptr<IndexRecord> r = findRecord(id);
        if (!r) continue;
        updater(*r);
        if (!preserveUpdatedMs) r->updated = now;
    }
    co_await saveIndex();
}

QCoro::Task<void> EncryptedRepo::updateCreatedMs(QString id, QDate date) {
    auto self = shared_from_this();
    co_await ensureUnlocked(enc_errors::reasonModifyCreated());
    std::shared_ptr<IndexRecord> r = findRecord(id);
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
    r->created = ms;
    r->updated = nowMs();
    co_await saveIndex();
}

// ---- Orphans ---------------------------------------------------------------

QCoro::Task<int> EncryptedRepo::pruneOrphanedRecords() {
    auto self = shared_from_this();
    if (!mk_) co_return 0;
    QStringList ids;
    for (const auto& r : records_) {
        if (!r->trashed) ids << r->id;
    }
    const QString notesDir = layout_.notesDir;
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
    std::erase_if(records_, [&](const std::shared_ptr<IndexRecord>& r) { return gone.contains(r->id); });
    co_await saveIndex();
    co_return static_cast<int>(n);
}
