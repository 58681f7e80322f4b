#include "import/import_batch.h"

#include "import/import_reasons.h"
#include "import/plain_text_import.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_attachments.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>

namespace import_batch {

QStringList tagsFor(const QStringList& inheritTags) {
    QStringList kept;
    for (const QString& t : inheritTags)
        if (!plain_text_import::isBlank(t)) kept << t;
    if (kept.isEmpty()) kept << bilingual(QStringLiteral("Imported"), QStringLiteral("导入"));
    return kept;
}

QString titleFor(const QString& title, const QDateTime& nowLocal) {
    const QString trimmed = plain_text_import::trimmedImportSpace(title);
    if (!trimmed.isEmpty()) return trimmed;
    const QDate d = nowLocal.date();
    const QTime t = nowLocal.time();
    return QStringLiteral("%1-%2-%3 %4:%5 ")
               .arg(d.year())
               .arg(d.month(), 2, 10, QLatin1Char('0'))
               .arg(d.day(), 2, 10, QLatin1Char('0'))
               .arg(t.hour(), 2, 10, QLatin1Char('0'))
               .arg(t.minute(), 2, 10, QLatin1Char('0')) +
           bilingual(QStringLiteral("(Imported)"), QStringLiteral("(导入)"));
}

QCoro::Task<std::optional<QString>> createImportedNote(std::shared_ptr<EncryptedRepo> repo, QString title,
                                                       QString markdown, QStringList inheritTags,
                                                       std::shared_ptr<const Clock> clock) {
    if (!repo) co_return std::nullopt;
    const qint64 now = clock->nowMs();
    const QString name = titleFor(title, clock->nowLocal());
    const QStringList tags = tagsFor(inheritTags);
    NoteMeta meta(name, tags);
    meta.kind = NoteKind::note;
    meta.createdMs = now;
    const QString text = NoteService::serialize(meta, markdown);
    auto creating = repo->createNote(QStringLiteral("note"), tags, name, text);
    const IndexRecord record = co_await std::move(creating);
    co_return record.id;
}

QCoro::Task<void> writeImportedAttachments(std::shared_ptr<EncryptedRepo> repo, QString noteId,
                                           QList<ExtractedImage> images) {
    if (!repo) co_return;
    for (const ExtractedImage& image : images) {
        try {
            auto saving = repo->attachments().saveAttachment(image.bytes, noteId, image.fileName);
            co_await std::move(saving);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Import] attachment not stored:" << image.fileName << e.what();
        }
    }
}

}  // namespace import_batch

QCoro::Task<ImportBatchResult> runImportBatch(std::shared_ptr<EncryptedRepo> repo, QStringList files,
                                              ImportBatchOptions options) {
    ImportBatchResult result;
    if (files.isEmpty()) co_return result;
    auto send = [&options](ImportProgress event) {
        if (options.progress) options.progress(event);
    };
    const int total = int(files.size());
    send(ImportProgress{total, 0, {}, false, {}, {}});
    for (int i = 0; i < total; ++i) {
        const QString fileName = QFileInfo(files[i]).fileName();
        send(ImportProgress{total, i, fileName, false, {}, {}});
        auto parsing = parseImportFile(files[i], options.readers);
        ImportParseOutcome outcome = co_await std::move(parsing);
        if (!outcome.ok()) {
            result.failures.append(ImportFailure{fileName, outcome.failure.value_or(import_reasons::couldNotRead())});
            continue;
        }
        std::optional<QString> id;
        try {
            auto creating = import_batch::createImportedNote(repo, outcome.title, *outcome.content, options.inheritTags,
                                                             options.clock);
            id = co_await std::move(creating);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Import] note not created:" << fileName << e.what();
            id.reset();
        }
        if (!id) {
            result.failures.append(ImportFailure{fileName, import_reasons::couldNotRead()});
            continue;
        }
        if (!outcome.images.isEmpty()) {
            auto storing = import_batch::writeImportedAttachments(repo, *id, outcome.images);
            co_await std::move(storing);
        }
        if (!result.firstNoteId) result.firstNoteId = id;
        result.imported.append(outcome.title);
    }
    if (repo) {
        try {
            auto loading = repo->loadIndex();
            co_await std::move(loading);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[Import] index not reloaded:" << e.what();
        }
    }
    send(ImportProgress{total, total, {}, true, result.imported, result.failures});
    co_return result;
}
