#include "ui/slides/deck_note_store.h"

#include "utils/errors.h"

#include <QtCore/QDebug>

QCoro::Task<std::optional<Json>> NoteServiceDeckStore::readPrimaryJson(QString noteId) {
    co_return co_await NoteService::instance().tryReadPrimaryJson(noteId);
}

QCoro::Task<NoteService::DeckBlockWrite> NoteServiceDeckStore::writeDeck(Json deck, QString noteId, QString blockKey,
                                                                         std::optional<Json> expected) {
    co_return co_await NoteService::instance().writeDeckBlock(std::move(deck), noteId, blockKey, std::move(expected));
}

QCoro::Task<std::optional<QString>> NoteServiceDeckStore::keepOtherVersion(Json deck, QString title) {
    try {
        co_return co_await NoteService::instance().apiCreateDeckNote(std::move(deck), title);
    } catch (...) {
        qWarning().noquote() << "[Slides] the other version was not kept:" << failureMessage(std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> NoteServiceDeckStore::saveAttachment(QByteArray bytes, QString name, QString noteId) {
    co_return co_await NoteService::instance().saveDeckAttachment(std::move(bytes), name, noteId);
}

QCoro::Task<QStringList> NoteServiceDeckStore::listAttachments(QString noteId) {
    co_return co_await NoteService::instance().listDeckAttachments(noteId);
}

QCoro::Task<std::optional<QByteArray>> NoteServiceDeckStore::readAttachment(QString noteId, QString resourceId) {
    co_return co_await NoteService::instance().readAttachmentSmart(noteId, resourceId);
}

void NoteServiceDeckStore::watch(QObject* context, std::function<void(const QString&)> changed) {
    QObject::connect(&NoteService::instance(), &NoteService::primaryJsonReplaced, context, changed);
    QObject::connect(&NoteService::instance(), &NoteService::localEdit, context, changed);
}
