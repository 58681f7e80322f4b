// Attachments: one sealed file per attachment in the note's folder, under the
// note's data key. Saves skip unchanged bytes and write a small alias file for
// bytes another attachment of the note already holds.
//
// The registry only hints at both shortcuts; every hint is confirmed against
// the files before a write is skipped or replaced by an alias, because files
// also arrive by sync and transfer without passing through the registry.
// Before an attachment changes, aliases that name it are given its old bytes
// (or pointed at what it aliases), so an alias never changes meaning.
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/attachments.h"
#include "services/enc_store/note_keys.h"
#include "services/enc_store/repo_io.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFileInfo>
#include <QtCore/QPromise>
#include <QtCore/QStringDecoder>

namespace {

constexpr int kMaxAliasDepth = 4;
// Alias files are a few hundred bytes; anything larger is not looked into
// when searching for aliases of an attachment that is about to change.
constexpr qint64 kAliasProbeMaxFileBytes = 16 * 1024;
const QString kEncSuffix = QStringLiteral(".enc");

QString baseNameOf(const QString& name) { return name.section(QLatin1Char('/'), -1); }

QString fileOf(const QString& noteDir, const QString& name) {
    return QDir(noteDir).filePath(vault_names::requireSafePathPart(baseNameOf(name), "attachment name") + kEncSuffix);
}

QByteArray aliasPayload(const QString& target) {
    Json j = Json::object();
    j["qv_alias_v1"] = 1;
    j["target"] = json::toStd(target);
    return json::dump(j);
}

// The alias target, when the bytes are an alias payload.
std::optional<QString> aliasTargetOf(const QByteArray& bytes) {
    qsizetype i = 0;
    while (i < bytes.size() && QChar::isSpace(uchar(bytes[i]))) ++i;
    if (i >= bytes.size() || bytes[i] != '{') return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) return std::nullopt;
    std::optional<Json> obj = json::parse(text);
    if (!obj || !obj->is_object()) return std::nullopt;
    auto marker = obj->find("qv_alias_v1");
    if (marker == obj->end() || !marker->is_number() || marker->get<double>() != 1.0) return std::nullopt;
    auto target = obj->find("target");
    if (target == obj->end() || !target->is_string()) return std::nullopt;
    const QString t = json::toQ(target->get<std::string>()).trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

QByteArray openFile(const SecureBytes& dek, const QString& path) {
    const QByteArray sealed = enc_io::readOrThrow(path);
    return crypto_core::decryptBytesWithDek(dek, sealed);
}

struct ChainEnd {
    QString name;
    QByteArray bytes;
};

// Follows aliases from `name` to the attachment holding real bytes, with the
// limits and errors of a read. On a worker.
ChainEnd resolveChain(const SecureBytes& dek, const QString& noteDir, QString name) {
    QSet<QString> visited;
    for (int depth = 0;; ++depth) {
        const QString path = fileOf(noteDir, name);
        if (!QFileInfo::exists(path)) throw enc_errors::attachmentNotFound(name);
        QByteArray bytes = openFile(dek, path);
        std::optional<QString> target = aliasTargetOf(bytes);
        if (!target) return {name, std::move(bytes)};
        if (depth >= kMaxAliasDepth) throw enc_errors::attachmentAliasTooDeep(name, *target);
        if (*target == name || visited.contains(*target)) throw enc_errors::attachmentAliasLoop(name, *target);
        visited.insert(name);
        name = *target;
    }
}

struct PlannedWrite {
    QString path;
    QByteArray sealed;
    QString what;
};

// What to write so that aliases naming `name` keep the bytes `name` holds
// now, before `name` takes bytes whose hash is `newHash`. On a worker.
std::vector<PlannedWrite> planAliasKeeping(const SecureBytes& dek, const QString& noteDir, const QString& name,
                                           const QString& newHash) {
    std::vector<PlannedWrite> plan;
    const QString ownPath = fileOf(noteDir, name);
    if (!QFileInfo::exists(ownPath)) return plan;
    const QString ownBase = baseNameOf(name);

    QStringList dependents;
    QDirIterator it(noteDir, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        const QString file = fi.fileName();
        if (!file.endsWith(kEncSuffix) || fi.absoluteFilePath() == QFileInfo(ownPath).absoluteFilePath()) continue;
        if (fi.size() > kAliasProbeMaxFileBytes) continue;
        try {
            std::optional<QString> target = aliasTargetOf(openFile(dek, fi.absoluteFilePath()));
            if (target && baseNameOf(*target) == ownBase) dependents << file.chopped(kEncSuffix.size());
        } catch (const std::exception&) {
            // a file this key does not open is not an alias of this note
        }
    }
    if (dependents.isEmpty()) return plan;
    dependents.sort();

    QByteArray current;
    try {
        current = openFile(dek, ownPath);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncryptedRepo] attachment" << name
                             << "does not open; its aliases cannot be kept:" << e.what();
        return plan;
    }
    if (std::optional<QString> further = aliasTargetOf(current)) {
        // `name` is itself an alias: its aliases can name what it names.
        try {
            const ChainEnd end = resolveChain(dek, noteDir, name);
            if (crypto_core::sha256Hex(end.bytes) == newHash) return plan;
        } catch (const std::exception&) {
            return plan;  // already unreadable; nothing to keep
        }
        for (const QString& d : dependents) {
            plan.push_back({fileOf(noteDir, d), crypto_core::encryptBytesWithDek(dek, aliasPayload(*further)),
                            d + QStringLiteral(" -> ") + *further});
        }
        return plan;
    }
    if (crypto_core::sha256Hex(current) == newHash) return plan;
    // The first alias takes the bytes; the others name it.
    const QString keeper = dependents.first();
    plan.push_back({fileOf(noteDir, keeper), crypto_core::encryptBytesWithDek(dek, current),
                    keeper + QStringLiteral(" (bytes)")});
    for (qsizetype i = 1; i < dependents.size(); ++i) {
        plan.push_back({fileOf(noteDir, dependents[i]), crypto_core::encryptBytesWithDek(dek, aliasPayload(keeper)),
                        dependents[i] + QStringLiteral(" -> ") + keeper});
    }
    wipeBytes(current);
    return plan;
}

}  // namespace

// Saves of one note run one at a time: keeping aliases needs the note's
// files to stay as they were read until the save has written.
struct NoteAttachments::SaveQueue {
    QHash<QString, std::shared_ptr<QPromise<void>>> tails;

    class Turn {
    public:
        Turn(std::shared_ptr<SaveQueue> q, QString noteId, std::shared_ptr<QPromise<void>> mine)
            : q_(std::move(q)), noteId_(std::move(noteId)), mine_(std::move(mine)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        ~Turn() {
            mine_->finish();
            if (q_->tails.value(noteId_) == mine_) q_->tails.remove(noteId_);
        }

    private:
        std::shared_ptr<SaveQueue> q_;
        QString noteId_;
        std::shared_ptr<QPromise<void>> mine_;
    };

    static QCoro::Task<std::unique_ptr<Turn>> waitForTurn(std::shared_ptr<SaveQueue> q, QString noteId) {
        std::shared_ptr<QPromise<void>> previous = q->tails.value(noteId);
        auto mine = std::make_shared<QPromise<void>>();
        mine->start();
        q->tails.insert(noteId, mine);
        auto turn = std::make_unique<Turn>(q, noteId, mine);
        if (previous) {
            QFuture<void> done = previous->future();
            co_await done;
        }
        co_return std::move(turn);
    }
};

QString NoteAttachments::pathOf(const QString& noteId, const QString& name) const {
    if (ctx_->layout.attRoot.isEmpty()) throw enc_errors::notOpened();
    const QString noteDir = QDir(ctx_->layout.attRoot).filePath(vault_names::requireSafePathPart(noteId, "note id"));
    return fileOf(noteDir, name);
}

QCoro::Task<void> NoteAttachments::touch(QString noteId, QString name) {
    if (!registry_) co_return;
    try {
        co_await registry_->touch(noteId, name);
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] registry touch failed:" << e.what();
    }
}

QCoro::Task<QString> NoteAttachments::save(QByteArray bytes, QString noteId, QString name) {
    ctx_->requireMk(enc_errors::writeProhibited);
    // Taken before anything else, so that saves of a note run in call order.
    if (!saves_) saves_ = std::make_shared<SaveQueue>();
    std::unique_ptr<SaveQueue::Turn> turn = co_await SaveQueue::waitForTurn(saves_, noteId);
    std::shared_ptr<IndexRecord> record = co_await index_.get(noteId);
    if (!record->hasWrap("mk")) throw enc_errors::recordMissingMkWrap();
    const Wrapped mkWrap = Wrapped::fromJson(record->wraps.at("mk"));
    const QString path = pathOf(noteId, name);
    const QString noteDir = QFileInfo(path).absolutePath();
    const qint64 size = bytes.size();

    auto prepare = [bytes, noteDir] {
        enc_io::makePath(noteDir);
        return crypto_core::sha256Hex(bytes);
    };
    const QString hash = co_await enc_io::run(std::move(prepare));

    std::shared_ptr<ResourceRegistryV1> registry = registry_;

    bool hinted = false;
    if (registry) {
        try {
            hinted = co_await registry->canSkipAttachmentWriteBySha256(size, noteId, name, hash, path);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] registry skip test failed:" << e.what();
        }
    }

    std::optional<SecureBytes> dek;
    auto unwrap = [&]() -> const SecureBytes& {
        if (!dek) dek = crypto_core::unwrapDek(ctx_->requireMk(enc_errors::writeProhibited), mkWrap);
        return *dek;
    };

    if (hinted) {
        const SecureBytes key = unwrap();
        auto holdsSame = [key, noteDir, name, hash] {
            try {
                return crypto_core::sha256Hex(resolveChain(key, noteDir, name).bytes) == hash;
            } catch (const std::exception&) {
                return false;
            }
        };
        const bool same = co_await enc_io::run(std::move(holdsSame));
        if (same) {
            co_await touch(noteId, name);
            co_return path;
        }
        qWarning().noquote() << "[EncryptedRepo] registry entry of attachment" << name << "of note" << noteId.left(8)
                             << "does not match its file; writing it";
    }

    co_await keepAliasesOf(unwrap(), noteId, name, hash);

    std::optional<QString> reuse;
    if (registry) {
        try {
            reuse = co_await registry->findReusableResourceIdBySha256InNote(name, noteId, hash);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] registry reuse search failed:" << e.what();
        }
    }
    if (reuse) {
        try {
            const SecureBytes key = unwrap();
            const QString candidate = *reuse;
            // The alias names the attachment that really holds the bytes, so
            // chains do not grow.
            auto verified = [key, noteDir, candidate, name, hash]() -> std::optional<QByteArray> {
                try {
                    const ChainEnd end = resolveChain(key, noteDir, candidate);
                    if (crypto_core::sha256Hex(end.bytes) != hash) return std::nullopt;
                    if (baseNameOf(end.name) == baseNameOf(name)) return std::nullopt;
                    return crypto_core::encryptBytesWithDek(key, aliasPayload(end.name));
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            };
            std::optional<QByteArray> alias = co_await enc_io::run(std::move(verified));
            if (alias) {
                co_await ctx_->writeAtomic(path, *alias);
                try {
                    co_await registry->upsertAttachment(size, noteId, name, name, hash, path);
                } catch (const std::exception& e) {
                    qDebug().noquote() << "[EncryptedRepo] registry upsert failed:" << e.what();
                }
                co_await touch(noteId, candidate);
                co_return path;
            }
            qWarning().noquote() << "[EncryptedRepo] registry names" << candidate << "of note" << noteId.left(8)
                                 << "as holding these bytes, but it does not; writing them in full";
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] alias write failed, writing in full:" << e.what();
        }
    }

    const SecureBytes key = unwrap();
    auto seal = [key, bytes] { return crypto_core::encryptBytesWithDek(key, bytes); };
    const QByteArray sealed = co_await enc_io::run(std::move(seal));
    co_await ctx_->writeAtomic(path, sealed);
    if (registry) {
        try {
            co_await registry->upsertAttachment(size, noteId, name, name, hash, path);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[EncryptedRepo] registry upsert failed:" << e.what();
        }
    }
    co_return path;
}

QCoro::Task<void> NoteAttachments::keepAliasesOf(SecureBytes dek, QString noteId, QString name, QString newHash) {
    const QString noteDir = QFileInfo(pathOf(noteId, name)).absolutePath();
    auto planFn = [dek, noteDir, name, newHash] { return planAliasKeeping(dek, noteDir, name, newHash); };
    std::vector<PlannedWrite> plan = co_await enc_io::run(std::move(planFn));
    // A failed write fails the save before the attachment itself changes.
    for (const PlannedWrite& w : plan) {
        co_await ctx_->writeAtomic(w.path, w.sealed);
        qInfo().noquote() << "[EncryptedRepo] kept alias" << w.what << "before" << name << "changed";
    }
}

QCoro::Task<SecureBytes> NoteAttachments::readKey(std::shared_ptr<IndexRecord> record,
                                                  std::optional<QString> npPassword) {
    if (!record->hasWrap("np")) {
        co_return crypto_core::unwrapDek(ctx_->requireMk(enc_errors::readProhibited),
                                         Wrapped::fromJson(record->wraps.at("mk")));
    }
    if (!npPassword) throw enc_errors::notePasswordRequired();
    SecureBytes key = co_await note_keys::openNpWrap(record->wraps.at("np"), *npPassword);
    co_return key;
}

QCoro::Task<QByteArray> NoteAttachments::read(QString noteId, QString name, std::optional<QString> npPassword) {
    QByteArray bytes =
        co_await readInternal(0, std::move(noteId), std::move(name), std::move(npPassword), QSet<QString>(), std::nullopt);
    co_return bytes;
}

QCoro::Task<QByteArray> NoteAttachments::readInternal(int depth, QString noteId, QString name,
                                                      std::optional<QString> npPassword, QSet<QString> visited,
                                                      std::optional<SecureBytes> key) {
    ctx_->requireMk(enc_errors::readProhibited);
    std::shared_ptr<IndexRecord> record = co_await index_.get(noteId);
    if (!record->hasWrap("mk")) throw enc_errors::recordMissingMkWrap();
    const QString path = pathOf(noteId, name);
    auto exists = [path] { return QFileInfo::exists(path); };
    if (!co_await enc_io::run(std::move(exists))) throw enc_errors::attachmentNotFound(name);

    // Derived once per read: a note password costs a key derivation.
    if (!key) key = co_await readKey(record, npPassword);
    const SecureBytes dek = *key;
    auto open = [dek, path] { return openFile(dek, path); };
    QByteArray bytes = co_await enc_io::run(std::move(open));
    co_await touch(noteId, name);

    std::optional<QString> target = aliasTargetOf(bytes);
    if (!target) co_return bytes;
    if (depth >= kMaxAliasDepth) throw enc_errors::attachmentAliasTooDeep(name, *target);
    if (*target == name || visited.contains(*target)) throw enc_errors::attachmentAliasLoop(name, *target);
    visited.insert(name);
    QByteArray resolved =
        co_await readInternal(depth + 1, noteId, *target, std::move(npPassword), std::move(visited), key);
    co_return resolved;
}

QCoro::Task<QStringList> NoteAttachments::listNames(QString noteId) {
    if (ctx_->layout.attRoot.isEmpty()) throw enc_errors::notOpened();
    const QString noteDir = QDir(ctx_->layout.attRoot).filePath(vault_names::requireSafePathPart(noteId, "note id"));
    auto list = [noteDir] {
        QStringList names;
        const QFileInfo dirInfo(noteDir);
        if (!dirInfo.exists()) return names;
        if (!dirInfo.isDir() || !dirInfo.isReadable()) {
            throw IoError(QStringLiteral("Cannot list %1").arg(noteDir), QStringLiteral("无法列出 %1").arg(noteDir),
                          QStringLiteral("list_failed"));
        }
        QDirIterator it(noteDir, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            const QString file = QFileInfo(it.next()).fileName();
            if (file.endsWith(kEncSuffix)) names << file.chopped(kEncSuffix.size());
        }
        return names;
    };
    QStringList names = co_await enc_io::run(std::move(list));
    co_return names;
}

QCoro::Task<QSet<QString>> NoteAttachments::filesReachedFrom(QString noteId, QSet<QString> names) {
    ctx_->requireMk(enc_errors::readProhibited);
    std::shared_ptr<IndexRecord> record = co_await index_.get(noteId);
    if (!record->hasWrap("mk")) throw enc_errors::recordMissingMkWrap();
    const SecureBytes dek = co_await readKey(record, std::nullopt);
    const QString noteDir = QDir(ctx_->layout.attRoot).filePath(vault_names::requireSafePathPart(noteId, "note id"));
    auto walk = [dek, noteDir, names] {
        QSet<QString> reached;
        for (const QString& start : names) {
            QString name = baseNameOf(start);
            for (int depth = 0; depth <= kMaxAliasDepth; ++depth) {
                QString path;
                try {
                    path = fileOf(noteDir, name);
                } catch (const std::exception&) {
                    break;  // not a name the store could have written
                }
                if (reached.contains(name)) break;
                reached.insert(name);
                std::optional<QString> target;
                try {
                    const QFileInfo fi(path);
                    if (!fi.exists() || fi.size() > kAliasProbeMaxFileBytes) break;
                    target = aliasTargetOf(openFile(dek, path));
                } catch (const std::exception&) {
                    break;
                }
                if (!target) break;
                name = baseNameOf(*target);
            }
        }
        return reached;
    };
    QSet<QString> reached = co_await enc_io::run(std::move(walk));
    co_return reached;
}

QCoro::Task<void> NoteAttachments::openRegistry() {
    if (registry_) co_return;
    VaultContext::WriteAtomic writer = ctx_->write;
    ResourceRegistryV1::Options opts;
    opts.clock = ctx_->options.clock;
    registry_ = ResourceRegistryV1::create(
        std::move(writer), QDir(ctx_->layout.root).filePath(QString::fromLatin1(ResourceRegistryV1::kFileName)),
        ctx_->layout.root, std::move(opts));
    co_await registry_->load();
}
