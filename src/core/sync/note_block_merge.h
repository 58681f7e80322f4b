#pragma once
// The block-level merge of one note file that changed on both devices: the
// three sealed versions are opened with the note's data key, merged, and the
// result sealed again. Notes with a note password are never opened here.
#include "core/sync/sync_engine_context.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;

namespace note_block_merge {

// Nothing when the note has a note password, a version does not open, the
// merge yields no document, a block both sides changed would keep the local
// side's (the remote's would be dropped), or anything fails. `inkKeptOpen`
// says whether this device's note is open in a pane, which keeps its own
// page ink beside the remote's blob, so that conflict needs no copy.
QCoro::Task<std::optional<BlockMergeOutcome>> mergeNoteFiles(std::shared_ptr<EncryptedRepo> repo, QString relativePath,
                                                             QString localFile, QString remoteFile,
                                                             std::optional<QString> baseFile, qint64 nowMs,
                                                             std::function<bool(const QString& noteId)> inkKeptOpen = {});

}  // namespace note_block_merge
