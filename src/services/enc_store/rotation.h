#pragma once
// The master password change. Everything sealed under the master key follows
// a new password: the note wraps, the index, the vault data key, decoration
// blobs and the files of MkSealedRegistry. A journal in the key guard keeps
// copies of what is rewritten, so an interrupted change is rolled back at the
// next open (and at once after a failure), and exactly one password opens.
// Reached with EncryptedRepo::rotation(); each change keeps the repository
// alive until it ends, so the handle itself may go at once.
#include "foundation/crypto/key_formats.h"
#include "foundation/crypto/secure_bytes.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;
struct VaultLayout;

class VaultRotation {
public:
    // The open's check, blocking: whether a password change's journal is
    // there; without one the copies an ended change may have left go.
    static bool journalOrTidy(const VaultLayout& layout);
    explicit VaultRotation(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // Fails with "Password incorrect or cancelled" when the old password does
    // not open this vault; nothing changes then. A recovery key sealed the
    // old master key, so it is dropped (read hasRecoveryKey() before).
    QCoro::Task<void> changeMasterPassword(QString oldPassword, QString newPassword);
    // The same, from the master key that a recovery key gave back; the key
    // must open this vault.
    QCoro::Task<void> changeMasterPasswordWithMk(SecureBytes key, QString newPassword);
    // Adopts a password changed on another device: the sync engine brought
    // `remoteMkJson`, the caller derived `newKey` with `newParams` from it.
    // False, with nothing changed, when the vault is locked, the remote
    // mk.json does not parse or names other parameters, or the key is not
    // proven by `remoteIndex` (needed whenever the vault has notes).
    QCoro::Task<bool> acceptRemoteRotation(QByteArray remoteMkJson, std::optional<QByteArray> remoteIndex,
                                           SecureBytes newKey, MkKdfParams newParams);
    // Whether a re-encryption of decoration blobs left blobs behind; the
    // decoration layer then checks and rewrites its stickers. False on error.
    QCoro::Task<bool> isDecorationHealPending() const;
    QString rotationJournalFile() const;
    QString rotationMkOldFile() const;
    QString rotationIndexOldFile() const;
    QString decorationHealPendingFile() const;
    // Called with the name of each step of a password change as it is
    // reached; the crash tests stop the process there.
    using RotationStepHook = std::function<void(const QString& step)>;
    static void setRotationStepHook(RotationStepHook hook);

private:
    friend class EncryptedRepo;
    struct RotationPlan;
    class RotationRun;

    // The steps hold the repository, never the handle.
    static QCoro::Task<void> rotateTo(std::shared_ptr<EncryptedRepo> repo, SecureBytes oldKey, SecureBytes newKey,
                                      MkKdfParams newParams, std::optional<QByteArray> remoteMk);
    static QCoro::Task<void> beginRotationJournal(std::shared_ptr<EncryptedRepo> repo, QStringList otherFiles);
    static QCoro::Task<void> endRotationJournal(std::shared_ptr<EncryptedRepo> repo);
    // Puts the journal's copies back; throws when a copy cannot be restored.
    static QCoro::Task<void> rollBackFromJournal(std::shared_ptr<EncryptedRepo> repo);
    // At open: a journal left by a crash rolls the change back.
    static QCoro::Task<void> recoverInterruptedRotation(std::shared_ptr<EncryptedRepo> repo);
    // The roll back once a journal was found.
    static QCoro::Task<void> rollBackInterruptedRotation(std::shared_ptr<EncryptedRepo> repo);

    std::shared_ptr<EncryptedRepo> repo_;
};
