#include "core/library/new_note.h"

#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_creation_service/note_creation_service.h"

QCoro::Task<std::shared_ptr<NoteEntry>> library::createNote(std::shared_ptr<EncryptedRepo> repo, QString title,
                                                            QStringList tags) {
    NoteCreationService& creation = NoteCreationService::instance();
    NoteCreationResult made = co_await creation.createInMemory(QStringLiteral("journal"), tags, title, repo);
    std::shared_ptr<NoteEntry> entry = made.entry;
    co_await creation.persistToStorage(std::move(made));
    co_return entry;
}
