#include "core/library/new_note.h"

#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/note_creation_service/note_creation_service.h"

QString library::defaultNewNoteTitle(const QDateTime& now, const QLocale& locale) {
    if (locale.language() == QLocale::Chinese) {
        return now.toString(QStringLiteral("yyyy'年'M'月'd'日' HH:mm"));
    }
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(now, QStringLiteral("MMM d, yyyy HH:mm"));
}

QCoro::Task<std::shared_ptr<NoteEntry>> library::createNote(std::shared_ptr<EncryptedRepo> repo, QString title,
                                                            QStringList tags) {
    NoteCreationService& creation = NoteCreationService::instance();
    NoteCreationResult made = co_await creation.createInMemory(QStringLiteral("journal"), tags, title, repo);
    std::shared_ptr<NoteEntry> entry = made.entry;
    co_await creation.persistToStorage(std::move(made));
    co_return entry;
}
