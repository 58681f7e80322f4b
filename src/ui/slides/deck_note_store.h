#pragma once
// What the slides screen reads and writes of its note: the note store in the
// app, a memory one in tests (which can fail, or write from elsewhere).
#include "services/note_service/note_service.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class DeckNoteStore {
public:
    virtual ~DeckNoteStore() = default;
    virtual QCoro::Task<std::optional<Json>> readPrimaryJson(QString noteId) = 0;
    virtual QCoro::Task<NoteService::DeckBlockWrite> writeDeck(Json deck, QString noteId, QString blockKey,
                                                               std::optional<Json> expected) = 0;
    // A deck another writer stored over, kept as a note of its own: its id.
    virtual QCoro::Task<std::optional<QString>> keepOtherVersion(Json deck, QString title) = 0;
    virtual QCoro::Task<std::optional<QString>> saveAttachment(QByteArray bytes, QString name, QString noteId) = 0;
    virtual QCoro::Task<QStringList> listAttachments(QString noteId) = 0;
    virtual QCoro::Task<std::optional<QByteArray>> readAttachment(QString noteId, QString resourceId) = 0;
    // Called when a note may have been changed (by anyone), for as long as
    // `context` lives.
    virtual void watch(QObject* context, std::function<void(const QString& noteId)> changed) = 0;
};

class NoteServiceDeckStore final : public DeckNoteStore {
public:
    QCoro::Task<std::optional<Json>> readPrimaryJson(QString noteId) override;
    QCoro::Task<NoteService::DeckBlockWrite> writeDeck(Json deck, QString noteId, QString blockKey,
                                                       std::optional<Json> expected) override;
    QCoro::Task<std::optional<QString>> keepOtherVersion(Json deck, QString title) override;
    QCoro::Task<std::optional<QString>> saveAttachment(QByteArray bytes, QString name, QString noteId) override;
    QCoro::Task<QStringList> listAttachments(QString noteId) override;
    QCoro::Task<std::optional<QByteArray>> readAttachment(QString noteId, QString resourceId) override;
    void watch(QObject* context, std::function<void(const QString& noteId)> changed) override;
};
