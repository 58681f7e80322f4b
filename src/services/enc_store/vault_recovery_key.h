#pragma once
// The vault's recovery key: a second way to the master key, kept as a block
// of mk.json. Reached with EncryptedRepo::recoveryKey(); each operation keeps
// the repository alive until it ends, so the handle itself may go at once.
#include "foundation/crypto/secure_bytes.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class EncryptedRepo;

class VaultRecoveryKey {
public:
    explicit VaultRecoveryKey(std::shared_ptr<EncryptedRepo> repo) : repo_(std::move(repo)) {}

    // Makes a new recovery key, replaces any earlier one in mk.json and
    // returns its text, which is kept nowhere. StateError "MK not unlocked".
    QCoro::Task<QString> setupRecoveryKey();
    // The user said the key of that text is kept (the set-up dialog's OK);
    // until then the vault's recovery key stands as not confirmed. False when
    // the text does not open the vault's recovery block.
    QCoro::Task<bool> confirmRecoveryKey(QString text);
    // The master key opened with a typed recovery key, or nullopt when the
    // vault has none, the text does not decode or does not open the block.
    // TypeError when the block lacks "salt", "iter" or "wrapped_mk".
    QCoro::Task<std::optional<SecureBytes>> unwrapMkWithRecoveryKey(QString text);

private:
    std::shared_ptr<EncryptedRepo> repo_;
};
