#pragma once
// A vault holding one of everything a password change re-seals: notes (one
// with a note password), a vault blob, a decoration image, a value sealed
// with the master key in a registered folder, and a recovery key.
#include "services/enc_store/mk_sealed_registry.h"
#include "services/enc_store/rotation.h"
#include "services/enc_store/vault_blob_store.h"
#include "services/enc_store/vault_fixture.h"
#include "services/enc_store/vault_note_passwords.h"
#include "services/enc_store/vault_recovery_key.h"
#include "services/enc_store/vault_sealing.h"

namespace vault_test {

inline const QString kOldPassword = QStringLiteral("old password");
inline const QString kNewPassword = QStringLiteral("new password");
inline const MkSealedLocation kReminderLocation{QStringLiteral("reminders"), QStringLiteral("*.enc"), false};

struct VaultContent {
    QMap<QString, Json> docs;  // note id -> primary document
    QString npNoteId;
    QString npPassword = QStringLiteral("note secret");
    QByteArray blob = "derived index bytes";
    QByteArray decoration = "png bytes of a sticker";
    QString sealedValue = QStringLiteral("reminder: water the plants");
    QString recoveryKey;

    QString decorationHash() const { return crypto_core::sha256Hex(decoration); }
};

// Fills an open vault; `root` is its folder.
inline VaultContent populate(EncryptedRepo& repo, const QString& root, bool withRecovery = true) {
    VaultContent c;
    for (const char* title : {"alpha", "beta", "gamma"}) {
        const IndexRecord r = runSync(repo.createNote(QStringLiteral("note"), {}, QString::fromLatin1(title)));
        c.docs.insert(r.id, *runSync(repo.readPrimaryJson(r.id)));
    }
    c.npNoteId = c.docs.firstKey();
    runSync(repo.notePasswords().setNotePassword(c.npNoteId, c.npPassword));
    runSync(repo.blobs().writeVaultBlob(QStringLiteral("derived_index"), c.blob));
    runSync(repo.blobs().writeDecorationBlob(c.decorationHash(), c.decoration));
    writeBytes(QDir(root).filePath(QStringLiteral("reminders/r1.enc")), repo.sealing().encryptWithMk(c.sealedValue));
    if (withRecovery) c.recoveryKey = runSync(repo.recoveryKey().setupRecoveryKey());
    return c;
}

// Everything `populate` wrote reads back through `repo`.
inline void expectContent(EncryptedRepo& repo, const VaultContent& c, const QString& root) {
    for (auto it = c.docs.begin(); it != c.docs.end(); ++it) {
        const std::optional<QString> np = it.key() == c.npNoteId ? std::optional<QString>(c.npPassword) : std::nullopt;
        EXPECT_EQ(runSync(repo.readPrimaryJson(it.key(), std::nullopt, np)), it.value()) << qPrintable(it.key());
    }
    EXPECT_EQ(runSync(repo.blobs().readVaultBlob(QStringLiteral("derived_index"))), c.blob);
    EXPECT_EQ(runSync(repo.blobs().readDecorationBlob(c.decorationHash())), c.decoration);
    EXPECT_EQ(repo.sealing().decryptWithMk(readBytes(QDir(root).filePath(QStringLiteral("reminders/r1.enc")))), c.sealedValue);
    EXPECT_FALSE(runSync(repo.rotation().isDecorationHealPending()));
    for (const char* f : {".keyguard/rotation.journal", ".keyguard/rotation.mk.old", ".keyguard/rotation.index.old",
                          ".keyguard/rotation.files.old", ".keyguard/rotation.files.old.absent"}) {
        EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath(QString::fromLatin1(f)))) << f;
    }
}

// Registers the reminders folder for the lifetime of a test.
class ScopedMkSealedLocation {
public:
    explicit ScopedMkSealedLocation(MkSealedLocation loc) : handle_(MkSealedRegistry::instance().add(std::move(loc))) {}
    ~ScopedMkSealedLocation() { MkSealedRegistry::instance().remove(handle_); }

private:
    int handle_;
};

}  // namespace vault_test
