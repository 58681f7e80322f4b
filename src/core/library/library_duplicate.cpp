#include "core/library/library_duplicate.h"

#include "core/library/duplicate_copy.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/index_record.h"
#include "services/enc_store/vault_attachments.h"

namespace library {

QCoro::Task<std::optional<QString>> writeDuplicate(std::shared_ptr<EncryptedRepo> repo, DuplicateRequest req) {
    const std::optional<Json> source = co_await repo->readPrimaryJson(req.sourceId, std::nullopt, req.notePassword);
    if (!source) co_return std::nullopt;
    Json copy = duplicateDocument(*source, req.newTitle, req.nowMs, req.nowMs);
    const IndexRecord record = co_await repo->createNote(req.kindName, req.tags, req.newTitle);
    if (copy.is_object() && copy.contains("note_id")) copy["note_id"] = json::toStd(record.id);
    // Attachments first: the copied document names them by the same names.
    const QStringList names = co_await repo->attachments().listAttachmentNames(req.sourceId);
    for (const QString& name : names) {
        const QByteArray bytes = co_await repo->attachments().readAttachment(req.sourceId, name, req.notePassword);
        co_await repo->attachments().saveAttachment(bytes, record.id, name);
    }
    co_await repo->writePrimaryJson(record.id, copy);
    co_return record.id;
}

}  // namespace library
