#pragma once
// What callers need of slide-deck generation: a deck written by the language
// model from a topic and notes, and the copying of its pictures into the
// note that stores it. Requests go to the model-backed generator unless
// another one is installed (tests of the callers do).
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

struct SlidesGenerationRequest {
    QString topic;
    QStringList noteIds;
    std::optional<QString> searchQuery;
    QStringList tags;
    std::optional<int> slideCount;
    std::optional<QString> audience;
    QString theme = QStringLiteral("editorial");
    QString aspectRatio = QStringLiteral("16:9");
    QString locale = QStringLiteral("en");
    std::optional<QString> preferredNoteId;
    bool groundFromTopicIfEmpty = false;
};

struct SlidesGenerationResult {
    std::optional<Json> deckJson;
    std::optional<QString> error;
    int slideCount = 0;
    QStringList warnings;
    // Slide key to the note that holds the slide's picture.
    QMap<QString, QString> mediaSourceNoteIds;

    static SlidesGenerationResult failure(QString message);
};

class SlidesGenerator {
public:
    virtual ~SlidesGenerator() = default;
    // Never throws: failures are the result's error.
    virtual QCoro::Task<SlidesGenerationResult> generate(SlidesGenerationRequest request) = 0;
    // Copies the deck's pictures from their source notes into `noteId` and
    // gives the deck with their new resource ids.
    virtual QCoro::Task<Json> materializeDeckMedia(Json deck, QString noteId, QMap<QString, QString> mediaSources) = 0;
};

class SlidesGenerationService {
public:
    static QCoro::Task<SlidesGenerationResult> generate(SlidesGenerationRequest request);
    static QCoro::Task<Json> materializeDeckMedia(Json deck, QString noteId, QMap<QString, QString> mediaSources);
    // A generator in place of the model-backed one; null restores that.
    static void setGenerator(std::shared_ptr<SlidesGenerator> generator);
    // The outline step's system prompt for `target` slides (or the default
    // range for `sourceCount` sources).
    static QString buildStepASystemPrompt(bool zh, std::optional<int> target, int sourceCount);
};
