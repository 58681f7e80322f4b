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

// Reason texts handed to the password prompt.
QString reasonUnlock();
QString reasonNewVault();
QString reasonViewNotes();
QString reasonModifyCreated();
QString reasonRestoreIndex();

}  // namespace enc_errors
