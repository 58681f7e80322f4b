#pragma once
// What the parts of an open vault share: where its files are, its keys, the
// one writer of its files, its clock and the session lock. The repository
// (EncryptedRepo) owns one and hands it to each part; no part keeps a copy of
// this state of its own.
#include "foundation/crypto/key_formats.h"
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/encrypted_repo_fwd.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/session_lock.h"
#include "services/enc_store/vault_layout.h"
#include "utils/clock.h"
#include "utils/errors.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class VaultKeychain;

// The plain atomic file writer as a type of its own, so that a vault can
// tell it from a writer a caller hands in.
struct PlainAtomicWrite {
    QCoro::Task<void> operator()(QString path, QByteArray data) const;
};

struct VaultContext {
    using WriteAtomic = encrypted_repo::WriteAtomic;

    VaultLayout layout;
    EncryptedRepoOptions options;
    // Every file of the vault that must not tear is written through this.
    WriteAtomic write;
    // `write` is the plain atomic file writer, so a write may be split into
    // its staged halves (a writer given by a caller is always used whole).
    bool plainWrites = false;
    // Files written without a flush that the next index save flushes before
    // its rename (see VaultFileWrites::writeDurableWithIndex). UI thread.
    QStringList unsyncedWrites;
    SessionLock session;

    // Key material and mk.json as they stand in memory.
    std::optional<MkKdfParams> params;
    std::optional<SecureBytes> mk;
    MkFile mkState;  // hint, recovery and wrapsVersion (params holds the parameters)
    QString vaultId;
    QString sealedMkHash;
    // mk.json as it stood (inode, size, times) when its fingerprint last
    // equalled sealedMkHash: while it stands, an index save does not read
    // the file again.
    struct FileStamp {
        qint64 device = 0, inode = 0, size = 0, mtimeNs = 0, ctimeNs = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // The file's stamp; nullopt when it cannot be looked at.
    static std::optional<FileStamp> stampOf(const QString& path);
    // A file changed in place within one tick of the file system's clock
    // keeps its stamp: a stamp vouches for the file only once the file is
    // older than a tick.
    static bool stampSettled(const FileStamp& stamp);
    std::optional<FileStamp> sealedMkStamp;
    QString sealedMkStampHash;  // the sealedMkHash the stamp vouches for
    std::optional<SecureBytes> vaultDek;

    // A password change has been started and has not ended; set before its
    // first step waits, so a second one is refused.
    bool rotationBusy = false;
    // Its journal is open: the records in memory are the truth until it closes.
    bool rotationInProgress = false;
    // Known to have had a sealed index (the key guard's record of it).
    bool indexSealedKnown = false;

    // Small files an open's end reads, read by the unlock's own trip to a
    // worker while the index decodes (the open asks for them), so that the
    // library does not wait on a trip of theirs after it. Each is taken once.
    struct OpenReadAhead {
        std::optional<QByteArray> dekSealed;  // vault.dek.sealed; nullopt when absent
        Json markers;                         // the migrations' markers
        // The decoration blobs' paths as the migration to the master key
        // lists them; nullopt when the folder did not list.
        std::optional<QStringList> decorationBlobs;
    };
    bool wantOpenReadAhead = false;
    std::optional<OpenReadAhead> openReadAhead;

    qint64 nowMs() const { return options.clock->nowMs(); }
    // The master key; throws `error` when locked.
    const SecureBytes& requireMk(StateError (*error)()) const {
        if (!mk) throw error();
        return *mk;
    }
    QCoro::Task<void> writeAtomic(QString path, QByteArray data) const;
    VaultKeychain& keychain() const;
};
