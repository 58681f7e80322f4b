#pragma once
// The failures of the vault repository that callers see or test for. One
// place, so that the texts and codes stay the same wherever they are raised.
#include "utils/errors.h"

#include <QtCore/QString>

namespace enc_errors {

// Codes callers branch on.
inline const QString kIndexMissing = QStringLiteral("index_missing");
inline const QString kIndexNotSealed = QStringLiteral("index_not_sealed");
inline const QString kNoValidSnapshot = QStringLiteral("no_valid_snapshot");
inline const QString kMkJsonInvalid = QStringLiteral("mk_json_invalid");
inline const QString kUnsafeName = QStringLiteral("unsafe_name");
inline const QString kLocked = QStringLiteral("vault_locked");
inline const QString kRefused = QStringLiteral("password_refused");
inline const QString kNoRepository = QStringLiteral("no_repository");
inline const QString kRecordMissing = QStringLiteral("record_missing");

StateError notInitialized();
StateError passwordNotProvided();
StateError passwordIncorrectOrCancelled();
StateError vaultNotUnlocked();
StateError modificationsProhibited();
StateError mkNotUnlocked();
StateError masterKeyIncorrect();
StateError recordMissing(const QString& id);
// The index file is gone but the folder still holds notes or snapshots.
StateError indexMissing();
// The index is plain JSON in a vault that already had a sealed index.
StateError indexNotSealed();
AppError mkJsonInvalid(const QString& detail);
StateError initCalledTwice();
StateError notOpened();

// ---- Attachments and vault blobs ----
inline const QString kNpBadPassword = QStringLiteral("NP_BAD_PASSWORD");
inline const QString kNpRequired = QStringLiteral("np_required");
inline const QString kAttachmentNotFound = QStringLiteral("attachment_not_found");
inline const QString kAliasChainTooDeep = QStringLiteral("alias_chain_too_deep");
inline const QString kAliasLoop = QStringLiteral("alias_loop");
inline const QString kInvalidBlobKey = QStringLiteral("invalid_blob_key");
inline const QString kBadContentHash = QStringLiteral("bad_content_hash");

StateError writeProhibited();
StateError readProhibited();
StateError recordMissingMkWrap();
StateError attachmentNotFound(const QString& name);
StateError notePasswordRequired();
StateError notePasswordParamsMissing();
StateError npBadPassword();
StateError attachmentAliasTooDeep(const QString& name, const QString& target);
StateError attachmentAliasLoop(const QString& name, const QString& target);
ArgumentError invalidVaultBlobKey(const QString& key);
ArgumentError invalidDecorationBlobKey(const QString& key);
ArgumentError decorationHashMalformed();
// The bytes given with a decoration hash are not the bytes it names.
ArgumentError decorationHashMismatch();

// Reason texts handed to the password prompt.
QString reasonUnlock();
QString reasonNewVault();
QString reasonViewNotes();
QString reasonModifyCreated();
QString reasonRestoreIndex();

}  // namespace enc_errors
