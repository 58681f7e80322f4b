#pragma once
// Format migrations run inside the vault open, so that the rest of the system
// only ever sees current files and keys. Steps that would be costly to repeat
// record their completion in ".keyguard/migrations.json". No failure here
// reaches the user; only a decoration folder that cannot be listed ends the
// open.
//
// Threading: the UI thread; file work runs on the vault's workers.
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>

#include <memory>

class VaultBlobs;

class VaultMigrations {
public:
    VaultMigrations(std::shared_ptr<VaultContext> ctx, VaultBlobs& blobs) : ctx_(std::move(ctx)), blobs_(blobs) {}

    // Before unlocking: ".bak" copies in the vault folder move into the key
    // guard. Never throws.
    QCoro::Task<void> migrateOldBackups();
    // Its work, blocking, for a worker that runs it among the open's other
    // file steps. Never throws.
    static void moveOldBackupsQuietly(const VaultLayout& layout);
    // After unlocking: plaintext derived data gets sealed, v1 blobs move to
    // the vault data key, decoration blobs to the master key.
    QCoro::Task<void> runUnlocked();
    // The decoration blobs the last migration reseals, by path; IoError when
    // their folder cannot be listed.
    static QStringList listDecorationBlobs(const VaultLayout& layout);

private:
    QCoro::Task<void> migrateDerivedPlaintext();
    QCoro::Task<void> migrateV1BlobsToV2();
    // `listed`: listDecorationBlobs's answer read ahead, else listed here.
    QCoro::Task<void> migrateDecorationBlobsToMk(std::optional<QStringList> listed);

    std::shared_ptr<VaultContext> ctx_;
    VaultBlobs& blobs_;
};
