#include "core/ai/topic/topic_discovery_service.h"

#include "core/ai/ai_log.h"
#include "core/ai/ai_service.h"
#include "core/ai/topic/topic_prompts.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"
#include "utils/errors.h"

#include <QtCore/QRegularExpression>

#include <cmath>

TopicDiscoveryService& TopicDiscoveryService::instance() {
    static TopicDiscoveryService service;
    return service;
}

AiService& TopicDiscoveryService::ai() const { return ai_ ? *ai_ : AiService::instance(); }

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
    return dot / std::sqrt(na * nb);
}

QList<QList<int>> TopicDiscoveryService::cluster(const QList<QList<double>>& vectors) {
    QList<bool> taken(vectors.size(), false);
    QList<QList<int>> out;
    for (int i = 0; i < vectors.size(); ++i) {
        if (taken[i]) continue;
        taken[i] = true;
        QList<int> group{i};
        // Every earlier index is taken already: it seeded or joined a cluster.
        for (int j = i + 1; j < vectors.size(); ++j) {
            if (taken[j] || cosine(vectors[i], vectors[j]) < kSimilarity) continue;
            taken[j] = true;
            group << j;
        }
        if (group.size() >= kMinCluster) out << group;
    }
    return out;
}

std::optional<DiscoveredCluster> TopicDiscoveryService::readName(const QString& answer) {
    // Read member by member: models wrap the object in prose, fences or
    // half-closed JSON, and the name alone is worth keeping.
    static const QRegularExpression name(QStringLiteral("\"name\"\\s*:\\s*\"([^\"]*)\""));
    static const QRegularExpression reason(QStringLiteral("\"reason\"\\s*:\\s*\"([^\"]*)\""));
    static const QRegularExpression confidence(QStringLiteral("\"confidence\"\\s*:\\s*\"?([0-9.]+)"));
    const QString text = answer.trimmed();
    const QRegularExpressionMatch n = name.match(text);
    if (!n.hasMatch()) return std::nullopt;
    DiscoveredCluster c;
    // A blank name would become a tag without one when the user applies it.
    c.name = n.captured(1).trimmed();
    if (c.name.isEmpty()) return std::nullopt;
    if (const QRegularExpressionMatch r = reason.match(text); r.hasMatch()) c.reason = r.captured(1);
    if (const QRegularExpressionMatch m = confidence.match(text); m.hasMatch()) {
        bool ok = false;
        const double value = m.captured(1).toDouble(&ok);
        if (ok && std::isfinite(value)) c.confidence = value;
    }
    return c;
}

QCoro::Task<std::optional<DiscoveredCluster>> TopicDiscoveryService::nameCluster(QList<std::shared_ptr<NoteEntry>> members) {
    AiService& service = ai();
    if (!service.provider()) co_return std::nullopt;
    const bool chinese = effectiveAiLanguageCode() == QLatin1String("zh");
    QList<topic_prompts::NamedNote> named;
    for (const auto& n : members) named << topic_prompts::NamedNote{n->title(), n->tags()};
    AiRequest request;
    request.systemPrompt = topic_prompts::kNamingSystem.in(chinese);
    request.userPrompt = topic_prompts::namingUserPrompt(named, chinese);
    if (const QString model = service.config().model; !model.isEmpty()) request.model = model;
    request.temperature = 0.3;
    request.maxTokens = 128;
    auto asking = service.complete(std::move(request), QStringLiteral("topic_discovery"));
    const AiResult answer = co_await std::move(asking);
    std::optional<DiscoveredCluster> out = readName(answer.text);
    if (out) {
        for (const auto& n : members) out->noteIds << n->id();
    }
    co_return out;
}

QCoro::Task<DiscoveryResult> TopicDiscoveryService::discoverTopics(QList<std::shared_ptr<NoteEntry>> notes) {
    AiService& service = ai();
    DiscoveryResult result;
    if (notes.size() < kMinCluster || !service.provider()) co_return result;
    if (!service.supportsEmbedding()) {
        throw AiProviderException(QStringLiteral("Embedding not available. Discovery requires an embedding model."));
    }
    const QString model = service.config().embeddingModel.isEmpty() ? service.config().model : service.config().embeddingModel;
    const QList<std::shared_ptr<NoteEntry>> scanned = notes.mid(0, kMaxNotes);

    // Ten notes a request; a note without text is left out of its request
    // and shifts no other note's vector.
    QList<std::shared_ptr<NoteEntry>> embedded;
    QList<QList<double>> vectors;
    std::optional<QString> lastError;
    for (qsizetype from = 0; from < scanned.size(); from += kBatch) {
        QList<std::shared_ptr<NoteEntry>> withText;
        AiEmbedRequest request;
        for (const auto& n : scanned.mid(from, kBatch)) {
            const QString text = embeddingText(*n);
            if (text.isEmpty()) continue;
            withText << n;
            request.input << text;
        }
        if (withText.isEmpty()) continue;
        request.model = model;
        try {
            auto embedding = service.embed(std::move(request));
            const std::optional<AiEmbedResult> got = co_await std::move(embedding);
            if (!got) continue;
            for (qsizetype k = 0; k < got->vectors.size() && k < withText.size(); ++k) {
                embedded << withText[k];
                vectors << got->vectors[k];
            }
        } catch (...) {
            lastError = failureMessage(std::current_exception());
            qCWarning(lcAi).noquote() << QStringLiteral("[TopicDiscovery] embed batch failed: ") + AiService::sanitizeError(*lastError);
        }
    }
    if (vectors.isEmpty() && lastError) {
        throw AiProviderException(QStringLiteral("Embedding failed: ") + AiService::sanitizeError(*lastError));
    }
    result.notesScanned = int(scanned.size());
    result.notesEmbedded = int(vectors.size());
    if (vectors.size() < kMinCluster) co_return result;

    const QList<QList<int>> groups = cluster(vectors);
    result.clusterCount = int(groups.size());
    for (const QList<int>& group : groups) {
        QList<std::shared_ptr<NoteEntry>> members;
        for (int i : group) members << embedded[i];
        // One cluster's naming failing costs that cluster only.
        try {
            auto naming = nameCluster(std::move(members));
            if (std::optional<DiscoveredCluster> named = co_await std::move(naming)) result.clusters << *named;
        } catch (...) {
            qCWarning(lcAi).noquote() << QStringLiteral("[TopicDiscovery] naming failed: ") +
                                             AiService::sanitizeError(failureMessage(std::current_exception()));
        }
    }
    co_return result;
}
