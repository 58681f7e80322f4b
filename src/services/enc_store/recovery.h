#pragma once
// The recovery key's block in mk.json: a copy of the master key sealed under
// a key derived from the recovery key's bytes. The block lives in the
// context's mkState; writes of mk.json go through the key guard.
//
// Threading: the UI thread; key derivation runs on a worker.
#include "foundation/crypto/secure_bytes.h"
#include "services/enc_store/mk_file.h"
#include "services/enc_store/vault_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <memory>
#include <optional>

class KeyGuard;

class VaultRecovery {
public:
    VaultRecovery(std::shared_ptr<VaultContext> ctx, KeyGuard& keyGuard)
        : ctx_(std::move(ctx)), keyGuard_(keyGuard) {}

    // Makes a new recovery key, replaces any earlier one in mk.json and
    // returns its text, which is kept nowhere. StateError "MK not unlocked".
    // The key opens the vault at once, but stands as not confirmed until
    // confirmKey: the user may put it off after seeing it.
    QCoro::Task<QString> setupKey();
    // The user keeps the key of that text: the block loses its mark. False
    // when the vault has no recovery key or the text does not open its block.
    QCoro::Task<bool> confirmKey(QString text);
    // A recovery block whose key the user said was kept (blocks made before
    // keys were confirmed count as kept).
    static bool keyConfirmed(const MkFile& mk);
    // The master key opened with a typed recovery key, or nullopt when the
    // vault has none, the text does not decode or does not open the block.
    // TypeError when the block lacks "salt", "iter" or "wrapped_mk".
    QCoro::Task<std::optional<SecureBytes>> unwrapMk(QString text);

private:
    std::shared_ptr<VaultContext> ctx_;
    KeyGuard& keyGuard_;
};
