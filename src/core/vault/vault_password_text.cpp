#include "core/vault/vault_password_text.h"

QString vaultPasswordToStore(const QString& typed) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? typed : trimmed;
}
