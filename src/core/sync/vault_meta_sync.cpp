#include "core/sync/vault_meta_sync.h"

#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

namespace tessik::detail_vault_meta_sync {

qint64 numberOf(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || it->is_null() || !it->is_number()) return 0;
    if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<qint64>();
    const double d = it->get<double>();
    return std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<qint64>(d) : 0;
}

QString idOf(const Json& record) {
    auto it = record.find("id");
    return it != record.end() && it->is_string() ? json::toQ(it->get<std::string>()) : QString();
}

QString plain(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || it->is_null()) return QStringLiteral("null");
    if (it->is_string()) return json::toQ(it->get<std::string>());
    return json::dumpString(*it);
}

QString joined(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return QString();
    QStringList parts;
    for (const Json& v : *it) parts << (v.is_string() ? json::toQ(v.get<std::string>()) : json::dumpString(v));
    return parts.join(QLatin1Char(','));
}

TypeError badRecord(const char* key) {
    return TypeError(QStringLiteral("Index record: \"%1\" has the wrong type").arg(QLatin1String(key)),
                     QStringLiteral("索引记录：\"%1\" 类型错误").arg(QLatin1String(key)));
}

// Keyed by id, later duplicates replacing earlier ones in place.
struct Keyed {
    QStringList order;
    QHash<QString, Json> byId;
};

Keyed keyed(const QList<Json>& records) {
    Keyed k;
    for (const Json& r : records) {
        const QString id = idOf(r);
        if (id.isEmpty()) continue;
        if (!k.byId.contains(id)) k.order << id;
        k.byId.insert(id, r);
    }
    return k;
}

}  // namespace tessik::detail_vault_meta_sync

namespace vault_meta_merge {

void mergeTitleField(Json& target, const Json& a, const Json& b) {
    namespace d = tessik::detail_vault_meta_sync;
    const qint64 ta = d::numberOf(a, "title_updated");
    const qint64 tb = d::numberOf(b, "title_updated");
    if (ta == 0 && tb == 0) return;
    const Json* from = ta > tb ? &a : tb > ta ? &b : nullptr;
    if (!from) return;
    const Json title = from->contains("title") ? from->at("title") : Json();
    const Json updated = from->at("title_updated");
    target["title"] = title;
    target["title_updated"] = updated;
}

void mergeWraps(Json& target, const Json& source) {
    auto sw = source.find("wraps");
    if (sw == source.end() || !sw->is_object()) return;
    auto hasNp = target.find("has_np");
    const bool keepsNp = hasNp != target.end() && hasNp->is_boolean() && hasNp->get<bool>();
    auto tw = target.find("wraps");
    if (tw == target.end() || !tw->is_object()) {
        // Even a record without wraps must not gain a note password it gave up.
        Json copy = Json::object();
        for (auto it = sw->begin(); it != sw->end(); ++it) {
            if (it.key() == "np" && !keepsNp) continue;
            copy[it.key()] = it.value();
        }
        target["wraps"] = std::move(copy);
        return;
    }
    for (auto it = sw->begin(); it != sw->end(); ++it) {
        if (tw->contains(it.key())) continue;
        if (it.key() == "np" && !keepsNp) continue;
        (*tw)[it.key()] = it.value();
    }
}

bool localWins(const Json& local, const Json& remote) {
    namespace d = tessik::detail_vault_meta_sync;
    return d::numberOf(local, "updated") >= d::numberOf(remote, "updated");
}

QList<Json> mergeVaultMetaItems(const QList<Json>& local, const QList<Json>& remote) {
    namespace d = tessik::detail_vault_meta_sync;
    if (remote.isEmpty()) return local;
    if (local.isEmpty()) return remote;
    const d::Keyed l = d::keyed(local);
    const d::Keyed r = d::keyed(remote);
    QList<Json> out;
    out.reserve(l.order.size() + r.order.size());
    for (const QString& id : l.order) {
        const Json& mine = l.byId[id];
        auto theirs = r.byId.constFind(id);
        if (theirs == r.byId.constEnd()) {
            out << mine;
            continue;
        }
        if (localWins(mine, *theirs)) {
            Json target = mine;
            mergeWraps(target, *theirs);
            mergeTitleField(target, mine, *theirs);
            out << target;
        } else {
            Json target = *theirs;
            mergeWraps(target, mine);
            mergeTitleField(target, mine, *theirs);
            out << target;
        }
    }
    for (const QString& id : r.order) {
        if (!l.byId.contains(id)) out << r.byId[id];
    }
    return out;
}

QString itemSig(const Json& record) {
    namespace d = tessik::detail_vault_meta_sync;
    QStringList wraps;
    auto w = record.find("wraps");
    if (w != record.end() && w->is_object()) {
        for (auto it = w->begin(); it != w->end(); ++it) wraps << json::toQ(it.key());
    }
    std::sort(wraps.begin(), wraps.end());
    return QStringList{d::plain(record, "id"), d::plain(record, "updated"), wraps.join(QLatin1Char(',')),
                       d::joined(record, "tags"), d::joined(record, "aliases")}
        .join(QLatin1Char(':'));
}

bool hasChanged(const QList<Json>& a, const QList<Json>& b) {
    QSet<QString> sa;
    QSet<QString> sb;
    for (const Json& r : a) sa.insert(itemSig(r));
    for (const Json& r : b) sb.insert(itemSig(r));
    return sa != sb;
}

void requireMergeable(const QList<Json>& records) {
    namespace d = tessik::detail_vault_meta_sync;
    for (const Json& r : records) {
        if (!r.is_object()) throw d::badRecord("record");
        auto present = [&r](const char* key) {
            auto it = r.find(key);
            return it != r.end() && !it->is_null() ? &*it : nullptr;
        };
        if (const Json* id = present("id"); id && !id->is_string()) throw d::badRecord("id");
        for (const char* key : {"updated", "title_updated"}) {
            if (const Json* v = present(key); v && !v->is_number()) throw d::badRecord(key);
        }
        for (const char* key : {"tags", "aliases"}) {
            if (const Json* v = present(key); v && !v->is_array()) throw d::badRecord(key);
        }
    }
}

}  // namespace vault_meta_merge

VaultMetaSync::VaultMetaSync(std::shared_ptr<const SyncEngineContext> ctx,
                             std::shared_ptr<const SyncIndexFiles> indexFiles)
    : ctx_(std::move(ctx)), indexFiles_(std::move(indexFiles)) {}

namespace tessik::detail_vault_meta_sync {

// Holds the context itself: a read left behind by a round that ended early
// runs to its end on its own.
QCoro::Task<VaultMetaSync::RemoteRead> readRemote(std::shared_ptr<const SyncEngineContext> ctx) {
    VaultMetaSync::RemoteRead out;
    try {
        out.text = co_await ctx->client->readVaultMeta(ctx->vaultId);
    } catch (...) {
        out.failure = std::current_exception();
    }
    co_return out;
}

}  // namespace tessik::detail_vault_meta_sync

QCoro::Task<VaultMetaSync::RemoteRead> VaultMetaSync::readAhead() const {
    if (!ctx_->hasEncryptedIndex) return []() -> QCoro::Task<RemoteRead> { co_return RemoteRead{}; }();
    return tessik::detail_vault_meta_sync::readRemote(ctx_);
}

QCoro::Task<void> VaultMetaSync::syncVaultMeta(QCoro::Task<RemoteRead>* ahead) {
    if (!ctx_->hasEncryptedIndex) {
        if (ahead) co_await std::move(*ahead);
        co_return;
    }
    const SyncCallbacks& cb = ctx_->callbacks;
    const IndexExport exported = cb.exportIndexItems ? cb.exportIndexItems() : IndexExport{};
    const QList<Json>& local = exported.items;
    QList<Json> remote;
    bool remotePresent = false;
    bool remoteReadable = false;
    // Text that does not open here (or a plain one where sealed ones were
    // seen) may hold other devices' records and key wraps: it stays as it is.
    bool remoteUnusable = false;
    try {
        RemoteRead read;
        if (ahead) {
            read = co_await std::move(*ahead);
        } else {
            read = co_await tessik::detail_vault_meta_sync::readRemote(ctx_);
        }
        if (read.failure) std::rethrow_exception(read.failure);
        const std::optional<QByteArray>& text = read.text;
        remoteReadable = true;
        if (text && !text->trimmed().isEmpty()) {
            // The sealed-index record is read while the text opens.
            QCoro::Task<SyncIndexFiles::SeenSealed> seeing = indexFiles_->seenSealedOrFailure();
            std::optional<EncryptedIndexCodec::Decoded> opened;
            std::exception_ptr openFailure;
            try {
                opened = co_await ctx_->codec->decodeDetailed(*text);
            } catch (...) {
                openFailure = std::current_exception();
            }
            const SyncIndexFiles::SeenSealed seen = co_await std::move(seeing);
            if (openFailure) std::rethrow_exception(openFailure);
            const EncryptedIndexCodec::Decoded& decoded = *opened;
            const bool seenSealed = seen.get();
            if (!decoded.sealed && seenSealed) {
                remoteUnusable = true;
                throw StateError(QStringLiteral("vault_meta.enc is not sealed although this remote was sealed before"),
                                 QStringLiteral("vault_meta.enc 未加密，而此远端此前是加密的"));
            }
            if (decoded.sealed && !decoded.opened) {
                remoteUnusable = true;
                throw StateError(QStringLiteral("vault_meta.enc does not open with this vault's key"),
                                 QStringLiteral("vault_meta.enc 无法用此库的密钥打开"));
            }
            auto items = decoded.value.find("items");
            if (items != decoded.value.end() && !items->is_null()) {
                if (!items->is_array()) throw TypeError(QStringLiteral("\"items\" is not a list"));
                for (const Json& item : *items) {
                    if (!item.is_object()) throw TypeError(QStringLiteral("an item is not an object"));
                    remote << item;
                }
            } else if (items == decoded.value.end()) {
                throw TypeError(QStringLiteral("no \"items\""), QStringLiteral("缺少 \"items\""));
            }
            remotePresent = true;
        }
    } catch (const std::exception& e) {
        remote.clear();
        ctx_->log(bilingual(QStringLiteral("[VaultMeta] Failed to read remote vault_meta.enc: %1"),
                            QStringLiteral("[VaultMeta] 读取远端 vault_meta.enc 失败: %1"))
                      .arg(failureMessage(e)));
    }

    vault_meta_merge::requireMergeable(local);
    vault_meta_merge::requireMergeable(remote);
    const QList<Json> merged = vault_meta_merge::mergeVaultMetaItems(local, remote);
    QList<Json> own = merged;
    if (cb.filterOwnItems) own = co_await cb.filterOwnItems(merged);

    if (vault_meta_merge::hasChanged(local, own) && cb.mergeIndexBack) {
        QString failure;
        try {
            co_await cb.mergeIndexBack(own, exported.mark);
            ctx_->log(bilingual(QStringLiteral("[VaultMeta] Local index updated via mergeIndexBack (%1 entries)"),
                                QStringLiteral("[VaultMeta] 本地 index 已更新 via mergeIndexBack (%1 条)"))
                          .arg(own.size()));
        } catch (const std::exception& e) {
            failure = failureMessage(e);
        }
        if (!failure.isNull()) {
            ctx_->error(bilingual(QStringLiteral("[VaultMeta] Failed to write local index.json.enc: %1"),
                                  QStringLiteral("[VaultMeta] 写入本地 index.json.enc 失败: %1"))
                            .arg(failure));
        }
    }

    if (!remoteReadable || remoteUnusable || merged.isEmpty()) co_return;
    if (remotePresent && !vault_meta_merge::hasChanged(remote, merged)) co_return;
    QString failure;
    try {
        Json doc = Json::object();
        doc["version"] = 1;
        Json items = Json::array();
        for (const Json& r : merged) items.push_back(r);
        doc["items"] = std::move(items);
        const QByteArray sealed = co_await ctx_->codec->encodeAsync(doc);
        co_await ctx_->client->writeVaultMeta(ctx_->vaultId, sealed);
        co_await indexFiles_->markRemoteSealed();
        ctx_->log(bilingual(QStringLiteral("[VaultMeta] Remote vault_meta.enc updated (%1 entries)"),
                            QStringLiteral("[VaultMeta] 远端 vault_meta.enc 已更新 (%1 条)"))
                      .arg(merged.size()));
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (!failure.isNull()) {
        ctx_->error(bilingual(QStringLiteral("[VaultMeta] Failed to upload vault_meta.enc: %1"),
                              QStringLiteral("[VaultMeta] 上传 vault_meta.enc 失败: %1"))
                        .arg(failure));
    }
}

QCoro::Task<std::optional<QList<Json>>> VaultMetaSync::remoteRecords() const {
    if (!ctx_->hasEncryptedIndex) co_return std::nullopt;
    const RemoteRead read = co_await tessik::detail_vault_meta_sync::readRemote(ctx_);
    if (read.failure || !read.text || read.text->trimmed().isEmpty()) co_return std::nullopt;
    QList<Json> records;
    try {
        const EncryptedIndexCodec::Decoded decoded = co_await ctx_->codec->decodeDetailed(*read.text);
        // Only records this vault's key vouches for decide anything.
        if (!decoded.sealed || !decoded.opened) co_return std::nullopt;
        auto items = decoded.value.find("items");
        if (items == decoded.value.end() || !items->is_array()) co_return std::nullopt;
        for (const Json& item : *items) {
            if (item.is_object()) records << item;
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[VaultMeta] remote records not read:" << e.what();
        co_return std::nullopt;
    }
    co_return records;
}
