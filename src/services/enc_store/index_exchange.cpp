#include "services/enc_store/index_exchange.h"

#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"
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

bool VaultIndexExchange::isForeignVaultItem(const SecureBytes& mk, const QString& id, const Json& mkWrap,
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

QList<Json> VaultIndexExchange::filterDecryptableItems(const SecureBytes& mk, const QList<Json>& items,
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

VaultIndexExchange EncryptedRepo::indexExchange() { return VaultIndexExchange(shared_from_this()); }

bool VaultIndexExchange::noteJsonExistsForDiagnosis(const QString& id, bool trashed) const {
    return noteJsonExistsIn(repo_->ctx_->layout, id, trashed);
}

QList<Json> VaultIndexExchange::exportIndexItemsForSync() const {
    QList<Json> out;
    out.reserve(repo_->parts_->index_.size());
    repo_->parts_->index_.forEach([&out](const IndexRecord& r) { out << r.toJson(); });
    return out;
}

quint64 VaultIndexExchange::indexChangeMark() const { return repo_->parts_->index_.changeMark(); }

QCoro::Task<void> VaultIndexExchange::mergeIndexFromSync(QList<Json> items, std::optional<quint64> keepChangesAfter) {
    return merge(repo_, std::move(items), keepChangesAfter);
}

QCoro::Task<QList<Json>> VaultIndexExchange::filterOwnVaultItems(QList<Json> items) {
    return filterOwn(repo_, std::move(items));
}

QCoro::Task<VaultIndexExchange::ForeignIndexDiagnosis> VaultIndexExchange::diagnoseForeignIndexEntries() {
    return diagnose(repo_);
}

QCoro::Task<int> VaultIndexExchange::purgeForeignIndexEntries() { return purge(repo_); }

QCoro::Task<void> VaultIndexExchange::merge(std::shared_ptr<EncryptedRepo> repo, QList<Json> items,
                                            std::optional<quint64> keepChangesAfter) {
    repo->requireMk(enc_errors::modificationsProhibited);
    std::vector<IndexRecord> incoming;
    incoming.reserve(static_cast<size_t>(items.size()));
    for (const Json& item : items) incoming.push_back(IndexRecord::fromJson(item));
    repo->parts_->index_.replaceBySync(std::move(incoming), keepChangesAfter);
    co_await repo->saveIndex();
}

QCoro::Task<QList<Json>> VaultIndexExchange::filterOwn(std::shared_ptr<EncryptedRepo> repo, QList<Json> items) {
    if (!repo->ctx_->mk || repo->ctx_->rotationInProgress) co_return items;
    SecureBytes mk = *repo->ctx_->mk;
    const VaultLayout layout = repo->ctx_->layout;
    auto filter = [mk = std::move(mk), layout, items = std::move(items)] {
        const NoteFileTest test = [&layout](const QString& id, bool trashed) {
            return noteJsonExistsIn(layout, id, trashed);
        };
        return filterDecryptableItems(mk, items, test);
    };
    QList<Json> kept = co_await enc_io::run(std::move(filter));
    co_return kept;
}

QCoro::Task<QStringList> VaultIndexExchange::foreignRecordIds(std::shared_ptr<EncryptedRepo> repo) {
    SecureBytes mk = repo->requireMk(enc_errors::vaultNotUnlocked);
    std::vector<ScanItem> scan;
    scan.reserve(static_cast<size_t>(repo->parts_->index_.size()));
    repo->parts_->index_.forEach([&scan](const IndexRecord& r) {
        scan.push_back({r.id, r.hasWrap("mk") ? r.wraps.at("mk") : Json(), r.trashed});
    });
    const QStringList idsBefore = repo->parts_->index_.ids();
    const VaultLayout layout = repo->ctx_->layout;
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
    if (repo->parts_->index_.ids() != idsBefore) throw enc_errors::indexChangedDuringScan();
    co_return foreign;
}

QCoro::Task<VaultIndexExchange::ForeignIndexDiagnosis> VaultIndexExchange::diagnose(
    std::shared_ptr<EncryptedRepo> repo) {
    repo->requireMk(enc_errors::noMkForDiagnosis);
    const QStringList ids = co_await foreignRecordIds(repo);
    const QSet<QString> foreign(ids.begin(), ids.end());
    ForeignIndexDiagnosis d;
    repo->parts_->index_.forEach([&](const IndexRecord& r) {
        if (foreign.contains(r.id)) d.foreign << ForeignIndexEntry{r.id, r.title};
    });
    d.total = repo->parts_->index_.size();
    co_return d;
}

QCoro::Task<int> VaultIndexExchange::purge(std::shared_ptr<EncryptedRepo> repo) {
    repo->requireMk(enc_errors::noMkForPurge);
    const QStringList ids = co_await foreignRecordIds(repo);
    if (ids.isEmpty()) co_return 0;
    const QSet<QString> foreign(ids.begin(), ids.end());
    repo->parts_->index_.removeIf([&](const IndexRecord& r) { return foreign.contains(r.id); });
    co_await repo->saveIndex();
    co_return static_cast<int>(foreign.size());
}
