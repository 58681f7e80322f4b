#pragma once
// A batch of outside files made into notes of the open vault, one after
// another: each file through the dispatcher, a legacy Markdown note per
// converted file, its pictures as the note's attachments. A note made stays
// whatever happens to later files; every failure is listed, none ends the
// batch.
#include "import/import_dispatch.h"
#include "import/import_result.h"
#include "utils/clock.h"

#include <QCoro/QCoroTask>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

class EncryptedRepo;

struct ImportBatchResult {
    QStringList imported;
    QList<ImportFailure> failures;
    std::optional<QString> firstNoteId;
};

struct ImportBatchOptions {
    QStringList inheritTags;
    ImportReaders readers = ImportReaders::standard();
    std::shared_ptr<const Clock> clock = Clock::system();
    // Every event, the opening and the final one included.
    std::function<void(const ImportProgress&)> progress;
};

namespace import_batch {

// The tags of an imported note: the non-blank entries as given, else the
// one tag "Imported" / "导入".
QStringList tagsFor(const QStringList& inheritTags);
// The trimmed title, else "2025-03-01 14:05 (Imported)" in local time.
QString titleFor(const QString& title, const QDateTime& nowLocal);

// Creates one legacy Markdown note; its id, or none without a repository.
QCoro::Task<std::optional<QString>> createImportedNote(std::shared_ptr<EncryptedRepo> repo, QString title,
                                                       QString markdown, QStringList inheritTags,
                                                       std::shared_ptr<const Clock> clock);
// Stores each picture under its name; one that cannot be stored is skipped.
QCoro::Task<void> writeImportedAttachments(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                           QList<ExtractedImage> images);

}  // namespace import_batch

// The files in order; ends with the index reloaded and the final event sent.
// Never throws.
QCoro::Task<ImportBatchResult> runImportBatch(std::shared_ptr<EncryptedRepo> repo, QStringList files,
                                              ImportBatchOptions options);
