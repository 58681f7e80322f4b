#pragma once
// The key guard of an open vault: ".keyguard" keeps the last trusted mk.json
// (mk.sealed) and its fingerprint, also in the keychain, a backup before every
// change of mk.json, and the vault id. Every write of mk.json goes through
// here, so the copy in memory (the context's params and mkState) and the
// file never drift apart.
//
// Threading: the UI thread; file work runs on the vault's workers. The owner
// keeps this object alive while any of its tasks runs.
#include "services/enc_store/mk_file.h"
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class KeyGuard {
public:
    explicit KeyGuard(std::shared_ptr<VaultContext> ctx) : ctx_(std::move(ctx)) {}

    // Makes the key guard's folders and reads (or, on first open, sets) the
    // vault id from mk.json's fingerprint.
    QCoro::Task<void> init();
    // init's file work, blocking: the folders made and the stored vault id,
    // nullopt when there is none yet (init then sets it).
    static std::optional<QString> makeFoldersAndReadId(const VaultLayout& layout);

    // What verifyMkIntegrity reads: mk.json, its sealed copy and the
    // fingerprint file.
    struct IntegrityFiles {
        std::optional<QByteArray> mk;
        std::optional<QByteArray> sealed;
        // Why the sealed copy could not be read, when it exists but did not.
        std::optional<QString> sealedError;
        std::optional<QByteArray> fingerprint;
    };
    // Blocking; IoError when mk.json exists but cannot be read.
    static IntegrityFiles readIntegrityFiles(const VaultLayout& layout);
    // Puts back the sealed mk.json when the file differs from what the
    // keychain or the sealed copy vouches for; trusts a first mk.json.
    // `read` is what readIntegrityFiles gave on a worker just before, when
    // nothing can have changed the files since; read here when absent.
    QCoro::Task<void> verifyMkIntegrity(std::optional<IntegrityFiles> read = std::nullopt);
    // Seals mk.json into the key guard when it changed since the last seal.
    // Never throws: a failure is logged and retried at the next save.
    QCoro::Task<void> sealMkIfChanged();
    // False when there is no sealed copy or it does not parse.
    QCoro::Task<bool> restoreMkFromSealed();
    // A timestamped copy of mk.json; never throws.
    QCoro::Task<void> backupMk();

    // Writes `next` over mk.json and then makes it the state in memory.
    QCoro::Task<void> writeMkJson(MkFile next);
    MkFile currentMkFile() const;
    void applyMkFile(const MkFile& file);

    // Trims; empty or nullopt removes the hint. mk.json is backed up,
    // rewritten and sealed at once, under the shared session lock.
    QCoro::Task<void> setHint(std::optional<QString> hint);

    // "yyyyMMdd-HHmmss" on the vault's clock, for names of copies.
    QString stampNow() const;

private:
    std::shared_ptr<VaultContext> ctx_;
};
