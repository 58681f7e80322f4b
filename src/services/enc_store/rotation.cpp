// Master password change. A new password means a new master key, and all
// that is sealed under the old one follows. Every file the change rewrites is
// copied into the key guard first and "rotation.journal" is written last; the
// journal's removal is the commit. Until then a failure, or the next open
// after a crash, puts the copies back: either the old password opens the
// vault with everything as before, or the new one opens it with everything
// re-sealed.
#include "foundation/io/atomic_file.h"
#include "foundation/keychain/vault_keychain.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/mk_sealed_registry.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/rotation.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <map>

namespace {

VaultRotation::RotationStepHook& stepHook() {
    static VaultRotation::RotationStepHook hook;
    return hook;
}

void reached(const char* step) {
    if (const auto& hook = stepHook()) hook(QString::fromLatin1(step));
}

bool isDecorationBlobName(const QString& name) {
    static const QString kSuffix = QStringLiteral(".png.enc.json");
    return name.endsWith(kSuffix) && vault_names::isSha256Hex(name.chopped(kSuffix.size()));
}

StateError rotationBusy() {
    return StateError(QStringLiteral("A password change is already running"), QStringLiteral("密码修改正在进行中"),
                      QStringLiteral("rotation_busy"));
}

void removeQuietly(const QString& path) {
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        QDir(path).removeRecursively();
    } else {
        QFile::remove(path);
    }
}

QString absentListOf(const VaultLayout& layout) { return layout.rotationFilesOld + QStringLiteral(".absent"); }

// The journal's copies of the old files, once they are no longer needed.
void removeJournalCopies(const VaultLayout& layout) {
    removeQuietly(layout.rotationMkOld);
    removeQuietly(layout.rotationIndexOld);
    removeQuietly(layout.rotationFilesOld);
    removeQuietly(absentListOf(layout));
}

void copyReplacing(const QString& from, const QString& to) {
    enc_io::writeReplacing(to, enc_io::readOrThrow(from));
}

struct ResealedFile {
    QString path;
    QString relPath;
    QByteArray content;
    const char* step;
};

}  // namespace

// One password change at a time: the vault is marked busy before the change
// first waits, and the session lock is held alone until it ends, so no other
// save of the index or of mk.json lands in its middle.
class VaultRotation::RotationRun {
public:
    explicit RotationRun(VaultContext& ctx) : ctx_(ctx) {
        if (ctx_.rotationBusy) throw rotationBusy();
        ctx_.rotationBusy = true;
    }
    RotationRun(const RotationRun&) = delete;
    RotationRun& operator=(const RotationRun&) = delete;
    ~RotationRun() { ctx_.rotationBusy = false; }

    QCoro::Task<void> holdSession(IndexStore& index) {
        // Index saves that edits left under way land first: the journal's
        // copy of the index must hold them.
        co_await index.settled();
        SessionLock::Guard g = co_await ctx_.session.exclusive();
        session_ = std::move(g);
    }

private:
    VaultContext& ctx_;
    SessionLock::Guard session_;
};

struct VaultRotation::RotationPlan {
    std::map<QString, Json> mkWraps;  // note id -> the new "mk" wrap
    std::vector<ResealedFile> files;
    bool hasDecorationDir = false;
    int decorationFailures = 0;
};

VaultRotation EncryptedRepo::rotation() { return VaultRotation(shared_from_this()); }

QString VaultRotation::rotationJournalFile() const { return repo_->ctx_->layout.rotationJournal; }
QString VaultRotation::rotationMkOldFile() const { return repo_->ctx_->layout.rotationMkOld; }
QString VaultRotation::rotationIndexOldFile() const { return repo_->ctx_->layout.rotationIndexOld; }
QString VaultRotation::decorationHealPendingFile() const { return repo_->ctx_->layout.decorationHealPending; }

void VaultRotation::setRotationStepHook(RotationStepHook hook) { stepHook() = std::move(hook); }

QCoro::Task<bool> VaultRotation::isDecorationHealPending() const {
    const std::shared_ptr<EncryptedRepo> repo = repo_;
    const QString marker = repo->ctx_->layout.decorationHealPending;
    if (marker.isEmpty()) co_return false;
    try {
        auto check = [marker] { return QFileInfo::exists(marker); };
        const bool pending = co_await enc_io::run(std::move(check));
        co_return pending;
    } catch (const std::exception&) {
        co_return false;
    }
}

// ---- The three entry points ------------------------------------------------

QCoro::Task<void> VaultRotation::changeMasterPassword(QString oldPassword, QString newPassword) {
    const std::shared_ptr<EncryptedRepo> repo = repo_;
    if (repo->ctx_->layout.root.isEmpty()) throw enc_errors::notOpened();
    if (!repo->ctx_->params || oldPassword.isEmpty()) throw enc_errors::passwordIncorrectOrCancelled();
    if (newPassword.isEmpty()) throw enc_errors::passwordNotProvided();
    RotationRun run(*repo->ctx_);
    co_await run.holdSession(repo->parts_->index_);
    SecureBytes oldKey = co_await crypto_core::deriveMk(oldPassword, *repo->ctx_->params);
    // The old password is proven before its key is used for anything: a wrong
    // one would otherwise re-seal the vault under a key that opens nothing.
    const bool opens = repo->ctx_->mk ? (*repo->ctx_->mk == oldKey)
                                      : co_await EncryptedRepo::Parts::keyOpensVault(repo->ctx_->layout, oldKey);
    if (!opens) throw enc_errors::passwordIncorrectOrCancelled();
    if (!repo->ctx_->mk) {
        repo->ctx_->mk = oldKey;
        (void)co_await repo->parts_->index_.reload();
        co_await repo->parts_->initOrUnwrapVaultDek();
    }
    const MkKdfParams newParams = MkKdfParams::newDefault(repo->ctx_->options.newVaultIterations);
    SecureBytes newKey = co_await crypto_core::deriveMk(newPassword, newParams);
    co_await rotateTo(repo, std::move(oldKey), std::move(newKey), newParams, std::nullopt);
}

QCoro::Task<void> VaultRotation::changeMasterPasswordWithMk(SecureBytes key, QString newPassword) {
    const std::shared_ptr<EncryptedRepo> repo = repo_;
    if (repo->ctx_->layout.root.isEmpty()) throw enc_errors::notOpened();
    if (newPassword.isEmpty()) throw enc_errors::passwordNotProvided();
    RotationRun run(*repo->ctx_);
    co_await run.holdSession(repo->parts_->index_);
    const bool opens = co_await EncryptedRepo::Parts::keyOpensVault(repo->ctx_->layout, key);
    if (!opens) throw enc_errors::masterKeyIncorrect();
    repo->ctx_->mk = key;
    if (repo->parts_->index_.isEmpty() && QFileInfo::exists(repo->ctx_->layout.indexEnc)) {
        (void)co_await repo->parts_->index_.reload();
    }
    if (!repo->ctx_->vaultDek) {
        // On the recovery path the vault data key is not loaded yet; it is
        // carried over so vault blobs stay readable under the new key.
        co_await repo->parts_->initOrUnwrapVaultDek();
    }
    const MkKdfParams newParams = MkKdfParams::newDefault(repo->ctx_->options.newVaultIterations);
    SecureBytes newKey = co_await crypto_core::deriveMk(newPassword, newParams);
    co_await rotateTo(repo, std::move(key), std::move(newKey), newParams, std::nullopt);
}

QCoro::Task<bool> VaultRotation::acceptRemoteRotation(QByteArray remoteMkJson, std::optional<QByteArray> remoteIndex,
                                                      SecureBytes newKey, MkKdfParams newParams) {
    const std::shared_ptr<EncryptedRepo> repo = repo_;
    if (!repo->ctx_->mk) co_return false;
    RotationRun run(*repo->ctx_);
    co_await run.holdSession(repo->parts_->index_);
    if (!repo->ctx_->mk) co_return false;
    // The remote mk.json replaces ours byte for byte, so it must be one the
    // new key opens the vault with; anything else would lock the vault for good.
    MkFile remote;
    try {
        remote = MkFile::parse(remoteMkJson);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[EncryptedRepo] acceptRemoteRotation: remote mk.json does not parse:" << e.what();
        co_return false;
    }
    if (remote.params.salt != newParams.salt || remote.params.iter != newParams.iter) {
        qWarning().noquote() << "[EncryptedRepo] acceptRemoteRotation: the key was not derived from the remote mk.json";
        co_return false;
    }
    const QByteArray proof = remoteIndex ? remoteIndex->trimmed() : QByteArray();
    if (!proof.isEmpty()) {
        const SecureBytes k = newKey;
        auto open = [k, proof] {
            try {
                (void)crypto_core::decryptTextWithDek(k, proof);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        const bool opened = co_await enc_io::run(std::move(open));
        if (!opened) co_return false;
    } else {
        bool anyWrap = false;
        repo->parts_->index_.forEach([&anyWrap](const IndexRecord& r) { anyWrap = anyWrap || r.hasWrap("mk"); });
        if (anyWrap) co_return false;  // nothing to prove the key with
    }
    SecureBytes oldKey = *repo->ctx_->mk;
    co_await rotateTo(repo, std::move(oldKey), std::move(newKey), newParams, remoteMkJson);
    co_return true;
}

// ---- The change itself -----------------------------------------------------

QCoro::Task<void> VaultRotation::rotateTo(std::shared_ptr<EncryptedRepo> repo, SecureBytes oldKey, SecureBytes newKey,
                                          MkKdfParams newParams,
                                          std::optional<QByteArray> remoteMk) {
    // Everything is re-sealed in memory first: a wrap or file that fails
    // here ends the change before any file is touched.
    std::vector<std::pair<QString, Json>> oldWraps;
    repo->parts_->index_.forEach([&oldWraps](const IndexRecord& r) {
        if (r.hasWrap("mk")) oldWraps.emplace_back(r.id, r.wraps.at("mk"));
    });
    const VaultLayout layout = repo->ctx_->layout;
    const std::optional<SecureBytes> dek = repo->ctx_->vaultDek;
    const QList<MkSealedLocation> locations = MkSealedRegistry::instance().locations();
    auto build = [layout, dek, locations, oldWraps, oldKey, newKey] {
        auto plan = std::make_shared<RotationPlan>();
        for (const auto& [id, wrap] : oldWraps) {
            SecureBytes noteKey = crypto_core::unwrapDek(oldKey, Wrapped::fromJson(wrap));
            plan->mkWraps[id] = crypto_core::wrapDek(newKey, noteKey).toJson();
        }
        const QDir root(layout.root);
        if (dek) {
            plan->files.push_back({layout.vaultDekSealed, root.relativeFilePath(layout.vaultDekSealed),
                                   json::dump(crypto_core::wrapDek(newKey, *dek).toJson()), "vault_dek"});
        }
        const QFileInfo decoDir(layout.decorationBlobsDir);
        if (decoDir.isDir() && !decoDir.isSymLink()) {
            plan->hasDecorationDir = true;
            const auto entries = QDir(layout.decorationBlobsDir).entryInfoList(QDir::Files | QDir::Hidden |
                                                                               QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& fi : entries) {
                const QString name = fi.fileName();
                if (fi.isSymLink() || !isDecorationBlobName(name)) continue;
                try {
                    const QByteArray plain =
                        crypto_core::decryptBytesWithDek(oldKey, enc_io::readOrThrow(fi.absoluteFilePath()));
                    const QByteArray nonce = QByteArray::fromHex(name.left(24).toLatin1());
                    plan->files.push_back({fi.absoluteFilePath(), root.relativeFilePath(fi.absoluteFilePath()),
                                           crypto_core::encryptBytesWithDekDeterministic(newKey, plain, nonce),
                                           "decoration_blob"});
                } catch (const std::exception& e) {
                    qWarning().noquote() << "[EncryptedRepo] Skip decoration blob re-encrypt for " + name.left(8) +
                                                "…: " + QString::fromUtf8(e.what());
                    ++plan->decorationFailures;
                }
            }
        }
        for (const QString& rel : MkSealedRegistry::filesIn(layout.root, locations)) {
            const QString path = root.filePath(rel);
            const QByteArray sealed = enc_io::readOrThrow(path);
            try {
                const QByteArray plain = crypto_core::decryptBytesWithDek(oldKey, sealed);
                plan->files.push_back({path, rel, crypto_core::encryptBytesWithDek(newKey, plain), "sealed_value"});
            } catch (const std::exception& e) {
                // Not ours to re-seal (already under the new key, or foreign): left as it is.
                qWarning().noquote() << "[EncryptedRepo] Skip sealed value re-encrypt for " + rel + ": " +
                                            QString::fromUtf8(e.what());
            }
        }
        return plan;
    };
    std::shared_ptr<RotationPlan> plan = co_await enc_io::run(std::move(build));
    reached("prepared");

    const std::optional<MkKdfParams> oldParams = repo->ctx_->params;
    const MkFile oldMkState = repo->ctx_->mkState;
    std::optional<MkFile> remoteFile;
    if (remoteMk) remoteFile = MkFile::parse(*remoteMk);

    QStringList otherFiles;
    for (const ResealedFile& f : plan->files) otherFiles << f.relPath;
    // The repair marker is journaled too: a rollback puts back the blobs and
    // with them the marker's earlier state.
    if (plan->hasDecorationDir) otherFiles << QDir(layout.root).relativeFilePath(layout.decorationHealPending);

    std::exception_ptr failure;
    bool journalOpen = false;
    try {
        co_await repo->parts_->keyGuard_.backupMk();
        co_await beginRotationJournal(repo, otherFiles);
        journalOpen = true;

        const QString marker = layout.decorationHealPending;
        if (plan->hasDecorationDir) {
            auto mark = [marker] {
                try {
                    enc_io::writeReplacing(marker, QByteArray());
                } catch (const std::exception&) {
                }
            };
            co_await enc_io::run(std::move(mark));
        }
        for (const ResealedFile& f : plan->files) {
            co_await repo->writeAtomic(f.path, f.content);
            reached(f.step);
        }
        if (plan->hasDecorationDir && plan->decorationFailures == 0) {
            auto unmark = [marker] { QFile::remove(marker); };
            co_await enc_io::run(std::move(unmark));
        }

        // Called right after the master key switches: from then on no wrap
        // under the old key can appear, and notes created while the change
        // ran are re-wrapped here with the rest.
        auto adoptNewWraps = [&] {
            repo->parts_->index_.updateAll([&](IndexRecord& r) {
                auto it = plan->mkWraps.find(r.id);
                if (it != plan->mkWraps.end()) {
                    r.wraps["mk"] = it->second;
                } else if (r.hasWrap("mk")) {
                    const Json old = r.wraps.at("mk");
                    try {
                        SecureBytes noteKey = crypto_core::unwrapDek(oldKey, Wrapped::fromJson(old));
                        oldWraps.emplace_back(r.id, old);
                        r.wraps["mk"] = crypto_core::wrapDek(newKey, noteKey).toJson();
                    } catch (const std::exception&) {
                        // Another vault's entry that arrived meanwhile: not ours to re-wrap.
                    }
                }
            });
        };
        if (remoteMk) {
            repo->ctx_->params = newParams;
            repo->ctx_->mkState = *remoteFile;
            repo->ctx_->mk = newKey;
            adoptNewWraps();
            co_await repo->parts_->index_.save(true);
            reached("index_saved");
            co_await repo->writeAtomic(layout.mkJson, *remoteMk);
            reached("mk_written");
            co_await repo->parts_->keyGuard_.sealMkIfChanged();
        } else {
            MkFile next = repo->parts_->keyGuard_.currentMkFile();
            next.params = newParams;
            next.recovery.reset();
            next.wrapsVersion = 1;
            co_await repo->parts_->keyGuard_.writeMkJson(next);
            reached("mk_written");
            repo->ctx_->mk = newKey;
            adoptNewWraps();
            co_await repo->parts_->index_.save(true);
            reached("index_saved");
        }
        co_await endRotationJournal(repo);
        journalOpen = false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        qDebug().noquote() << "[EncryptedRepo] master key rotated;" << plan->mkWraps.size() << "note wrap(s),"
                           << plan->files.size() << "other file(s)";
        co_return;
    }

    // Back to the old key in memory and, through the journal, on disk.
    repo->ctx_->mk = oldKey;
    repo->ctx_->params = oldParams;
    repo->ctx_->mkState = oldMkState;
    for (const auto& entry : oldWraps) {
        const auto& wrap = entry.second;  // a lambda cannot capture a structured binding in clang 14
        repo->parts_->index_.update(entry.first, [&wrap](IndexRecord& r) { r.wraps["mk"] = wrap; });
    }
    if (journalOpen) {
        try {
            co_await rollBackFromJournal(repo);
            repo->ctx_->sealedMkHash.clear();
            co_await repo->parts_->keyGuard_.sealMkIfChanged();
            co_await endRotationJournal(repo);
        } catch (const std::exception& e) {
            // The journal stays: the next open rolls back.
            qWarning().noquote() << "[Keyguard] rollback after a failed password change failed:" << e.what();
        }
    }
    repo->ctx_->rotationInProgress = false;
    std::rethrow_exception(failure);
}

// ---- The journal -----------------------------------------------------------

QCoro::Task<void> VaultRotation::beginRotationJournal(std::shared_ptr<EncryptedRepo> repo, QStringList otherFiles) {
    repo->ctx_->rotationInProgress = true;
    const VaultLayout layout = repo->ctx_->layout;
    auto copy = [layout, otherFiles] {
        removeQuietly(layout.rotationFilesOld);
        removeQuietly(absentListOf(layout));
        if (QFileInfo::exists(layout.mkJson)) copyReplacing(layout.mkJson, layout.rotationMkOld);
        if (QFileInfo::exists(layout.indexEnc)) copyReplacing(layout.indexEnc, layout.rotationIndexOld);
        const QDir root(layout.root);
        const QDir copies(layout.rotationFilesOld);
        Json absent = Json::array();
        for (const QString& rel : otherFiles) {
            const QString from = root.filePath(rel);
            if (QFileInfo::exists(from)) {
                copyReplacing(from, copies.filePath(rel));
            } else {
                absent.push_back(json::toStd(rel));
            }
        }
        // Files the change creates are removed again by a rollback.
        enc_io::writeReplacing(absentListOf(layout), json::dump(absent));
    };
    co_await enc_io::run(std::move(copy));
    reached("journal_copies");
    // Written last and synced: its presence vouches for complete copies.
    auto open = [layout] { enc_io::writeReplacing(layout.rotationJournal, QByteArrayLiteral("{\"v\":1}")); };
    co_await enc_io::run(std::move(open));
    reached("journal_open");
}

QCoro::Task<void> VaultRotation::endRotationJournal(std::shared_ptr<EncryptedRepo> repo) {
    const VaultLayout layout = repo->ctx_->layout;
    auto commit = [layout] {
        QFile::remove(layout.rotationJournal);
        try {
            atomic_file::syncDirectory(layout.keyguardDir);
        } catch (const std::exception&) {
        }
    };
    co_await enc_io::run(std::move(commit));
    repo->ctx_->rotationInProgress = false;
    reached("journal_closed");
    auto tidy = [layout] { removeJournalCopies(layout); };
    co_await enc_io::run(std::move(tidy));
}

QCoro::Task<void> VaultRotation::rollBackFromJournal(std::shared_ptr<EncryptedRepo> repo) {
    const VaultLayout layout = repo->ctx_->layout;
    auto restore = [layout] {
        if (QFileInfo::exists(layout.rotationMkOld)) copyReplacing(layout.rotationMkOld, layout.mkJson);
        if (QFileInfo::exists(layout.rotationIndexOld)) copyReplacing(layout.rotationIndexOld, layout.indexEnc);
        const QDir copies(layout.rotationFilesOld);
        const QDir root(layout.root);
        QDirIterator it(layout.rotationFilesOld, QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            copyReplacing(from, root.filePath(copies.relativeFilePath(from)));
        }
        const std::optional<QByteArray> absentBytes = enc_io::readIfExists(absentListOf(layout));
        const std::optional<Json> absent = absentBytes ? json::parse(*absentBytes) : std::nullopt;
        if (absent && absent->is_array()) {
            for (const Json& rel : *absent) {
                if (!rel.is_string()) continue;
                const QString relPath = json::toQ(rel.get<std::string>());
                if (relPath.contains(QLatin1String(".."))) continue;
                QFile::remove(root.filePath(relPath));
            }
        }
    };
    co_await enc_io::run(std::move(restore));
}

bool VaultRotation::journalOrTidy(const VaultLayout& layout) {
    if (QFileInfo::exists(layout.rotationJournal)) return true;
    removeJournalCopies(layout);
    return false;
}

QCoro::Task<void> VaultRotation::recoverInterruptedRotation(std::shared_ptr<EncryptedRepo> repo) {
    const VaultLayout layout = repo->ctx_->layout;
    auto check = [layout] { return journalOrTidy(layout); };
    const bool journalFound = co_await enc_io::run(std::move(check));
    if (journalFound) co_await rollBackInterruptedRotation(std::move(repo));
}

QCoro::Task<void> VaultRotation::rollBackInterruptedRotation(std::shared_ptr<EncryptedRepo> repo) {
    const VaultLayout layout = repo->ctx_->layout;
    qWarning().noquote() << "[Keyguard] ⚠️ interrupted rotation detected — rolling back to old key";
    try {
        co_await rollBackFromJournal(repo);
        try {
            co_await repo->ctx_->keychain().deleteMkFingerprint(repo->ctx_->vaultId);
        } catch (const std::exception&) {
        }
        auto forget = [layout] {
            QFile::remove(layout.mkSealed);
            QFile::remove(layout.mkFingerprint);
        };
        co_await enc_io::run(std::move(forget));
        repo->ctx_->sealedMkHash.clear();
        co_await repo->parts_->keyGuard_.sealMkIfChanged();
        auto readMk = [layout]() -> std::optional<MkFile> {
            std::optional<QByteArray> bytes = enc_io::readIfExists(layout.mkJson);
            if (!bytes) return std::nullopt;
            return MkFile::parse(*bytes);
        };
        std::optional<MkFile> mk = co_await enc_io::run(std::move(readMk));
        if (mk) repo->parts_->keyGuard_.applyMkFile(*mk);
        co_await endRotationJournal(repo);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[Keyguard] _recoverInterruptedRotation failed: " + QString::fromUtf8(e.what());
    }
}
