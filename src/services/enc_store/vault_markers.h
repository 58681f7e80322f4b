#pragma once
// ".keyguard/migrations.json": the key guard's record of one-time steps done
// in this vault (the sealed index, the migrations at open). Blocking; run on
// the vault's workers.
#include "services/enc_store/vault_layout.h"
#include "utils/json.h"

namespace vault_markers {

// The markers; an empty object when the file is missing, unreadable, not
// JSON or not an object.
Json read(const VaultLayout& layout);
bool isSet(const Json& markers, const char* key);
// Reads the file afresh and writes it back with `keys` added, so that the
// markers of other steps stay.
void add(const VaultLayout& layout, const Json& keys);

}  // namespace vault_markers
