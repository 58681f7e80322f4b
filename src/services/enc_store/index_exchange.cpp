// Index exchange with sync: the local records as JSON, the merged list taken
// back, and the test that tells records of another vault (a key that is not
// sealed under this vault's master key and no note file here) from ours.
#include "services/crypto_core/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/note_errors.h"
#include "services/enc_store/repo_io.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>

namespace {

bool noteJsonExistsIn(const VaultLayout& layout, const QString& id, bool trashed) {
    if (!vault_names::isSafePathPart(id)) return false;
    return QFileInfo::exists(trashed ? layout.trashFile(id, QStringLiteral(".json.enc"))
                                     : layout.noteFile(id, QStringLiteral(".json.enc")));
}

struct ScanItem {
    QString id;
    Json mkWrap;
    bool trashed = false;
};

}  // namespace

bool EncryptedRepo::isForeignVaultItem(const SecureBytes& mk, const QString& id, const Json& mkWrap,
                                       const NoteFileTest& noteFileExists, bool trashed) {
    if (id.isEmpty()) return false;
    try {
        if (!mkWrap.is_object()) return !noteFileExists(id, trashed);
        try {
            (void)crypto_core::unwrapDek(mk, Wrapped::fromJson(mkWrap));
            return false;
        } catch (const std::exception&) {
            return !noteFileExists(id, trashed);
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncStore] foreign check failed for" << id << ":" << e.what();
        return false;
    }
}

QList<Json> EncryptedRepo::filterDecryptableItems(const SecureBytes& mk, const QList<Json>& items,
                                                  const NoteFileTest& noteFileExists) {
    QList<Json> kept;
    for (const Json& item : items) {
        QString id;
        bool trashed = false;
        Json mkWrap;
        if (item.is_object()) {
            if (auto it = item.find("id"); it != item.end() && it->is_string()) id = json::toQ(it->get<std::string>());
            if (auto it = item.find("trashed"); it != item.end() && it->is_boolean()) trashed = it->get<bool>();
            if (auto w = item.find("wraps"); w != item.end() && w->is_object()) {
                if (auto m = w->find("mk"); m != w->end()) mkWrap = *m;
            }
        }
        if (!isForeignVaultItem(mk, id, mkWrap, noteFileExists, trashed)) kept << item;
    }
    return kept;
}

bool EncryptedRepo::noteJsonExistsForDiagnosis(const QString& id, bool trashed) const {
    return noteJsonExistsIn(layout_, id, trashed);
}

QList<Json> EncryptedRepo::exportIndexItemsForSync() const {
    QList<Json> out;
    out.reserve(static_cast<qsizetype>(records_.size()));
    for (const auto& r : records_) out << r->toJson();
    return out;
}

QCoro::Task<void> EncryptedRepo::mergeIndexFromSync(QList<Json> items) {
    auto self = shared_from_this();
    requireMk(enc_errors::modificationsProhibited);
    IndexRecordList incoming;
    incoming.reserve(static_cast<size_t>(items.size()));
    QSet<QString> incomingIds;
    for (const Json& item : items) {
        auto r = std::make_shared<IndexRecord>(IndexRecord::fromJson(item));
        incomingIds.insert(r->id);
        incoming.push_back(std::move(r));
    }
    IndexRecordList next;
    for (const auto& r : records_) {
        if (pendingInserts_.contains(r->id) && !incomingIds.contains(r->id)) next.push_back(r);
    }
    if (!next.empty()) {
        qDebug().noquote() << QStringLiteral("[EncStore] mergeIndexFromSync: preserving %1 pending insert(s)")
                                  .arg(next.size());
    }
    next.insert(next.end(), std::make_move_iterator(incoming.begin()), std::make_move_iterator(incoming.end()));
    records_ = std::move(next);
    co_await saveIndex();
}

QCoro::Task<QList<Json>> EncryptedRepo::filterOwnVaultItems(QList<Json> items) {
    auto self = shared_from_this();
    if (!mk_ || rotationInProgress_) co_return items;
    SecureBytes mk = *mk_;
    const VaultLayout layout = layout_;
    auto filter = [mk = std::move(mk), layout, items = std::move(items)] {
        const NoteFileTest test = [&layout](const QString& id, bool trashed) {
            return noteJsonExistsIn(layout, id, trashed);
        };
        return filterDecryptableItems(mk, items, test);
    };
    QList<Json> kept = co_await enc_io::run(std::move(filter));
    co_return kept;
}

QCoro::Task<QStringList> EncryptedRepo::foreignRecordIds() {
    auto self = shared_from_this();
    SecureBytes mk = requireMk(enc_errors::vaultNotUnlocked);
    std::vector<ScanItem> scan;
    QStringList idsBefore;
    scan.reserve(records_.size());
    for (const auto& r : records_) {
        scan.push_back({r->id, r->hasWrap("mk") ? r->wraps.at("mk") : Json(), r->trashed});
        idsBefore << r->id;
    }
    const VaultLayout layout = layout_;
    auto check = [mk = std::move(mk), layout, scan = std::move(scan)] {
        const NoteFileTest test = [&layout](const QString& id, bool trashed) {
            return noteJsonExistsIn(layout, id, trashed);
        };
        QStringList foreign;
        for (const ScanItem& item : scan) {
            if (isForeignVaultItem(mk, item.id, item.mkWrap, test, item.trashed)) foreign << item.id;
        }
        return foreign;
    };
    QStringList foreign = co_await enc_io::run(std::move(check));
    QStringList idsAfter;
    for (const auto& r : records_) idsAfter << r->id;
    if (idsAfter != idsBefore) throw enc_errors::indexChangedDuringScan();
    co_return foreign;
}

QCoro::Task<EncryptedRepo::ForeignIndexDiagnosis> EncryptedRepo::diagnoseForeignIndexEntries() {
    auto self = shared_from_this();
    requireMk(enc_errors::noMkForDiagnosis);
    const QStringList ids = co_await foreignRecordIds();
    const QSet<QString> foreign(ids.begin(), ids.end());
    ForeignIndexDiagnosis d;
    for (const auto& r : records_) {
        if (foreign.contains(r->id)) d.foreign << ForeignIndexEntry{r->id, r->title};
    }
    d.total = static_cast<int>(records_.size());
    co_return d;
}

QCoro::Task<int> EncryptedRepo::purgeForeignIndexEntries() {
    auto self = shared_from_this();
    requireMk(enc_errors::noMkForPurge);
    const QStringList ids = co_await foreignRecordIds();
    if (ids.isEmpty()) co_return 0;
    const QSet<QString> foreign(ids.begin(), ids.end());
    std::erase_if(records_, [&](const std::shared_ptr<IndexRecord>& r) { return foreign.contains(r->id); });
    co_await saveIndex();
    co_return static_cast<int>(foreign.size());
}
