#include "core/ai/topic/topic_discovery_service.h"

#include "core/ai/ai_service.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"
#include "utils/json.h"

#include <QtCore/QDebug>

#include <cmath>

TopicDiscoveryService& TopicDiscoveryService::instance() {
    static TopicDiscoveryService service;
    return service;
}

QString TopicDiscoveryService::embeddingText(const NoteEntry& note) {
    return (note.title() + QLatin1Char('\n') + note.tags().join(QStringLiteral(", "))).trimmed();
}

double TopicDiscoveryService::cosine(const QList<double>& a, const QList<double>& b) {
    if (a.size() != b.size() || a.isEmpty()) return 0;
    double dot = 0, na = 0, nb = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    if (na <= 0 || nb <= 0) return 0;
    return dot / (std::sqrt(na) * std::sqrt(nb));
}

QList<QList<int>> TopicDiscoveryService::cluster(const QList<QList<double>>& vectors) {
    QList<bool> taken(vectors.size(), false);
    QList<QList<int>> out;
    for (int i = 0; i < vectors.size(); ++i) {
        if (taken[i]) continue;
        taken[i] = true;
        QList<int> group{i};
        for (int j = i + 1; j < vectors.size(); ++j) {
            if (taken[j] || cosine(vectors[i], vectors[j]) < kSimilarity) continue;
            taken[j] = true;
            group << j;
        }
        if (group.size() >= kMinCluster) out << group;
    }
    return out;
}

QString TopicDiscoveryService::namingPrompt(const QList<std::shared_ptr<NoteEntry>>& notes, bool chinese) {
    QString out = chinese ? QStringLiteral("以下 %1 篇笔记内容相近：\n").arg(notes.size())
                          : QStringLiteral("These %1 notes are closely related:\n").arg(notes.size());
    for (const auto& n : notes.mid(0, 20)) {
        out += QStringLiteral("- ") + n->title();
        if (!n->tags().isEmpty()) out += QStringLiteral(" [") + n->tags().join(QStringLiteral(", ")) + QLatin1Char(']');
        out += QLatin1Char('\n');
    }
    out += chinese
               ? QStringLiteral("\n为这组笔记起一个简短的主题名（适合作为标签），只回答 JSON："
                                "{\"name\": \"主题名\", \"reason\": \"一句话理由\", \"confidence\": 0 到 1 之间的数}")
               : QStringLiteral("\nSuggest a short topic name for this group, fit to be a tag. Answer only with JSON: "
                                "{\"name\": \"topic name\", \"reason\": \"one sentence why\", \"confidence\": a number from 0 to 1}");
    return out;
}

std::optional<DiscoveredCluster> TopicDiscoveryService::readName(const QString& answer) {
    // Models wrap the object in prose or a code fence now and then.
    const qsizetype open = answer.indexOf(QLatin1Char('{'));
    const qsizetype close = answer.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close <= open) return std::nullopt;
    const std::optional<Json> parsed = json::parse(answer.mid(open, close - open + 1));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    DiscoveredCluster c;
    c.name = json::str(*parsed, "name").trimmed();
    if (c.name.isEmpty()) return std::nullopt;
    c.reason = json::str(*parsed, "reason").trimmed();
    const auto conf = parsed->find("confidence");
    c.confidence = conf != parsed->end() && conf->is_number() ? conf->get<double>() : 0.5;
    return c;
}

QCoro::Task<DiscoveryResult> TopicDiscoveryService::discoverTopics(QList<std::shared_ptr<NoteEntry>> notes) {
    AiService& ai = AiService::instance();
    DiscoveryResult result;
    if (notes.size() <= 2 || !ai.provider()) co_return result;
    if (!ai.supportsEmbedding()) {
        throw AiProviderException(QStringLiteral("Embedding not available. Discovery requires an embedding model."));
    }
    notes = notes.mid(0, kMaxNotes);
    result.notesSent = int(notes.size());

    QList<std::shared_ptr<NoteEntry>> withText;
    QStringList texts;
    for (const auto& n : notes) {
        const QString text = embeddingText(*n);
        if (text.isEmpty()) continue;
        withText << n;
        texts << text;
    }
    const QString model =
        ai.config().embeddingModel.isEmpty() ? ai.config().model : ai.config().embeddingModel;
    QList<std::shared_ptr<NoteEntry>> embedded;
    QList<QList<double>> vectors;
    std::optional<QString> lastError;
    for (qsizetype from = 0; from < texts.size(); from += kBatch) {
        AiEmbedRequest request;
        request.input = texts.mid(from, kBatch);
        request.model = model;
        try {
            const std::optional<AiEmbedResult> got = co_await ai.embed(std::move(request));
            if (!got) {
                lastError = QStringLiteral("no embedding returned");
                continue;
            }
            for (qsizetype k = 0; k < got->vectors.size() && from + k < withText.size(); ++k) {
                embedded << withText[from + k];
                vectors << got->vectors[k];
            }
        } catch (const AiProviderException& e) {
            qWarning().noquote() << "[TopicDiscovery] embedding request failed:" << AiService::sanitizeError(e.message());
            lastError = e.message();
        } catch (const std::exception& e) {
            qWarning().noquote() << "[TopicDiscovery] embedding request failed:" << AiService::sanitizeError(QString::fromUtf8(e.what()));
            lastError = QString::fromUtf8(e.what());
        }
    }
    result.embeddingsObtained = int(vectors.size());
    if (vectors.isEmpty() && lastError) {
        throw AiProviderException(QStringLiteral("Embedding failed: ") + AiService::sanitizeError(*lastError));
    }
    if (vectors.size() < kMinCluster) co_return result;

    const QList<QList<int>> groups = cluster(vectors);
    result.rawClusters = int(groups.size());
    const bool chinese = effectiveAiLanguageCode() == QLatin1String("zh");
    for (const QList<int>& group : groups) {
        QList<std::shared_ptr<NoteEntry>> members;
        for (int i : group) members << embedded[i];
        AiRequest request;
        request.userPrompt = namingPrompt(members, chinese);
        request.temperature = 0.3;
        request.maxTokens = 256;
        request.jsonMode = true;
        request.disableThinking = true;
        const AiResult answer = co_await ai.complete(std::move(request), QStringLiteral("topic_discovery"));
        std::optional<DiscoveredCluster> named = readName(answer.text);
        if (!named) continue;
        for (const auto& n : members) named->noteIds << n->id();
        result.clusters << *named;
    }
    co_return result;
}
