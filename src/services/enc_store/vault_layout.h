#pragma once
// Where a vault keeps its files, and the one check for every name that
// becomes part of a path inside it (note ids, attachment names, blob keys).
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace vault_names {

// A single path segment that stays where it is put: not empty, not "." or
// "..", no "/" or "\", no control characters, at most 255 bytes of UTF-8.
bool isSafePathPart(const QString& name);
// The name itself, or ArgumentError (code "unsafe_name") naming `what`.
const QString& requireSafePathPart(const QString& name, const char* what);
// Exactly 64 lower-case hex digits: how content hashes name blobs.
bool isSha256Hex(const QString& s);

}  // namespace vault_names

struct VaultLayout {
    QString root;
    QString notesDir;         // notes
    QString trashDir;         // .trash
    QString indexEnc;         // index.json.enc
    QString mkJson;           // mk.json
    QString attRoot;          // notes/attachments
    QString legacyAttDir;     // attachments (moved at open)
    QString keyguardDir;      // .keyguard
    QString mkSealed;         // .keyguard/mk.sealed
    QString mkFingerprint;    // .keyguard/mk.fingerprint
    QString vaultIdFile;      // .keyguard/vault_id
    QString vaultDekSealed;   // .keyguard/vault.dek.sealed
    QString indexSnapshotsDir;  // .keyguard/index_snapshots
    QString migrationsJson;   // .keyguard/migrations.json
    QString decorationBlobsDir;     // decoration_blobs
    QString rotationJournal;        // .keyguard/rotation.journal
    QString rotationMkOld;          // .keyguard/rotation.mk.old
    QString rotationIndexOld;       // .keyguard/rotation.index.old
    QString rotationFilesOld;       // .keyguard/rotation.files.old (copies of the other re-sealed files)
    QString decorationHealPending;  // .keyguard/decoration_heal_pending
    QString unsavedRecords;         // .keyguard/unsaved_records.json

    static VaultLayout forRoot(const QString& root);

    // The extensions a note's files may carry, in the order they are looked for.
    static const QStringList& noteSuffixes();
    // notes/<id><suffix> and .trash/<id><suffix>; the id is checked first.
    QString noteFile(const QString& id, const QString& suffix) const;
    QString trashFile(const QString& id, const QString& suffix) const;
    // Whether any of the note's files exists in `folder` (notesDir or trashDir).
    // An unsafe id has no file.
    static bool anyNoteFileIn(const QString& folder, const QString& id);

    // Whether the folder holds notes (in notes/ or .trash/) or index
    // snapshots: then a missing index is damage, not a new vault.
    bool holdsVaultContent() const;
};
