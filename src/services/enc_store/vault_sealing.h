#pragma once
// Sealing under the vault's master key: texts (reminders, chat history, ...)
// and the wraps of notes' data keys. Reached with EncryptedRepo::sealing();
// the handle keeps the repository alive while it is held.
#include "foundation/crypto/key_formats.h"
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/session_lock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EncryptedRepo;

class VaultSealing {
public:
    explicit VaultSealing(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // Sealed text under the master key. StateError "Vault not unlocked" when
    // locked.
    QByteArray encryptWithMk(const QString& text) const;
    // nullopt when locked or when the text does not open.
    std::optional<QString> decryptWithMk(const QByteArray& sealed) const;
    // Held by those who seal or open files under the master key (a chat
    // history) from the seal to the file's write: a password change waits
    // until it goes, and one asked for while a change runs is granted once
    // the change has ended, so what it seals is under the key that stays.
    QCoro::Task<SessionLock::Guard> holdMasterKeySteady();
    // A note's data key wrapped under the master key (its "mk" wrap), and
    // back. StateError "Vault not unlocked" when locked; unwrapping a wrap
    // that does not open throws CryptoError.
    Wrapped wrapWithMk(const SecureBytes& key) const;
    // crypto_core::newWrappedKey under the master key.
    NewWrappedKey newKeyWrappedWithMk(int extraBytes) const;
    SecureBytes unwrapWithMk(const Wrapped& wrapped) const;

private:
    std::shared_ptr<EncryptedRepo> repo_;
};
