#pragma once
// The repository's name and what making one takes, for headers that hold a
// repository or hand these on without calling it; encrypted_repo.h has the
// rest.
#include "foundation/crypto/key_formats.h"
#include "services/enc_store/vault_note_passwords.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;
class VaultKeychain;

namespace encrypted_repo {

// Asks the user for the vault password with a reason text; nullopt means
// cancelled.
using PromptPassword = std::function<QCoro::Task<std::optional<QString>>(QString reason)>;
// Replaces a file's content atomically.
using WriteAtomic = std::function<QCoro::Task<void>(QString path, QByteArray data)>;

}  // namespace encrypted_repo

// How a repository is made; the defaults are production's.
struct EncryptedRepoOptions {
    // Master-key iterations of a vault created here. Production keeps the
    // default; tests pass a small count to stay fast. Existing vaults
    // always use what their mk.json says.
    int newVaultIterations = MkKdfParams::kDefaultIterations;
    // Iterations of the key that seals the master key for a recovery key.
    int recoveryIterations = 300000;
    // Iterations of the key a note password wraps its note's key under, for
    // passwords set here; a note opens with what its wrap says.
    int notePasswordIterations = VaultNotePasswords::kNotePasswordIterations;
    std::shared_ptr<const Clock> clock = Clock::system();
    // The process-wide vault keychain when null.
    VaultKeychain* keychain = nullptr;
};
