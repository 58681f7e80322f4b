#pragma once
// Failures of the note-file, note-password, trash and index-exchange
// operations of the repository (beside enc_store_errors.h, same namespace).
#include "services/enc_store/enc_store_errors.h"
#include "utils/errors.h"

#include <QtCore/QString>

namespace enc_errors {

inline const QString kNpNotSet = QStringLiteral("np_not_set");
inline const QString kNpParamsMissing = QStringLiteral("np_params_missing");
inline const QString kNoDekWrap = QStringLiteral("no_dek_wrap");
inline const QString kNoMkWrap = QStringLiteral("no_mk_wrap");
inline const QString kNoteFileMissing = QStringLiteral("note_file_missing");
inline const QString kUnknownSchema = QStringLiteral("unknown_schema");
inline const QString kTrashFileMissing = QStringLiteral("trash_file_missing");
inline const QString kNotTrashed = QStringLiteral("not_trashed");
inline const QString kIndexChanged = QStringLiteral("concurrent_modification");

StateError createProhibited();
StateError noteNotLocked();
StateError noDekWrap();
StateError noMkWrapForSave();
StateError noMkWrapForDraft();
StateError noMkWrapForNotePassword();
ArgumentError emptyNotePassword();
IoError noteFileNotFound(const QString& id);
AppError unknownSchema(const QString& found);
StateError trashFileMissing(const QString& id);
StateError notInTrash(const QString& id);
StateError noMkForDiagnosis();
StateError noMkForPurge();
StateError indexChangedDuringScan();

QString reasonLockNote();
QString reasonViewTrash();

}  // namespace enc_errors
