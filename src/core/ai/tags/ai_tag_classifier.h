#pragma once
// Groups the vault's live tags into tag domains: the configured language
// model proposes them; without a model, when its call fails or when its answer
// yields no domain, clusters of the tags' co-occurrence counts do. Writes
// nothing: the caller shows the proposal and stores what the user accepts.
#include "core/tags/tag_domains.h"
#include "utils/json.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class AiService;
class TagServiceV2;

enum class ClassificationSource { ai, rule };

struct ClassificationResult {
    QList<TagDomain> domains;
    ClassificationSource source = ClassificationSource::rule;
    std::optional<QString> message;  // only when there are too few tags
};

class AiTagClassifier {
public:
    explicit AiTagClassifier(TagServiceV2& store);
    AiTagClassifier(TagServiceV2& store, AiService& ai);

    QCoro::Task<ClassificationResult> classify();

    // Pair key ("a::b") to the number of notes carrying both tags.
    using CoCounts = QHash<QString, qint64>;

    static QString buildCoOccurrenceContext(const QStringList& tags, const CoCounts& coCounts);
    static bool isCjkDominant(const QStringList& tags);
    static QString buildUserPrompt(const QStringList& tags, const QString& context, bool chinese);
    static QString buildSystemPrompt(bool chinese);
    // Domains from the model's answer over the whole tag list; none on any fault of the answer.
    static QList<TagDomain> parseAiResponse(const QString& text, const QStringList& tags, const CoCounts& coCounts);
    static std::optional<QString> fuzzyMatch(const QString& name, const QStringList& tags);
    static void distributeRemainingTags(const QStringList& remaining, QList<TagDomain>& domains, const CoCounts& coCounts);
    static QList<TagDomain> classifyWithRules(const QStringList& tags, const Json& inferenceCache);
    static QList<QStringList> findClusters(const QStringList& tags, const CoCounts& coCounts);
    static QList<QStringList> splitLargeCluster(const QStringList& members);
    static std::optional<QString> keywordCategory(const QString& tag);
    static QString inferIcon(const QStringList& members);
    static CoCounts coCountsOf(const Json& inferenceCache);

private:
    QCoro::Task<QList<TagDomain>> classifyWithAi(QStringList tags);

    TagServiceV2& store_;
    AiService& ai_;
};
