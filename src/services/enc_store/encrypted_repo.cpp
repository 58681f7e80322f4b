#include "services/enc_store/encrypted_repo.h"

#include "core/io/atomic_file.h"
#include "core/vault_keychain/vault_keychain.h"
#include "services/crypto_core/crypto_core.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/repo_io.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>

namespace {

QMutex g_registryMutex;
std::weak_ptr<EncryptedRepo> g_current;

AtomicWriter& processWriter() {
    static AtomicWriter writer;
    return writer;
}

struct IndexProbe {
    std::optional<QByteArray> index;
    bool holdsContent = false;
};

IndexProbe probeIndex(const VaultLayout& layout) {
    IndexProbe p;
    p.index = enc_io::readIfExists(layout.indexEnc);
    if (!p.index) p.holdsContent = layout.holdsVaultContent();
    return p;
}

}  // namespace

std::shared_ptr<EncryptedRepo> EncryptedRepo::create(PromptPassword promptPassword, WriteAtomic writeAtomic,
                                                     Options options) {
    auto repo = std::make_shared<EncryptedRepo>(Token{}, std::move(promptPassword), std::move(writeAtomic),
                                                std::move(options));
    QMutexLocker lock(&g_registryMutex);
    g_current = repo;
    return repo;
}

EncryptedRepo::EncryptedRepo(Token, PromptPassword promptPassword, WriteAtomic writeAtomic, Options options)
    : promptPassword_(std::move(promptPassword)),
      writeAtomic_(writeAtomic ? std::move(writeAtomic) : defaultWriter()),
      options_(std::move(options)) {
    if (!options_.clock) options_.clock = Clock::system();
}

EncryptedRepo::~EncryptedRepo() = default;

std::shared_ptr<EncryptedRepo> EncryptedRepo::to() {
    QMutexLocker lock(&g_registryMutex);
    std::shared_ptr<EncryptedRepo> repo = g_current.lock();
    if (!repo) throw enc_errors::notInitialized();
    return repo;
}

void EncryptedRepo::setCurrent(const std::shared_ptr<EncryptedRepo>& repo) {
    QMutexLocker lock(&g_registryMutex);
    g_current = repo;
}

void EncryptedRepo::lock() {
    if (mk_) mk_->wipe();
    mk_.reset();
    if (vaultDek_) vaultDek_->wipe();
    vaultDek_.reset();
    records_.clear();
}

EncryptedRepo::WriteAtomic EncryptedRepo::defaultWriter() {
    return [](QString path, QByteArray data) -> QCoro::Task<void> {
        QFuture<void> written = processWriter().write(path, data);
        co_await written;
    };
}

VaultKeychain& EncryptedRepo::keychain() const {
    return options_.keychain ? *options_.keychain : VaultKeychain::instance();
}

QCoro::Task<void> EncryptedRepo::writeAtomic(QString path, QByteArray data) {
    co_await writeAtomic_(std::move(path), std::move(data));
}

const SecureBytes& EncryptedRepo::requireMk(StateError (*error)()) const {
    if (!mk_) throw error();
    return *mk_;
}

// ---- Opening -------------------------------------------------------------

QCoro::Task<void> EncryptedRepo::init(QString folder) {
    auto self = shared_from_this();
    if (initStarted_) throw enc_errors::initCalledTwice();
    initStarted_ = true;
    layout_ = VaultLayout::forRoot(QDir::cleanPath(QDir(folder).absolutePath()));
    const VaultLayout layout = layout_;

    // mk.json is read first, so that a damaged one ends the open before
    // anything in the folder changes.
    auto readMk = [layout]() -> std::optional<MkFile> {
        std::optional<QByteArray> bytes = enc_io::readIfExists(layout.mkJson);
        if (!bytes) return std::nullopt;
        return MkFile::parse(*bytes);
    };
    std::optional<MkFile> existing = co_await enc_io::run(std::move(readMk));

    auto makeFolders = [layout] {
        enc_io::makePath(layout.notesDir);
        enc_io::makePath(layout.trashDir);
    };
    co_await enc_io::run(std::move(makeFolders));
    co_await moveLegacyAttachments();
    co_await openResourceRegistry();

    if (existing) {
        applyMkFile(*existing);
    } else {
        MkFile fresh;
        fresh.params = MkKdfParams::newDefault(options_.newVaultIterations);
        co_await writeMkJson(fresh);
    }

    co_await initKeyguard();
    co_await migrateOldBackups();
    co_await recoverInterruptedRotation();
    co_await verifyMkIntegrity();

    mk_.reset();
    records_.clear();

    auto probe = [layout] { return probeIndex(layout); };
    IndexProbe found = co_await enc_io::run(std::move(probe));
    if (!found.index && found.holdsContent) {
        qWarning().noquote() << "[EncryptedRepo] index.json.enc is missing but the vault holds notes or snapshots:"
                             << layout.root;
        throw enc_errors::indexMissing();
    }
    const QString reason = found.index ? enc_errors::reasonUnlock() : enc_errors::reasonNewVault();
    const bool unlocked = co_await tryUnlockOnce(reason);
    if (!unlocked) throw enc_errors::passwordIncorrectOrCancelled();
    co_await finishUnlock();
    co_await runUnlockedMigrations();
}

QCoro::Task<void> EncryptedRepo::finishUnlock() { co_await initOrUnwrapVaultDek(); }

QCoro::Task<void> EncryptedRepo::moveLegacyAttachments() {
    const VaultLayout layout = layout_;
    auto move = [layout] {
        QDir dir;
        const bool oldExists = QFileInfo(layout.legacyAttDir).isDir();
        const bool newExists = QFileInfo(layout.attRoot).isDir();
        if (!oldExists || newExists) {
            enc_io::makePath(layout.attRoot);
        } else if (!dir.rename(layout.legacyAttDir, layout.attRoot)) {
            enc_io::makePath(layout.attRoot);
        }
        if (!QFileInfo(layout.legacyAttDir).isDir() || !QFileInfo(layout.attRoot).isDir()) return;
        const QDir oldDir(layout.legacyAttDir);
        const QDir newDir(layout.attRoot);
        const auto entries = oldDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& e : entries) {
            if (e.isSymLink() || !e.isDir()) continue;
            const QString target = newDir.filePath(e.fileName());
            if (QFileInfo::exists(target)) continue;
            dir.rename(e.absoluteFilePath(), target);  // a folder that does not move stays for the next open
        }
    };
    co_await enc_io::run(std::move(move));
}

QCoro::Task<bool> EncryptedRepo::tryUnlockOnce(QString reason) {
    auto self = shared_from_this();
    std::optional<QString> password = co_await promptPassword_(reason);
    if (!password || password->isEmpty() || !params_) co_return false;
    SecureBytes key = co_await crypto_core::deriveMk(*password, *params_);
    const bool ok = co_await unlockWithKey(std::move(key));
    co_return ok;
}

QCoro::Task<bool> EncryptedRepo::unlockWithKey(SecureBytes key) {
    const VaultLayout layout = layout_;
    auto probe = [layout] { return probeIndex(layout); };
    IndexProbe found = co_await enc_io::run(std::move(probe));

    if (!found.index) {
        if (found.holdsContent) {
            qWarning().noquote() << "[EncryptedRepo] index.json.enc is missing but the vault holds notes or "
                                    "snapshots; refusing to start a new index";
            co_return false;
        }
        // A new vault: the first password becomes the vault password.
        mk_ = std::move(key);
        records_.clear();
        co_await saveIndex();
        co_return true;
    }

    const QByteArray bytes = *found.index;
    if (index_codec::isSealed(bytes)) {
        auto open = [key, bytes]() -> std::optional<IndexRecordList> {
            try {
                return index_codec::openSealed(key, bytes);
            } catch (const std::exception& e) {
                qWarning().noquote() << "[EncryptedRepo] the index opened but is malformed:" << e.what();
                return std::nullopt;
            }
        };
        std::optional<IndexRecordList> records = co_await enc_io::run(std::move(open));
        if (!records) {
            mk_.reset();
            records_.clear();
            co_return false;
        }
        mk_ = std::move(key);
        adoptLoadedRecords(std::move(*records));
        co_await markIndexSealed();
        co_return true;
    }

    // An older unsealed index: accepted once, to seal it, and only in a vault
    // that never had a sealed one.
    if (co_await indexWasSealedBefore()) {
        qWarning().noquote() << "[EncryptedRepo] index.json.enc is not sealed although this vault had a sealed "
                                "index; not accepting it";
        co_return false;
    }
    auto parse = [bytes]() -> std::optional<IndexRecordList> {
        try {
            return index_codec::parseLegacy(bytes);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    std::optional<IndexRecordList> legacy = co_await enc_io::run(std::move(parse));
    if (!legacy || !verifyMkAgainstOldIndex(*legacy, key)) {
        mk_.reset();
        records_.clear();
        co_return false;
    }
    mk_ = std::move(key);
    records_ = std::move(*legacy);
    co_await saveIndex();
    qDebug().noquote() << "[EncryptedRepo] sealed the older unsealed index," << records_.size() << "record(s)";
    co_return true;
}

bool EncryptedRepo::verifyMkAgainstOldIndex(const IndexRecordList& records, const SecureBytes& key) {
    for (const auto& r : records) {
        if (!r->hasWrap("mk")) continue;
        try {
            (void)crypto_core::unwrapDek(key, Wrapped::fromJson(r->wraps.at("mk")));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;  // nothing to check against
}

QCoro::Task<void> EncryptedRepo::ensureUnlocked(QString reason) {
    if (mk_) co_return;
    const bool ok = co_await tryUnlockOnce(reason);
    if (!ok) throw enc_errors::passwordNotProvided();
}

QCoro::Task<bool> EncryptedRepo::keyOpensVault(VaultLayout layout, SecureBytes key) {
    auto check = [layout, key]() -> bool {
        IndexProbe found = probeIndex(layout);
        if (!found.index) return !found.holdsContent;
        if (index_codec::isSealed(*found.index)) {
            try {
                (void)crypto_core::decryptBytesWithDek(key, *found.index);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }
        if (index_codec::readSealedMarker(layout)) return false;
        try {
            return verifyMkAgainstOldIndex(index_codec::parseLegacy(*found.index), key);
        } catch (const std::exception&) {
            return false;
        }
    };
    const bool ok = co_await enc_io::run(std::move(check));
    co_return ok;
}

QCoro::Task<bool> EncryptedRepo::verifyVaultPassword(QString password) {
    auto self = shared_from_this();
    if (!params_ || password.isEmpty()) co_return false;
    try {
        SecureBytes key = co_await crypto_core::deriveMk(password, *params_);
        const bool ok = co_await keyOpensVault(layout_, std::move(key));
        co_return ok;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] verifyVaultPassword failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<bool> EncryptedRepo::verifyPasswordForVault(QString vaultPath, QString password) {
    const VaultLayout layout = VaultLayout::forRoot(QDir::cleanPath(QDir(vaultPath).absolutePath()));
    try {
        auto readMk = [layout]() -> std::optional<MkFile> {
            std::optional<QByteArray> bytes = enc_io::readIfExists(layout.mkJson);
            if (!bytes) return std::nullopt;
            return MkFile::parse(*bytes);
        };
        std::optional<MkFile> mk = co_await enc_io::run(std::move(readMk));
        if (!mk || password.isEmpty()) co_return false;
        SecureBytes key = co_await crypto_core::deriveMk(password, mk->params);
        const bool ok = co_await keyOpensVault(layout, std::move(key));
        co_return ok;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] verifyPasswordForVault failed:" << e.what();
        co_return false;
    }
}

// ---- The vault data key --------------------------------------------------

QCoro::Task<void> EncryptedRepo::initOrUnwrapVaultDek() {
    if (!mk_) co_return;
    const QString path = layout_.vaultDekSealed;
    try {
        auto read = [path] { return enc_io::readIfExists(path); };
        std::optional<QByteArray> bytes = co_await enc_io::run(std::move(read));
        if (bytes) {
            std::optional<Json> obj = json::parseObject(*bytes);
            if (!obj) throw CryptoError(QStringLiteral("vault.dek.sealed is not a JSON object"));
            vaultDek_ = crypto_core::unwrapDek(*mk_, Wrapped::fromJson(*obj));
        } else {
            SecureBytes dek = crypto_core::randKey();
            const Wrapped w = crypto_core::wrapDek(*mk_, dek);
            co_await writeAtomic(path, json::dump(w.toJson()));
            vaultDek_ = std::move(dek);
            qDebug().noquote() << "[EncryptedRepo] Generated new vault DEK";
        }
    } catch (const std::exception& e) {
        // The file stays as it is: blobs fall back to the master key and no
        // second data key is ever made.
        qWarning().noquote() << "[EncryptedRepo] _initOrUnwrapVaultDek failed:" << e.what() << "— falling back to MK";
        vaultDek_.reset();
    }
}

// ---- Sealing with the master key -----------------------------------------

QByteArray EncryptedRepo::encryptWithMk(const QString& text) const {
    return crypto_core::encryptTextWithDek(requireMk(enc_errors::vaultNotUnlocked), text);
}

std::optional<QString> EncryptedRepo::decryptWithMk(const QByteArray& sealed) const {
    if (!mk_) return std::nullopt;
    try {
        return crypto_core::decryptTextWithDek(*mk_, sealed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Wrapped EncryptedRepo::wrapWithMk(const SecureBytes& key) const {
    return crypto_core::wrapDek(requireMk(enc_errors::vaultNotUnlocked), key);
}

SecureBytes EncryptedRepo::unwrapWithMk(const Wrapped& wrapped) const {
    return crypto_core::unwrapDek(requireMk(enc_errors::vaultNotUnlocked), wrapped);
}
