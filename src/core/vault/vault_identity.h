#pragma once
// Where vaults live by default and what the home page needs to know about a
// vault folder before it opens it: its name for prompts, its identity for the
// keychain, whether it is a brand-new folder, its hint and recovery entry.
// All synchronous file reads; callers run them where blocking is fine.
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

inline const QString kDefaultVaultLabel = QStringLiteral("My Notes");

// The absolute, normalised path with every backslash turned into "/"; two
// vault paths name one vault when these are equal.
QString canon(const QString& path);
bool sameVault(const QString& a, const QString& b);

// "TesVaults" in the documents folder (the real one when sandboxed, not
// created then); created with its parents otherwise. `documents` overrides
// the platform's folder (tests).
QString defaultVaultsRoot(const QString& documents = {});
// "MyNotes" inside the vaults root, whether or not it exists.
QString defaultVaultPath(const QString& documents = {});
// Writes "My Notes" into ".sync/vault.label" when that file is missing; an
// existing label is never changed. Failures are ignored.
void ensureVaultLabel(const QString& folder);

// The trimmed label when not empty, else the folder's base name.
QString displayNameFor(const QString& path);
// ".sync/active_vault_id", else ".keyguard/vault_id" (trimmed, non-empty),
// else the SHA-256 hex of "mk.json"'s text, else "".
QString fingerprintOf(const QString& folder);
// A missing folder, an empty one, or one holding a single empty folder, with
// no identity, key file, file or nested vault.
bool isBrandNew(const QString& folder);
// The trimmed "hint" of "mk.json" when not empty.
std::optional<QString> readVaultPasswordHint(const QString& path);
// "mk.json" holds a non-null "recovery".
bool vaultHasRecoveryKey(const QString& path);

// ---- Labels -------------------------------------------------------------------
QString vaultLabelPath(const QString& vault);
QString vaultLabelMetaPath(const QString& vault);
// Control characters and \ / : * ? " < > | removed, trimmed, at most 100
// UTF-16 units (trimmed again), "Untitled" when nothing is left.
QString sanitizeVaultDisplayName(const QString& name);
// Writes the sanitised name; IoError on failure.
void writeVaultLabel(const QString& vault, const QString& name);
// Writes the name unchanged (a new vault's name, a folder's name); IoError on failure.
void writeVaultLabelAsTyped(const QString& vault, const QString& name);
// {"displayNameUpdatedAt": "<UTC ISO 8601 with milliseconds>Z"}; IoError on failure.
void writeVaultLabelMeta(const QString& vault, const QDateTime& when);
// Lower case, trimmed, "/" for "\", no trailing slashes.
QString normPath(const QString& path);
// The existing recent vaults other than the open one, in their order.
QStringList otherVaultPaths(const QStringList& recent, const std::optional<QString>& open);
