#include "core/vault/cross_vault_transfer.h"

#include "foundation/io/atomic_file.h"
#include "foundation/crypto/crypto_core.h"
#include "foundation/crypto/key_formats.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/vault_attachments.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_layout.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/file_service/file_service.h"
#include "utils/coro.h"
#include "utils/errors.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLockFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>

namespace {

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

StateError npRequired() {
    return StateError(QStringLiteral("This note is locked with its own password. Unlock it before moving or copying "
                                     "it to another vault."),
                      QStringLiteral("此笔记设有独立密码。请先解锁，再将其移动或复制到其他笔记库。"),
                      QStringLiteral("np_required"));
}

StateError targetIndexMissing(bool holdsNotes) {
    if (holdsNotes) {
        return StateError(QStringLiteral("The target vault's index is missing. Open that vault to repair it first."),
                          QStringLiteral("目标笔记库的索引缺失。请先打开该库进行修复。"),
                          QStringLiteral("target_index_missing"));
    }
    return StateError(QStringLiteral("The target vault has never been opened. Open it once before moving notes into it."),
                      QStringLiteral("目标笔记库尚未打开过。请先打开一次，再向其中移动笔记。"),
                      QStringLiteral("target_index_missing"));
}

StateError cannotReadIndex(const QString& error) {
    return StateError(QStringLiteral("Cannot read target vault index: ") + error,
                      QStringLiteral("无法读取目标笔记库的索引：") + error, QStringLiteral("target_index_unreadable"));
}

// The open vault keeps its index in memory and rewrites it on its next save,
// which would drop a record written beside it; a note is copied within a
// vault by duplicating it instead.
void refuseTheOpenVault(const VaultLayout& target) {
    std::shared_ptr<EncryptedRepo> open;
    try {
        open = EncryptedRepo::to();
    } catch (const AppError&) {
        return;
    }
    const QString openRoot = QFileInfo(open->layout().root).canonicalFilePath();
    if (openRoot.isEmpty() || openRoot != QFileInfo(target.root).canonicalFilePath()) return;
    throw StateError(QStringLiteral("The target is the vault that is open here; choose another vault"),
                     QStringLiteral("目标就是当前打开的笔记库，请选择另一个笔记库"), QStringLiteral("target_is_open_vault"));
}

// The previous index beside the target vault's own snapshots, so that the
// vault can put it back if this import went wrong.
void snapshotIndex(const VaultLayout& layout, const QByteArray& index) {
    enc_io::makePath(layout.indexSnapshotsDir);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = QDir(layout.indexSnapshotsDir).filePath(stamp + QStringLiteral(".enc"));
    for (int n = 1; QFileInfo::exists(target); ++n) {
        target = QDir(layout.indexSnapshotsDir).filePath(stamp + QStringLiteral("-%1.enc").arg(n));
    }
    enc_io::writeReplacing(target, index);
}

struct ImportJob {
    VaultLayout layout;
    SecureBytes mk;
    SecureBytes dek;
    QString noteId;
    QByteArray documentJson;
    QMap<QString, QByteArray> attachments;
    QMap<QString, QByteArray> decorations;
    Json record;

    void run() const {
        enc_io::makePath(layout.keyguardDir);
        // Imports into one vault run one at a time, also across processes.
        QLockFile lock(QDir(layout.keyguardDir).filePath(QStringLiteral("index.lock")));
        lock.setStaleLockTime(60000);
        if (!lock.tryLock(20000)) {
            throw StateError(QStringLiteral("The target vault is busy with another transfer"),
                             QStringLiteral("目标笔记库正忙于另一次转移"), QStringLiteral("target_busy"));
        }

        // The index is proven first: nothing is written into a vault whose
        // index this key does not open.
        const std::optional<QByteArray> index = enc_io::readIfExists(layout.indexEnc);
        if (!index) throw targetIndexMissing(layout.holdsVaultContent());
        Json items = Json::array();
        try {
            const std::optional<Json> doc = json::parseObject(crypto_core::decryptBytesWithDek(mk, *index));
            if (!doc) throw TypeError(QStringLiteral("the index is not a JSON object"));
            if (auto it = doc->find("items"); it != doc->end()) {
                if (!it->is_array()) throw TypeError(QStringLiteral("\"items\" is not a list"));
                for (const Json& item : *it) {
                    if (!item.is_object()) throw TypeError(QStringLiteral("an index item is not an object"));
                    items.push_back(item);
                }
            }
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            qWarning().noquote() << "[CrossVaultTransfer] Error reading target index: " + error;
            throw cannotReadIndex(error);
        }

        enc_io::makePath(layout.notesDir);
        enc_io::writeReplacing(layout.noteFile(noteId, QStringLiteral(".json.enc")), crypto_core::encryptBytesWithDek(dek, documentJson));

        if (!attachments.isEmpty()) {
            const QString dir = QDir(layout.attRoot).filePath(noteId);
            enc_io::makePath(dir);
            for (auto it = attachments.begin(); it != attachments.end(); ++it) {
                const QString name = it.key().section(QLatin1Char('/'), -1);
                if (!vault_names::isSafePathPart(name)) {
                    qWarning().noquote() << "[CrossVaultTransfer] Skip attachment with unsafe name: " + it.key();
                    continue;
                }
                enc_io::writeReplacing(QDir(dir).filePath(name + QStringLiteral(".enc")), crypto_core::encryptBytesWithDek(dek, it.value()));
            }
        }

        if (!decorations.isEmpty()) {
            const QString dir = layout.decorationBlobsDir;
            enc_io::makePath(dir);
            for (auto it = decorations.begin(); it != decorations.end(); ++it) {
                const QString hash = it.key();
                if (!vault_names::isSha256Hex(hash)) {
                    qWarning().noquote() << "[CrossVaultTransfer] Skip blob with invalid sha256 key: " + hash;
                    continue;
                }
                try {
                    const QByteArray nonce = QByteArray::fromHex(hash.left(24).toLatin1());
                    const QByteArray sealed = crypto_core::encryptBytesWithDekDeterministic(mk, it.value(), nonce);
                    enc_io::writeReplacing(QDir(dir).filePath(hash + QStringLiteral(".png.enc.json")), sealed);
                } catch (const ArgumentError& e) {
                    // Bytes that are not the named image would reuse a nonce under the key.
                    qWarning().noquote() << "[CrossVaultTransfer] Skip decoration blob " + hash.left(8) + "…: " + e.en();
                }
            }
        }

        snapshotIndex(layout, *index);
        items.insert(items.begin(), record);
        Json doc = Json::object();
        doc["version"] = 1;
        doc["items"] = std::move(items);
        enc_io::writeReplacing(layout.indexEnc, crypto_core::encryptBytesWithDek(mk, json::dump(doc)));
    }
};

}  // namespace

QString CrossVaultTransfer::readVaultLabel(const QString& vaultPath) {
    const QString fallback = QFileInfo(QDir::cleanPath(vaultPath)).fileName();
    QFile f(QDir(vaultPath).filePath(QStringLiteral(".sync/vault.label")));
    if (!f.open(QIODevice::ReadOnly)) return fallback;
    const QString label = QString::fromUtf8(f.readAll()).trimmed();
    return label.isEmpty() ? fallback : label;
}

bool CrossVaultTransfer::isEncryptedVault(const QString& vaultPath) {
    return QFileInfo::exists(QDir(vaultPath).filePath(QStringLiteral("mk.json")));
}

Json CrossVaultTransfer::deepCopyAndReId(const Json& document) {
    Json d = document;
    if (!d.is_object()) return d;
    std::map<std::string, std::string> newIds;
    if (auto doc = d.find("doc"); doc != d.end() && doc->is_object()) {
        if (auto blocks = doc->find("blocks"); blocks != doc->end() && blocks->is_object()) {
            Json renamed = Json::object();
            for (const auto& [oldId, block] : blocks->items()) {
                const std::string id = json::toStd(newId());
                newIds[oldId] = id;
                Json copy = block;
                if (copy.is_object()) copy["id"] = id;
                renamed[id] = std::move(copy);
            }
            *blocks = std::move(renamed);
        }
        if (auto root = doc->find("root"); root != doc->end() && root->is_array()) {
            for (Json& id : *root) {
                if (!id.is_string()) continue;
                if (auto n = newIds.find(id.get<std::string>()); n != newIds.end()) id = n->second;
            }
        }
    }
    if (newIds.empty()) return d;
    if (auto meta = d.find("meta"); meta != d.end() && meta->is_object()) {
        if (auto decos = meta->find("decorations"); decos != meta->end() && decos->is_array()) {
            Json list = Json::array();
            for (const Json& e : *decos) {
                if (!e.is_object()) continue;
                Json copy = e;
                if (auto anchor = copy.find("anchor"); anchor != copy.end() && anchor->is_object()) {
                    if (auto b = anchor->find("block_id"); b != anchor->end() && b->is_string()) {
                        if (auto n = newIds.find(b->get<std::string>()); n != newIds.end()) *b = n->second;
                    }
                }
                list.push_back(std::move(copy));
            }
            *decos = std::move(list);
        }
    }
    return d;
}

QCoro::Task<NoteTransferPackage> CrossVaultTransfer::exportNoteFromCurrentVault(QString noteId) {
    std::shared_ptr<EncryptedRepo> repo = EncryptedRepo::to();
    const bool protectedNote = repo->notePasswords().noteHasNp(noteId);
    const std::optional<QString> np =
        protectedNote ? FileService::instance().getCachedNpPassword(noteId) : std::optional<QString>();
    if (protectedNote && !np) throw npRequired();

    const std::optional<Json> doc = co_await repo->readPrimaryJson(noteId, std::nullopt, np);
    if (!doc) {
        throw StateError(QStringLiteral("Primary JSON not found for note ") + noteId,
                         QStringLiteral("找不到笔记的主文档：") + noteId, QStringLiteral("primary_not_found"));
    }
    const QList<IndexRecord> listed = co_await repo->list();
    const IndexRecord* record = nullptr;
    for (const IndexRecord& r : listed) {
        if (r.id == noteId) record = &r;
    }
    if (!record) {
        throw StateError(QStringLiteral("Index record not found for ") + noteId,
                         QStringLiteral("找不到笔记的索引记录：") + noteId, QStringLiteral("record_not_found"));
    }

    NoteTransferPackage p;
    p.primaryJson = *doc;
    p.title = record->title;
    p.tags = record->tags;
    p.kind = record->kind;
    p.createdMs = record->created;
    if (protectedNote) {
        p.notePassword = np;
        p.notePasswordHint = record->npHint;
    }

    try {
        const QStringList names = co_await repo->attachments().listAttachmentNames(noteId);
        for (const QString& name : names) {
            try {
                p.attachmentData.insert(name, co_await repo->attachments().readAttachment(noteId, name, np));
            } catch (const std::exception& e) {
                qDebug().noquote() << "[CrossVaultTransfer] Skip attachment " + name + ": " + QString::fromUtf8(e.what());
            }
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "[CrossVaultTransfer] No attachments or error: " + QString::fromUtf8(e.what());
    }

    const Json& meta = p.primaryJson.contains("meta") ? p.primaryJson["meta"] : Json();
    if (meta.is_object() && meta.contains("decorations") && meta["decorations"].is_array()) {
        for (const Json& deco : meta["decorations"]) {
            if (!deco.is_object() || !deco.contains("extras") || !deco["extras"].is_object()) continue;
            const Json& sha = deco["extras"].contains("sha256") ? deco["extras"]["sha256"] : Json();
            if (!sha.is_string()) continue;
            const QString hash = json::toQ(sha.get<std::string>());
            if (!vault_names::isSha256Hex(hash) || p.decorationBlobs.contains(hash)) continue;
            try {
                const std::optional<QByteArray> bytes = co_await repo->blobs().readDecorationBlob(hash);
                if (bytes) p.decorationBlobs.insert(hash, *bytes);
            } catch (const std::exception& e) {
                qDebug().noquote() << "[CrossVaultTransfer] Skip decoration blob " + hash.left(8) + "…: " +
                                          QString::fromUtf8(e.what());
            }
        }
    }
    co_return p;
}

QCoro::Task<SecureBytes> CrossVaultTransfer::verifyTargetVaultPassword(QString vaultPath, QString password) {
    const VaultLayout layout = VaultLayout::forRoot(QDir::cleanPath(QDir(vaultPath).absolutePath()));
    refuseTheOpenVault(layout);
    auto readMk = [layout] { return enc_io::readIfExists(layout.mkJson); };
    const std::optional<QByteArray> mkBytes = co_await coro::inBackground(std::move(readMk));
    if (!mkBytes) {
        throw StateError(QStringLiteral("mk.json not found in target vault"), QStringLiteral("目标笔记库中找不到 mk.json"),
                         QStringLiteral("mk_json_missing"));
    }
    const MkFile mk = MkFile::parse(*mkBytes);
    SecureBytes key = co_await crypto_core::deriveMk(password, mk.params);
    auto check = [layout, key]() -> int {
        const std::optional<QByteArray> index = enc_io::readIfExists(layout.indexEnc);
        if (!index) return layout.holdsVaultContent() ? 2 : 1;
        try {
            (void)crypto_core::decryptTextWithDek(key, *index);
            return 0;
        } catch (const std::exception&) {
            return 3;
        }
    };
    const int outcome = co_await coro::inBackground(std::move(check));
    if (outcome == 1 || outcome == 2) throw targetIndexMissing(outcome == 2);
    if (outcome == 3) {
        throw StateError(QStringLiteral("wrong_password"), QStringLiteral("密码错误"), QStringLiteral("wrong_password"));
    }
    co_return key;
}

QCoro::Task<ImportToVaultResult> CrossVaultTransfer::importNoteToVault(NoteTransferPackage package,
                                                                      bool keepCreationDate, SecureBytes targetMk,
                                                                      QString vaultPath) {
    refuseTheOpenVault(VaultLayout::forRoot(QDir::cleanPath(QDir(vaultPath).absolutePath())));
    const QString id = newId();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    SecureBytes dek = crypto_core::randKey();
    Json wraps = Json::object();
    wraps["mk"] = crypto_core::wrapDek(targetMk, dek).toJson();
    if (package.notePassword) {
        wraps["np"] = co_await VaultNotePasswords::notePasswordWrap(dek, *package.notePassword,
                                                                   VaultNotePasswords::kNotePasswordIterations);
    }

    Json d = deepCopyAndReId(package.primaryJson);
    if (auto meta = d.find("meta"); meta != d.end() && meta->is_object()) {
        (*meta)["updated_at"] = now;
        if (!keepCreationDate) (*meta)["created_at"] = now;
    }
    d["note_id"] = json::toStd(id);
    d["derived"] = nullptr;

    const bool hasNp = package.notePassword.has_value();
    IndexRecord record = IndexRecord::make(id, package.kind, package.title, package.tags, false, false, hasNp,
                                           keepCreationDate ? package.createdMs : now, now, std::move(wraps));
    if (hasNp) record.npHint = package.notePasswordHint;

    ImportJob job{VaultLayout::forRoot(QDir::cleanPath(QDir(vaultPath).absolutePath())),
                  targetMk,
                  dek,
                  id,
                  json::dump(d),
                  package.attachmentData,
                  package.decorationBlobs,
                  record.toJson()};
    auto run = [job = std::move(job)] { job.run(); };
    co_await coro::inBackground(std::move(run));
    qDebug().noquote() << "[CrossVaultTransfer] imported note" << id.left(8) << "into" << vaultPath;
    co_return ImportToVaultResult{id};
}
