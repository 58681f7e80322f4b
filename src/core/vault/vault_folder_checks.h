#pragma once
// Whether a folder is a vault, what a vault is called, and whether a folder
// may take a new vault or be opened as one. Vaults never nest: a new vault
// may not sit inside another or hold one directly below it.
//
// The existence tests follow links. When the file system cannot tell
// whether a folder exists (search permission denied on the way), they throw
// IoError, which the checks pass on.
#include <QtCore/QString>

#include <optional>

// The folder directly holds "mk.json" (any non-folder), the folder "notes",
// or ".sync/vault.label" (any non-folder).
bool isVaultRoot(const QString& folder);

// The trimmed text of ".sync/vault.label" when it is not empty and is not a
// vault id; otherwise (also on any error) the folder's last component.
QString readVaultLabel(const QString& folder);

// Exactly 64 characters of 0-9 and a-f (lower case) after trimming.
bool looksLikeVaultId(const QString& text);

// The reason `path` may not take a new vault, or nothing. The path is the
// trimmed, non-empty field text.
std::optional<QString> validateCreateVaultPath(const QString& path);

// A vault whose creation ended at its password (the application quit or
// was stopped there): "mk.json" and the empty folders and key-guard files
// made with it, and nothing else: no index, no note, no label, no vault key,
// no other file. It holds nothing to lose and opens as a new vault. Any
// error while looking counts as no.
bool isUnfinishedVault(const QString& folder);

// What the create dialog checks: validateCreateVaultPath, except that an
// unfinished vault at the path itself may be made again (still not inside
// another vault).
std::optional<QString> validateNewVaultPath(const QString& path);

// Nothing when `path` is an existing vault root; otherwise why not.
std::optional<QString> validateOpenVaultPath(const QString& path);
