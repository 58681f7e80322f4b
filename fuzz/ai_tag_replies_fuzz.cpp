// What a model answers to the tag classifier, the tag recommendations, the
// topic roles and the naming of a topic: fenced, wrapped in prose, plain lines, keys of other
// spellings, cut short. Whatever it is, reading it gives tags of the library
// or well-formed new names ranked by a confidence in range, domains of the
// given tags, roles of the asked notes only and topic names that are not blank.
#include "core/ai/tags/ai_tag_classifier.h"
#include "core/ai/tags/ai_tag_provider.h"
#include "core/ai/topic/ai_topic_service.h"
#include "core/ai/topic/topic_discovery_service.h"
#include "models/note_model.h"

#include "fuzz_input.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace tessik::fuzz_ai_tag_replies {

void recommendations(const QString& reply) {
    const AiTagProvider::Library library{{QStringLiteral("testing"), QStringLiteral("testing")},
                                         {QStringLiteral("release"), QStringLiteral("Release")},
                                         {QStringLiteral("软件测试"), QStringLiteral("software-testing")}};
    static const QRegularExpression valid(QStringLiteral("^[\\p{L}\\p{N}\\s\\-_/]{1,60}$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    for (const int limit : {8, 5}) {
        tessik::fuzz::refusalsAllowed([&] {
            const QList<TagRecommendation> recs = AiTagProvider::parseResponse(reply, library, limit, QStringLiteral("m"));
            if (recs.size() > limit) std::abort();
            for (qsizetype i = 0; i < recs.size(); ++i) {
                const TagRecommendation& r = recs[i];
                if (r.tagId.isEmpty() || r.source != QLatin1String("ai")) std::abort();
                if (!(r.confidence >= 0.1 && r.confidence <= 1.0)) std::abort();
                if (i > 0 && recs[i - 1].confidence < r.confidence) std::abort();
                if (r.suggestedName) {
                    // A new tag is named as proposed, and the name is one a tag may have.
                    if (*r.suggestedName != r.tagId || !valid.match(r.tagId).hasMatch()) std::abort();
                } else {
                    bool known = false;
                    for (const auto& [name, id] : library) known = known || id == r.tagId;
                    if (!known) std::abort();
                }
            }
        });
    }
}

void domains(const QString& reply) {
    const QStringList tags{QStringLiteral("work"), QStringLiteral("meeting"), QStringLiteral("travel"),
                           QStringLiteral("读书"), QStringLiteral("health")};
    AiTagClassifier::CoCounts counts{{QStringLiteral("meeting::work"), 3}, {QStringLiteral("health::travel"), 1}};
    for (const TagDomain& d : AiTagClassifier::parseAiResponse(reply, tags, counts)) {
        if (d.id.isEmpty()) std::abort();
        for (const QString& t : d.tagIds) {
            if (!tags.contains(t)) std::abort();
        }
    }
}

void roles(const QString& reply) {
    QList<std::shared_ptr<NoteEntry>> chunk;
    for (const char* id : {"3f2a9c1e-aaaa-4bbb-8ccc-000000000001", "7b41d0e2-aaaa-4bbb-8ccc-000000000002"}) {
        chunk << std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(QLatin1String(id)),
                                             NoteMeta(QStringLiteral("Plan"), {}), QString());
    }
    QSet<QString> asked;
    for (const auto& n : chunk) asked.insert(n->id());
    const QList<TopicClassification> out = AiTopicService::parseBatchReply(reply, chunk, QStringLiteral("m"), 1767225600000);
    if (out.size() > chunk.size()) std::abort();
    for (const TopicClassification& c : out) {
        // A role read by the fallback pattern keeps its confidence as written.
        if (!asked.contains(c.noteId) || c.source != TopicClassificationSource::ai) std::abort();
    }
}

void topicName(const QString& reply) {
    const std::optional<DiscoveredCluster> named = TopicDiscoveryService::readName(reply);
    if (!named) return;
    if (named->name.trimmed().isEmpty() || named->name.contains(QLatin1Char('"'))) std::abort();
    if (!std::isfinite(named->confidence) || named->confidence < 0) std::abort();
    if (!named->noteIds.isEmpty()) std::abort();
}

}  // namespace tessik::fuzz_ai_tag_replies

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace f = tessik::fuzz_ai_tag_replies;
    const QString reply = QString::fromUtf8(tessik::fuzz::bytesOf(data, size));
    f::recommendations(reply);
    f::domains(reply);
    f::roles(reply);
    f::topicName(reply);
    return 0;
}
