#pragma once
// Copying a note of the open vault into another vault on this machine
// without opening that vault: export reads the note in the clear into a
// package, import writes it into the other vault as a new note sealed under
// that vault's master key. A note with a note password keeps it.
#include "foundation/crypto/secure_bytes.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// Plain note content between export and import; held in memory only.
struct NoteTransferPackage {
    Json primaryJson;
    QMap<QString, QByteArray> attachmentData;   // attachment name -> bytes
    QMap<QString, QByteArray> decorationBlobs;  // SHA-256 hex -> image bytes
    QString title;
    QStringList tags;
    QString kind;
    qint64 createdMs = 0;
    // Set when the source note has a note password: the copy is locked with
    // the same password.
    std::optional<QString> notePassword;
    std::optional<QString> notePasswordHint;
};

struct ImportToVaultResult {
    QString noteId;
};

class CrossVaultTransfer {
public:
    // The note of the open vault, read with its cached note password. A note
    // with a note password that is not unlocked is refused (code
    // "np_required"); a trashed or unknown note fails with "Primary JSON not
    // found" or "Index record not found".
    static QCoro::Task<NoteTransferPackage> exportNoteFromCurrentVault(QString noteId);
    // The target's master key when `password` opens its index. Refused with
    // "mk.json not found in target vault", "wrong_password", or, for a
    // folder without an index, code "target_index_missing": nothing could
    // prove the password there.
    static QCoro::Task<SecureBytes> verifyTargetVaultPassword(QString vaultPath, QString password);
    // Writes the package as a new note first in the target's index. The index
    // is proven and read before anything is written, locked for the whole
    // import, and snapshotted before it is replaced.
    static QCoro::Task<ImportToVaultResult> importNoteToVault(NoteTransferPackage package, bool keepCreationDate,
                                                              SecureBytes targetMk, QString vaultPath);
    // ".sync/vault.label" when it holds text, else the folder's name.
    static QString readVaultLabel(const QString& vaultPath);
    static bool isEncryptedVault(const QString& vaultPath);

    // A copy of a primary document with new block ids, the root list and
    // decoration anchors following them.
    static Json deepCopyAndReId(const Json& document);
};
