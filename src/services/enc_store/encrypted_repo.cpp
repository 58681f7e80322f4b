#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/encrypted_repo_parts.h"

#include "foundation/crypto/crypto_core.h"
#include "foundation/io/atomic_file.h"
#include "foundation/io/core_apart.h"
#include "foundation/io/process_pools.h"
#include "foundation/keychain/vault_keychain.h"
#include "services/enc_store/checked_key_handoff.h"
#include "services/enc_store/enc_store_errors.h"
#include "services/enc_store/index_codec.h"
#include "services/enc_store/open_buffers.h"
#include "services/enc_store/repo_io.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_markers.h"
#include "services/enc_store/vault_sealing.h"
#include "utils/coro.h"
#include "utils/thread_hand_over.h"

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QPromise>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace tessik::detail_encrypted_repo {

QMutex g_registryMutex;
std::weak_ptr<EncryptedRepo> g_current;

struct IndexProbe {
    std::optional<QByteArray> index;
    bool holdsContent = false;
};

std::optional<MkFile> readMkFile(const VaultLayout& layout) {
    std::optional<QByteArray> bytes = enc_io::readIfExists(layout.mkJson);
    if (!bytes) return std::nullopt;
    return MkFile::parse(*bytes);
}

IndexProbe probeIndex(const VaultLayout& layout) {
    IndexProbe p;
    p.index = enc_io::readIfExists(layout.indexEnc);
    if (!p.index) p.holdsContent = layout.holdsVaultContent();
    return p;
}

// The password check's derivations: behind the global pool's work (the tag
// store's reads at the same moment) one started up to 6 ms late.
ApartLanes& derivationLanes() {
    static ApartLanes* const lanes = new ApartLanes(2);
    return *lanes;
}

// The index read while the key is derived, with the file's stamp taken
// before the read (a file replaced after the stamp differs from it later)
// and the memory its open will write made ready.
struct StampedProbe {
    IndexProbe probe;
    // Every write renames a new file into place (a new inode and change time).
    std::optional<VaultContext::FileStamp> stamp;
    std::shared_ptr<index_codec::ReadyOpen> ready;
    // Whether the bytes read are of the sealed form: told apart while the key
    // derives, as a search of a large index's megabytes for its members took
    // a quarter of a millisecond after it.
    bool sealed = false;
};

StampedProbe probeIndexStamped(const VaultLayout& layout) {
    StampedProbe p;
    p.stamp = VaultContext::stampOf(layout.indexEnc);
    p.probe = probeIndex(layout);
    p.sealed = p.probe.index && index_codec::isSealed(*p.probe.index);
    if (p.sealed) {
        p.ready = index_codec::prepareOpen(p.probe.index->size());
        index_codec::decodeAhead(p.ready.get(), *p.probe.index);
    }
    return p;
}

// Whether the index is there to be read, and without it whether the vault
// holds content; its bytes are read by the check and the unlock that follow.
std::pair<bool, bool> indexPresence(const VaultLayout& layout) {
    const bool present = enc_io::existsReadable(layout.indexEnc);
    return {present, !present && layout.holdsVaultContent()};
}

// Attachments of the old folder name move to the current one.
void moveLegacyAttachmentsIn(const VaultLayout& layout) {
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
}

// The open's file steps before the password, in their order, on one worker:
// a trip of their own each cost a wake there and back, a dozen of them
// before the key could derive. They stop where the next step needs the UI
// thread's state (a new vault's key file, its first vault id, a password
// change to roll back), and the open goes on one step at a time from there.
struct OpenSteps {
    std::optional<MkFile> existing;
    // The key guard's folders, the old backups and the rotation's check ran.
    bool keyFilesRead = false;
    std::optional<QString> vaultId;
    bool rotationJournal = false;
    KeyGuard::IntegrityFiles integrity;
    // indexPresence, unless the rotation is rolled back first or it failed
    // (read again where that reports).
    std::optional<std::pair<bool, bool>> presence;
};

OpenSteps openSteps(const VaultLayout& layout) {
    OpenSteps s;
    // A damaged mk.json ends the open before anything in the folder changes.
    s.existing = readMkFile(layout);
    enc_io::makePath(layout.notesDir);
    enc_io::makePath(layout.trashDir);
    moveLegacyAttachmentsIn(layout);
    if (!s.existing) return s;
    s.vaultId = KeyGuard::makeFoldersAndReadId(layout);
    if (!s.vaultId) return s;
    VaultMigrations::moveOldBackupsQuietly(layout);
    s.rotationJournal = VaultRotation::journalOrTidy(layout);
    s.keyFilesRead = true;
    if (s.rotationJournal) return s;
    s.integrity = KeyGuard::readIntegrityFiles(layout);
    try {
        s.presence = indexPresence(layout);
    } catch (const std::exception&) {
    }
    return s;
}

}  // namespace tessik::detail_encrypted_repo

using tessik::detail_encrypted_repo::IndexProbe;
using tessik::detail_encrypted_repo::probeIndex;

// Whether the key opens the first note key of a legacy index.
static bool verifyMkAgainstOldIndex(const IndexRecordList& records, const SecureBytes& key) {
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

std::shared_ptr<EncryptedRepo> EncryptedRepo::create(PromptPassword promptPassword, WriteAtomic writeAtomic,
                                                     Options options) {
    auto repo = std::make_shared<EncryptedRepo>(Token{}, std::move(promptPassword), std::move(writeAtomic),
                                                std::move(options));
    QMutexLocker lock(&tessik::detail_encrypted_repo::g_registryMutex);
    tessik::detail_encrypted_repo::g_current = repo;
    return repo;
}

namespace tessik::detail_encrypted_repo {

std::shared_ptr<VaultContext> makeContext(EncryptedRepo::WriteAtomic writeAtomic, EncryptedRepoOptions options) {
    auto ctx = std::make_shared<VaultContext>();
    ctx->plainWrites = !writeAtomic || writeAtomic.target<PlainAtomicWrite>() != nullptr;
    ctx->write = writeAtomic ? std::move(writeAtomic) : EncryptedRepo::defaultWriter();
    ctx->options = std::move(options);
    if (!ctx->options.clock) ctx->options.clock = Clock::system();
    return ctx;
}

struct KeyCheck {
    bool opens = false;
    std::optional<checked_key_handoff::OpenedIndex> index;  // with `keepIndex`, a sealed index that decoded
};

struct DerivedKey {
    SecureBytes key;
    KeyCheck checked;
};
// The key of `password`, derived on the calling thread while a worker reads
// the index and makes the buffers of its decode ready, then checked against
// the index, whose records are decoded on a worker when the key opens it.
DerivedKey deriveAndCheck(const VaultLayout& layout, const QString& password, const MkKdfParams& params);

}  // namespace tessik::detail_encrypted_repo

EncryptedRepo::EncryptedRepo(Token, PromptPassword promptPassword, WriteAtomic writeAtomic, Options options)
    : promptPassword_(std::move(promptPassword)),
      ctx_(tessik::detail_encrypted_repo::makeContext(std::move(writeAtomic), std::move(options))),
      parts_(std::make_unique<Parts>(*this, ctx_)) {
    // Every save copies the index it replaces into the snapshots and lets
    // the key guard seal a changed mk.json first.
    parts_->index_.setSaveSteps([this]() -> QCoro::Task<void> {
        co_await parts_->snapshotIndex();
        co_await parts_->keyGuard_.sealMkIfChanged();
    });
    parts_->index_.setAfterSave([this](quint64 savedThrough) {
        parts_->indexRetryMs_ = 0;
        parts_->unsaved_.landed(savedThrough);
    });
}

EncryptedRepo::~EncryptedRepo() = default;

std::shared_ptr<EncryptedRepo> EncryptedRepo::to() {
    QMutexLocker lock(&tessik::detail_encrypted_repo::g_registryMutex);
    std::shared_ptr<EncryptedRepo> repo = tessik::detail_encrypted_repo::g_current.lock();
    if (!repo) throw enc_errors::notInitialized();
    return repo;
}

void EncryptedRepo::setCurrent(const std::shared_ptr<EncryptedRepo>& repo) {
    QMutexLocker lock(&tessik::detail_encrypted_repo::g_registryMutex);
    tessik::detail_encrypted_repo::g_current = repo;
}

void EncryptedRepo::lock() {
    if (ctx_->mk) ctx_->mk->wipe();
    ctx_->mk.reset();
    if (ctx_->vaultDek) ctx_->vaultDek->wipe();
    ctx_->vaultDek.reset();
    parts_->index_.clear();
    checked_key_handoff::clear();
}

QCoro::Task<void> PlainAtomicWrite::operator()(QString path, QByteArray data) const {
    AtomicWriter writer;
    QFuture<void> written = writer.write(path, data);
    try {
        co_await written;
    } catch (...) {
        // The failure was made on the writer's thread.
        thread_hand_over::takenOver(written);
        throw;
    }
    thread_hand_over::takenOver(written);
}

EncryptedRepo::WriteAtomic EncryptedRepo::defaultWriter() { return PlainAtomicWrite{}; }

QCoro::Task<void> EncryptedRepo::writeAtomic(QString path, QByteArray data) {
    co_await ctx_->writeAtomic(std::move(path), std::move(data));
}

// ---- Opening -------------------------------------------------------------

QCoro::Task<void> EncryptedRepo::init(QString folder) {
    auto self = shared_from_this();
    if (parts_->initStarted_) throw enc_errors::initCalledTwice();
    parts_->initStarted_ = true;
    // An open that ends before its unlock took what the password form left
    // (a damaged key file, a missing index) must not leave the key and the
    // decoded index in memory.
    struct DropCheckedUnlessOpened {
        bool opened = false;
        ~DropCheckedUnlessOpened() {
            if (!opened) checked_key_handoff::clear();
        }
    } dropChecked;
    ctx_->layout = VaultLayout::forRoot(QDir::cleanPath(QDir(folder).absolutePath()));
    const VaultLayout layout = ctx_->layout;

    using tessik::detail_encrypted_repo::OpenSteps;
    auto first = [layout] { return tessik::detail_encrypted_repo::openSteps(layout); };
    QCoro::Task<OpenSteps> stepping = enc_io::run(std::move(first));
    // The attachments' registry reads its file on another worker meanwhile.
    QCoro::Task<void> registryOpening = parts_->attachments_.openRegistry();
    std::optional<OpenSteps> steps;
    std::exception_ptr failed;
    try {
        steps.emplace(co_await std::move(stepping));
    } catch (...) {
        failed = std::current_exception();
    }
    co_await std::move(registryOpening);
    if (failed) std::rethrow_exception(failed);

    if (steps->existing) {
        parts_->keyGuard_.applyMkFile(*steps->existing);
    } else {
        MkFile fresh;
        fresh.params = MkKdfParams::newDefault(ctx_->options.newVaultIterations);
        co_await parts_->keyGuard_.writeMkJson(fresh);
    }
    if (!steps->keyFilesRead) {
        co_await parts_->openKeyFiles(true);
    } else {
        ctx_->vaultId = *steps->vaultId;
        if (steps->rotationJournal) {
            co_await VaultRotation::rollBackInterruptedRotation(self);
            co_await parts_->keyGuard_.verifyMkIntegrity();
        } else {
            co_await parts_->keyGuard_.verifyMkIntegrity(std::move(steps->integrity));
        }
    }

    ctx_->mk.reset();
    parts_->index_.clear();

    // Only whether the index opens: reading its bytes (megabytes in a large
    // vault) here would read them once more than the unlock needs.
    std::pair<bool, bool> probed;
    if (steps->presence) {
        probed = *steps->presence;
    } else {
        auto probe = [layout] { return tessik::detail_encrypted_repo::indexPresence(layout); };
        probed = co_await enc_io::run(std::move(probe));
    }
    const bool hasIndex = probed.first;
    const bool holdsContent = probed.second;
    if (!hasIndex && holdsContent) {
        qWarning().noquote() << "[EncryptedRepo] index.json.enc is missing but the vault holds notes or snapshots:"
                             << layout.root;
        throw enc_errors::indexMissing();
    }
    const QString reason = hasIndex ? enc_errors::reasonUnlock() : enc_errors::reasonNewVault();
    struct DropReadAhead {
        VaultContext& ctx;
        ~DropReadAhead() {
            ctx.wantOpenReadAhead = false;
            ctx.openReadAhead.reset();
        }
    } dropReadAhead{*ctx_};
    ctx_->wantOpenReadAhead = true;
    const bool unlocked = co_await parts_->tryUnlockOnce(reason);
    ctx_->wantOpenReadAhead = false;
    if (!unlocked) throw enc_errors::passwordIncorrectOrCancelled();
    dropChecked.opened = true;
    co_await parts_->finishUnlock();
    co_await parts_->migrations_.runUnlocked();
}

QCoro::Task<void> EncryptedRepo::Parts::openKeyFiles(bool migrateOldBackups) {
    co_await keyGuard_.init();
    if (migrateOldBackups) co_await migrations_.migrateOldBackups();
    co_await VaultRotation::recoverInterruptedRotation(repo_.shared_from_this());
    co_await keyGuard_.verifyMkIntegrity();
}

QCoro::Task<std::shared_ptr<EncryptedRepo>> EncryptedRepo::openForRecovery(QString folder, WriteAtomic writeAtomic,
                                                                           Options options) {
    auto never = [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
    auto repo = std::make_shared<EncryptedRepo>(Token{}, std::move(never), std::move(writeAtomic), std::move(options));
    repo->parts_->initStarted_ = true;
    repo->ctx_->layout = VaultLayout::forRoot(QDir::cleanPath(QDir(folder).absolutePath()));
    const VaultLayout layout = repo->ctx_->layout;
    auto readMk = [layout] { return tessik::detail_encrypted_repo::readMkFile(layout); };
    std::optional<MkFile> existing = co_await enc_io::run(std::move(readMk));
    // Nothing is made in a folder that is not a vault.
    if (!existing) {
        throw StateError(QStringLiteral("This folder holds no vault key file (mk.json): %1").arg(layout.root),
                         QStringLiteral("此文件夹中没有笔记库密钥文件（mk.json）：%1").arg(layout.root),
                         enc_errors::kMkJsonInvalid);
    }
    repo->parts_->keyGuard_.applyMkFile(*existing);
    co_await repo->parts_->openKeyFiles(false);
    co_return repo;
}

QCoro::Task<void> EncryptedRepo::Parts::finishUnlock() { co_await initOrUnwrapVaultDek(); }

QCoro::Task<bool> EncryptedRepo::Parts::tryUnlockOnce(QString reason) {
    auto self = repo_.shared_from_this();
    std::optional<QString> password = co_await repo_.promptPassword_(reason);
    if (!password || password->isEmpty() || !ctx_->params) co_return false;
    // The form that asked for the password may have derived its key already.
    std::optional<checked_key_handoff::Checked> checked =
        checked_key_handoff::take(ctx_->layout.root, *ctx_->params, *password);
    // (No co_await inside a conditional expression: the compiler mishandles its temporaries.)
    SecureBytes key;
    std::optional<checked_key_handoff::OpenedIndex> opened;
    if (checked) {
        key = std::move(checked->key);
        opened = std::move(checked->index);
    } else {
        // Derived as the form checks a password: the index is read and the
        // buffers of its decode made ready while the key derives, and its
        // records are decoded while the open reads the rest. One after the
        // other, a vault of 100,000 notes waited about twice the derivation
        // again after it.
        using tessik::detail_encrypted_repo::DerivedKey;
        ApartLanes& lanes = tessik::detail_encrypted_repo::derivationLanes();
        lanes.warm();
        auto derive = [layout = ctx_->layout, password = *password, params = *ctx_->params, &lanes,
                       placed = lanes.offCallersCore()] {
            lanes.started(placed.get());
            return tessik::detail_encrypted_repo::deriveAndCheck(layout, password, params);
        };
        QCoro::Task<DerivedKey> deriving = coro::inBackground(lanes.pool(), std::move(derive));
        DerivedKey derived = co_await std::move(deriving);
        key = std::move(derived.key);
        // A key that does not open the index fails in the open, as before.
        if (derived.checked.opens) opened = std::move(derived.checked.index);
    }
    std::optional<QStringList> unsavedIds;
    const bool ok = co_await unlockWithKey(std::move(key), std::move(opened), &unsavedIds);
    if (ok) co_await repairUnsavedRecords(std::move(unsavedIds));
    co_return ok;
}

QCoro::Task<bool> EncryptedRepo::Parts::unlockWithKey(SecureBytes key, std::optional<checked_key_handoff::OpenedIndex> opened,
                                               std::optional<QStringList>* unsavedIds) {
    const VaultLayout layout = ctx_->layout;
    struct Found {
        IndexProbe probe;
        bool sameAsChecked = false;
        bool sealedMarked = false;
        std::optional<QStringList> unsaved;
        std::optional<VaultContext::OpenReadAhead> readAhead;
    };
    // The bytes were compared with the file while the key opened them:
    // here only whether it still stands as it stood then.
    std::optional<VaultContext::FileStamp> heldStamp;
    bool compared = false;
    if (opened && opened->heldOnDisk.isValid()) {
        QFuture<std::optional<VaultContext::FileStamp>> held = std::exchange(opened->heldOnDisk, {});
        co_await QFuture<void>(held);
        thread_hand_over::takenOver(held);
        compared = true;
        try {
            // A job let go unrun ends with no result.
            if (held.resultCount() > 0) {
                heldStamp = held.result();
            } else {
                compared = false;
            }
        } catch (const std::exception&) {
            // Compared again below.
            compared = false;
        }
    }
    // One trip to a worker: the file, whether it still holds the bytes the
    // password check opened, whether the key guard already knows the index
    // is sealed (a marker is only ever added), the list of unsaved notes
    // the repair after the unlock reads, and for an open what its end reads.
    auto probe = [layout, checkedBytes = opened ? opened->fileBytes : QByteArray(), withUnsaved = unsavedIds != nullptr,
                  readAhead = ctx_->wantOpenReadAhead, compared, heldStamp] {
        Found f;
        if (withUnsaved) f.unsaved = UnsavedRecords::readFile(layout);
        if (readAhead) {
            try {
                f.readAhead = VaultContext::OpenReadAhead{enc_io::readIfExists(layout.vaultDekSealed),
                                                          vault_markers::read(layout), std::nullopt};
                f.readAhead->decorationBlobs = VaultMigrations::listDecorationBlobs(layout);
            } catch (const std::exception&) {
                // The open's end reads them itself and reports what fails.
            }
        }
        // The usual case: the bytes the check opened (sealed, or it would
        // not have kept them), compared as the file is read, or while the
        // key opened them and the file standing as it stood then.
        const bool holds = compared ? heldStamp && VaultContext::stampOf(layout.indexEnc) == heldStamp
                                    : enc_io::holdsExactly(layout.indexEnc, checkedBytes);
        if (!checkedBytes.isEmpty() && holds) {
            f.probe.index = checkedBytes;
            f.sameAsChecked = true;
            f.sealedMarked = index_codec::readSealedMarker(layout);
            return f;
        }
        f.probe = probeIndex(layout);
        if (f.probe.index && index_codec::isSealed(*f.probe.index)) {
            f.sameAsChecked = !checkedBytes.isEmpty() && *f.probe.index == checkedBytes;
            f.sealedMarked = index_codec::readSealedMarker(layout);
        }
        return f;
    };
    // The checked records become the store's entries on a second worker
    // (or are still being decoded there) while the first reads the file;
    // unused when the file changed.
    std::optional<QCoro::Task<std::shared_ptr<IndexStore::Prepared>>> preparing;
    if (opened && !opened->decoding.isValid()) {
        auto prepare = [records = std::move(opened->records)]() mutable { return IndexStore::prepare(std::move(records)); };
        preparing.emplace(enc_io::run(std::move(prepare)));
    }
    Found probed = co_await enc_io::run(std::move(probe));
    if (unsavedIds) *unsavedIds = std::move(probed.unsaved);
    ctx_->openReadAhead = std::move(probed.readAhead);
    std::shared_ptr<IndexStore::Prepared> prepared;
    if (preparing) prepared = co_await std::move(*preparing);
    if (opened && opened->decoding.isValid()) {
        QFuture<void> decoded(opened->decoding);
        co_await decoded;
        thread_hand_over::takenOver(opened->decoding);
        if (opened->decoding.resultCount() > 0) prepared = opened->decoding.result();
        opened->decoding = {};
    }
    IndexProbe& found = probed.probe;

    if (!found.index) {
        if (found.holdsContent) {
            qWarning().noquote() << "[EncryptedRepo] index.json.enc is missing but the vault holds notes or "
                                    "snapshots; refusing to start a new index";
            co_return false;
        }
        // A new vault: the first password becomes the vault password.
        ctx_->mk = std::move(key);
        index_.clear();
        // A save's end updates the list of unsaved notes: the repair reads it after.
        if (unsavedIds) unsavedIds->reset();
        co_await repo_.saveIndex();
        co_return true;
    }

    QByteArray bytes = *found.index;
    // The records the password check opened stand for the file only when it
    // still holds exactly the bytes they came from.
    if (opened && probed.sameAsChecked && prepared) {
        opened->fileBytes = QByteArray();
        // The file's megabytes are unmapped on the release worker once the
        // library is listed, not here while it waits.
        found.index.reset();
        open_buffers::hold(std::make_shared<QByteArray>(std::move(bytes)));
        ctx_->mk = std::move(key);
        index_.adoptPrepared(std::move(prepared));
        if (probed.sealedMarked) ctx_->indexSealedKnown = true;
        co_await markIndexSealed();
        co_return true;
    }
    opened.reset();
    if (prepared) releaseOnWorker(std::move(prepared));
    if (index_codec::isSealed(bytes)) {
        auto open = [key, bytes]() -> std::shared_ptr<IndexStore::Prepared> {
            try {
                std::optional<std::vector<StoredRecord>> records = index_codec::openSealedStored(key, bytes, false);
                return records ? IndexStore::prepare(std::move(*records)) : nullptr;
            } catch (const std::exception& e) {
                qWarning().noquote() << "[EncryptedRepo] the index opened but is malformed:" << e.what();
                return nullptr;
            }
        };
        std::shared_ptr<IndexStore::Prepared> records = co_await enc_io::run(std::move(open));
        if (!records) {
            ctx_->mk.reset();
            index_.clear();
            co_return false;
        }
        ctx_->mk = std::move(key);
        index_.adoptPrepared(std::move(records));
        if (probed.sealedMarked) ctx_->indexSealedKnown = true;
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
        ctx_->mk.reset();
        index_.clear();
        co_return false;
    }
    ctx_->mk = std::move(key);
    index_.clear();
    for (const auto& r : *legacy) index_.append(*r);
    if (unsavedIds) unsavedIds->reset();
    co_await repo_.saveIndex();
    qDebug().noquote() << "[EncryptedRepo] sealed the older unsealed index," << index_.size() << "record(s)";
    co_return true;
}

QCoro::Task<void> EncryptedRepo::ensureUnlocked(QString reason) {
    if (ctx_->mk) co_return;
    const bool ok = co_await parts_->tryUnlockOnce(reason);
    if (!ok) throw enc_errors::passwordNotProvided();
    // The lock wiped the data key too: without it the blobs sealed before
    // the lock did not open, and new ones went under the master key.
    co_await parts_->finishUnlock();
}

namespace open_buffers {

namespace {
constexpr std::chrono::milliseconds kHeldAtMost{1000};

struct Held {
    std::mutex lock;
    std::vector<std::shared_ptr<void>> buffers;
};
Held& held() {
    static Held* h = new Held;  // used by workers until the process ends
    return *h;
}
}  // namespace

void hold(std::shared_ptr<void> buffers) {
    if (!buffers) return;
    {
        Held& h = held();
        std::lock_guard<std::mutex> locked(h.lock);
        h.buffers.push_back(std::move(buffers));
    }
    // An open no listing follows (a check alone, a vault opened without its
    // library) lets go of them a little later all the same.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        thread_hand_over::post(app, [app] { QTimer::singleShot(kHeldAtMost, app, [] { release(); }); });
    }
}

void release() {
    Held& h = held();
    std::vector<std::shared_ptr<void>> out;
    {
        std::lock_guard<std::mutex> locked(h.lock);
        out.swap(h.buffers);
    }
    if (!out.empty()) releaseOnWorker(std::move(out));
}

}  // namespace open_buffers

namespace tessik::detail_encrypted_repo {

// A large index's decrypted text and the copies of the items between its
// pieces, wiped when the parsers they were read with go.
struct OpenedText {
    OpenedText() = default;
    OpenedText(const OpenedText&) = delete;
    OpenedText& operator=(const OpenedText&) = delete;
    ~OpenedText() {
        if (text) wipeBytes(*text);
        wipeBytes(copy);
    }

    std::shared_ptr<index_codec::ReadyOpen> ready;
    std::shared_ptr<QByteArray> text;
    QByteArray copy;
};

// A large index's decrypted text on its way to the decode's worker, which is
// started before the text is decrypted: started after it, the worker took
// 0.3 ms to wake while the other core idled. The text is given only once its
// tag has verified; nothing (an empty answer) when it did not or the check
// ended otherwise.
class TextToDecode {
public:
    TextToDecode() = default;
    TextToDecode(const TextToDecode&) = delete;
    TextToDecode& operator=(const TextToDecode&) = delete;
    // A text given but never taken (the worker's job let go unrun) is wiped.
    ~TextToDecode() {
        if (text_) wipeBytes(*text_);
    }

    // The first answer counts.
    void give(std::optional<QByteArray> text) {
        {
            std::lock_guard<std::mutex> held(lock_);
            if (settled_) {
                if (text) wipeBytes(*text);
                return;
            }
            settled_ = true;
            text_ = std::move(text);
        }
        given_.notify_all();
    }
    std::optional<QByteArray> take() {
        std::unique_lock<std::mutex> held(lock_);
        given_.wait(held, [this] { return settled_; });
        return std::exchange(text_, std::nullopt);
    }
    // A text may be given before its tag is checked: the records read from
    // it are handed on only once this says it verified. The first answer
    // counts.
    void checked(bool verified) {
        {
            std::lock_guard<std::mutex> held(lock_);
            if (checked_) return;
            checked_ = true;
            verified_ = verified;
        }
        given_.notify_all();
    }
    bool verified() {
        std::unique_lock<std::mutex> held(lock_);
        given_.wait(held, [this] { return checked_; });
        return verified_;
    }

private:
    std::mutex lock_;
    std::condition_variable given_;
    bool settled_ = false;
    bool checked_ = false;
    bool verified_ = false;
    std::optional<QByteArray> text_;
};

// The records of an opened index made on a worker, once the check that
// opened it gives the text (the worker waits for it); the text is wiped
// after they are handed on.
QFuture<std::shared_ptr<IndexStore::Prepared>> decodeOnWorker(std::shared_ptr<TextToDecode> pending,
                                                              std::shared_ptr<index_codec::ReadyOpen> ready) {
    auto promise = std::make_shared<QPromise<std::shared_ptr<IndexStore::Prepared>>>();
    promise->start();
    QFuture<std::shared_ptr<IndexStore::Prepared>> future = promise->future();
    enc_io::pool()->start(thread_hand_over::job([promise, pending = std::move(pending), ready = std::move(ready)]() mutable {
        std::optional<QByteArray> given = pending->take();
        if (!given) {
            // The check did not open it: no one waits for these records.
            ready.reset();
            promise->finish();
            thread_hand_over::letGoOfFinished(promise);
            return;
        }
        // Boxed: a copy of the text would escape its wipe.
        auto text = std::make_shared<QByteArray>(std::move(*given));
        std::shared_ptr<IndexStore::Prepared> prepared;
        try {
            RecordIds ids;
            index_codec::SharedOrder records = index_codec::decodeSharedInOrder(*text, ready.get(), ids);
            prepared = IndexStore::prepare(std::move(records), std::move(ids));
        } catch (...) {
            // The open reads the file again and reports it as it always has.
            prepared.reset();
        }
        // Read before its tag was checked: nothing of it goes on unless it
        // verified.
        if (!pending->verified()) prepared.reset();
        pending.reset();
        // A large index's parser, which holds tens of megabytes, goes once
        // the library is listed; held before the records are handed on, so
        // that the listing's release finds it. The decrypted text and the
        // copies of the items between its pieces are wiped as it goes: wiped
        // here after the hand-over, they took a core from the open's last
        // steps and the library's entries (0.6 ms of a 10,000-note launch).
        if (ready) {
            auto opened = std::make_shared<OpenedText>();
            opened->copy = index_codec::takeOpenCopies(ready.get());
            opened->text = std::exchange(text, nullptr);
            opened->ready = std::move(ready);
            open_buffers::hold(std::move(opened));
        }
        thread_hand_over::inQtsRecord([&] { promise->addResult(std::move(prepared)); });
        thread_hand_over::handOverFrom(thread_hand_over::token(promise->future()));
        promise->finish();
        thread_hand_over::letGoOfFinished(promise);
        // A small index's text is wiped once the records are on their way.
        if (text) {
            wipeBytes(*text);
            text.reset();
        }
    }));
    return future;
}

// The file's stamp when it holds exactly `bytes`, stood unchanged while it
// was compared and is old enough for its stamp to show a later change;
// nullopt otherwise.
std::optional<VaultContext::FileStamp> stampWhileHolding(const QString& path, const QByteArray& bytes) {
    const std::optional<VaultContext::FileStamp> before = VaultContext::stampOf(path);
    if (!before || !VaultContext::stampSettled(*before) || !enc_io::holdsExactly(path, bytes)) return std::nullopt;
    return VaultContext::stampOf(path) == before ? before : std::nullopt;
}

// `sealed`, when given, is whether `found.index` is of the sealed form.
KeyCheck checkKeyAgainstIndex(const VaultLayout& layout, const IndexProbe& found, const SecureBytes& key,
                               bool keepIndex, std::shared_ptr<index_codec::ReadyOpen> ready = nullptr,
                               std::optional<bool> sealed = std::nullopt) {
    if (!found.index) return {!found.holdsContent, std::nullopt};
    if (sealed ? *sealed : index_codec::isSealed(*found.index)) {
        if (!keepIndex) {
            try {
                (void)crypto_core::decryptBytesWithDek(key, *found.index);
                return {true, std::nullopt};
            } catch (const std::exception&) {
                return {false, std::nullopt};
            }
        }
        // A large index's worker is on its way while the text decrypts, and
        // reads it while its tag is checked.
        std::shared_ptr<TextToDecode> pending = std::make_shared<TextToDecode>();
        const auto answered = qScopeGuard([&pending] {
            pending->give(std::nullopt);
            pending->checked(false);
        });
        QFuture<std::shared_ptr<IndexStore::Prepared>> decoding;
        if (ready) decoding = decodeOnWorker(pending, ready);
        // Whether the file still holds these bytes, which the open asks:
        // compared after the tag's check, the 40 MB of 100,000 notes took
        // 3.5 ms more. The open then looks only at the file's stamp.
        QFuture<std::optional<VaultContext::FileStamp>> heldOnDisk =
            thread_hand_over::run(enc_io::pool(), [path = layout.indexEnc, bytes = *found.index] {
                return stampWhileHolding(path, bytes);
            });
        const auto heldUnread = qScopeGuard([&heldOnDisk] {
            if (heldOnDisk.isValid()) thread_hand_over::takenOver(heldOnDisk);
        });
        try {
            const bool opens = index_codec::openSealedEarly(key, *found.index, ready.get(), [&](QByteArray plain) {
                if (!decoding.isValid()) decoding = decodeOnWorker(pending, nullptr);
                pending->give(std::move(plain));
            });
            pending->checked(opens);
            if (!opens) return {false, std::nullopt};
            checked_key_handoff::OpenedIndex opened;
            opened.fileBytes = *found.index;
            // The worker's hold on the parsers is the last: it lets go of them.
            ready.reset();
            opened.decoding = std::move(decoding);
            opened.heldOnDisk = std::exchange(heldOnDisk, {});
            return {true, std::move(opened)};
        } catch (const std::exception&) {
            // The key opens it but the text is malformed: the unlock reads it
            // again and reports that as it always has.
            return {true, std::nullopt};
        }
    }
    if (index_codec::readSealedMarker(layout)) return {false, std::nullopt};
    try {
        return {verifyMkAgainstOldIndex(index_codec::parseLegacy(*found.index), key), std::nullopt};
    } catch (const std::exception&) {
        return {false, std::nullopt};
    }
}

DerivedKey deriveAndCheck(const VaultLayout& layout, const QString& password, const MkKdfParams& params) {
    // The index is read on a worker while the key is derived, on a core
    // of its own: on two cores the read was often queued beside the
    // derivation, which then took several milliseconds longer.
    auto apart = CoreApart::make();
    QFuture<StampedProbe> reading = thread_hand_over::run(enc_io::pool(), [layout, apart] {
        const CoreApart::KeepOff off(*apart, std::chrono::milliseconds(5));
        return probeIndexStamped(layout);
    });
    DerivedKey out;
    {
        const CoreApart::Claim claim(*apart);
        out.key = crypto_core::deriveMkBlocking(password, params);
    }
    reading.waitForFinished();
    thread_hand_over::takenOver(reading);
    StampedProbe found = reading.takeResult();
    checked_key_handoff::afterDerivation();
    // A save that landed during the derivation replaced the file: the
    // open compares the records' bytes with the file, so the check opens
    // the file the open will find rather than decode twice.
    if (!found.stamp || VaultContext::stampOf(layout.indexEnc) != found.stamp) {
        index_codec::forgetAhead(found.ready.get());
        found.probe = probeIndex(layout);
        found.sealed = found.probe.index && index_codec::isSealed(*found.probe.index);
    }
    out.checked = checkKeyAgainstIndex(layout, found.probe, out.key, true, std::move(found.ready), found.sealed);
    return out;
}

}  // namespace tessik::detail_encrypted_repo

QCoro::Task<bool> EncryptedRepo::Parts::keyOpensVault(VaultLayout layout, SecureBytes key) {
    auto check = [layout, key]() -> bool {
        return tessik::detail_encrypted_repo::checkKeyAgainstIndex(layout, probeIndex(layout), key, false).opens;
    };
    const bool ok = co_await enc_io::run(std::move(check));
    co_return ok;
}

QCoro::Task<bool> EncryptedRepo::verifyVaultPassword(QString password) {
    auto self = shared_from_this();
    if (!ctx_->params || password.isEmpty()) co_return false;
    try {
        SecureBytes key = co_await crypto_core::deriveMk(password, *ctx_->params);
        const bool ok = co_await Parts::keyOpensVault(ctx_->layout, std::move(key));
        co_return ok;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] verifyVaultPassword failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<bool> EncryptedRepo::verifyPasswordForVault(QString vaultPath, QString password) {
    const VaultLayout layout = VaultLayout::forRoot(QDir::cleanPath(QDir(vaultPath).absolutePath()));
    ApartLanes& lanes = tessik::detail_encrypted_repo::derivationLanes();
    lanes.warm();
    struct Verified {
        MkKdfParams params;
        tessik::detail_encrypted_repo::DerivedKey derived;
    };
    // The key file's read, the derivation and the check run on the lane one
    // after another: each trip back to this thread and out to a worker
    // between them cost a wake (0.1-0.3 ms) on the launch's path.
    auto verify = [layout, password, &lanes, placed = lanes.offCallersCore()]() -> std::optional<Verified> {
        lanes.started(placed.get());
        std::optional<QByteArray> bytes = enc_io::readIfExists(layout.mkJson);
        if (!bytes) return std::nullopt;
        MkFile mk = MkFile::parse(*bytes);
        if (password.isEmpty()) return std::nullopt;
        Verified out;
        out.derived = tessik::detail_encrypted_repo::deriveAndCheck(layout, password, mk.params);
        out.params = std::move(mk.params);
        return out;
    };
    try {
        QCoro::Task<std::optional<Verified>> verifying = coro::inBackground(lanes.pool(), std::move(verify));
        std::optional<Verified> verified = co_await std::move(verifying);
        if (!verified || !verified->derived.checked.opens) co_return false;
        checked_key_handoff::put(layout.root, verified->params, password, verified->derived.key,
                                 std::move(verified->derived.checked.index));
        co_return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "[EncryptedRepo] verifyPasswordForVault failed:" << e.what();
        co_return false;
    }
}

// ---- The vault data key --------------------------------------------------

QCoro::Task<void> EncryptedRepo::Parts::initOrUnwrapVaultDek() {
    if (!ctx_->mk) co_return;
    const QString path = ctx_->layout.vaultDekSealed;
    try {
        std::optional<QByteArray> bytes;
        if (ctx_->openReadAhead && ctx_->openReadAhead->dekSealed) {
            bytes = std::move(ctx_->openReadAhead->dekSealed);
            ctx_->openReadAhead->dekSealed.reset();
        } else {
            // Absent when read ahead: made here, after a read of its own.
            auto read = [path] { return enc_io::readIfExists(path); };
            bytes = co_await enc_io::run(std::move(read));
        }
        if (bytes) {
            std::optional<Json> obj = json::parseObject(*bytes);
            if (!obj) throw CryptoError(QStringLiteral("vault.dek.sealed is not a JSON object"));
            ctx_->vaultDek = crypto_core::unwrapDek(*ctx_->mk, Wrapped::fromJson(*obj));
        } else {
            SecureBytes dek = crypto_core::randKey();
            const Wrapped w = crypto_core::wrapDek(*ctx_->mk, dek);
            co_await repo_.writeAtomic(path, json::dump(w.toJson()));
            ctx_->vaultDek = std::move(dek);
            qDebug().noquote() << "[EncryptedRepo] Generated new vault DEK";
        }
    } catch (const std::exception& e) {
        // The file stays as it is: blobs fall back to the master key and no
        // second data key is ever made.
        qWarning().noquote() << "[EncryptedRepo] _initOrUnwrapVaultDek failed:" << e.what() << "— falling back to MK";
        ctx_->vaultDek.reset();
    }
}

// ---- Sealing with the master key -----------------------------------------

VaultSealing EncryptedRepo::sealing() { return VaultSealing(shared_from_this()); }

QByteArray VaultSealing::encryptWithMk(const QString& text) const {
    return crypto_core::encryptTextWithDek(repo_->requireMk(enc_errors::vaultNotUnlocked), text);
}

QCoro::Task<SessionLock::Guard> VaultSealing::holdMasterKeySteady() { return repo_->ctx_->session.shared(); }

std::optional<QString> VaultSealing::decryptWithMk(const QByteArray& sealed) const {
    const std::optional<SecureBytes>& mk = repo_->ctx_->mk;
    if (!mk) return std::nullopt;
    try {
        return crypto_core::decryptTextWithDek(*mk, sealed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Wrapped VaultSealing::wrapWithMk(const SecureBytes& key) const {
    return crypto_core::wrapDek(repo_->requireMk(enc_errors::vaultNotUnlocked), key);
}

NewWrappedKey VaultSealing::newKeyWrappedWithMk(int extraBytes) const {
    return crypto_core::newWrappedKey(repo_->requireMk(enc_errors::vaultNotUnlocked), extraBytes);
}

SecureBytes VaultSealing::unwrapWithMk(const Wrapped& wrapped) const {
    return crypto_core::unwrapDek(repo_->requireMk(enc_errors::vaultNotUnlocked), wrapped);
}
