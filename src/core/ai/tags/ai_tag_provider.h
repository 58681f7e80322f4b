#pragma once
// Tag recommendations from the configured language model: the note's title,
// a summary of its text, the vault's tag library and the note's own tags go
// out; the answer is read as a JSON list or, failing that, as a plain list,
// and every proposed name is matched to an existing tag where it can be.
// Never changes the tag store; every failure gives an empty list.
#include "core/tags/tag_recommendation.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <optional>

class AiService;
class TagServiceV2;

class AiTagProvider : public TagRecommendationProvider {
public:
    explicit AiTagProvider(TagServiceV2& store);
    AiTagProvider(TagServiceV2& store, AiService& ai);

    QString providerId() const override { return QStringLiteral("ai"); }
    QCoro::Task<QList<TagRecommendation>> suggest(QString content, QStringList existingTags, QString title) override;

    // Lower-cased name to tag id, every node (binned ones too) in graph
    // order; a later tag with the same lower-cased name wins.
    using Library = QList<QPair<QString, QString>>;

    static QString summarizeContent(const QString& content, int limit);
    // True: Chinese, false: English, none: unknown.
    static std::optional<bool> detectTagLibraryLanguage(const QStringList& names);
    static QString buildUserPrompt(const QString& title, const QString& summary, bool chinese);
    static QString buildLocalSystemPrompt(bool chinese, bool languageKnown, int limit, const QStringList& library,
                                          const QStringList& current);
    static QString buildCloudSystemPrompt(bool chinese, bool languageKnown, const QStringList& library,
                                          const QStringList& current);
    // Throws only for a reason of the wrong type.
    static QList<TagRecommendation> parseResponse(const QString& text, const Library& library, int limit,
                                                  const QString& model);
    static QString extractJsonArray(const QString& text);
    static std::optional<QString> cleanTagName(const QString& text);
    static std::optional<QString> fuzzyMatchTag(const QString& lowerName, const Library& library);

private:
    TagServiceV2& store_;
    AiService& ai_;
};
