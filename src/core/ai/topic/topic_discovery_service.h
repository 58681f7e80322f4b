#pragma once
// Groups of related notes found from their embeddings: each note's title and
// tags are embedded, notes close to one another are clustered greedily, and
// each cluster of three or more is named by the language model.
#include "core/ai/ai_types.h"

#include <QCoro/QCoroTask>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

class AiService;
class NoteEntry;

struct DiscoveredCluster {
    QString name;
    QStringList noteIds;  // the seed first, then in the order they joined
    QString reason;       // empty when the model gave none
    double confidence = 0.5;
};

struct DiscoveryResult {
    QList<DiscoveredCluster> clusters;
    int notesScanned = 0;   // notes taken for embedding, at most 60
    int notesEmbedded = 0;  // notes that got a vector
    int clusterCount = 0;   // clusters kept before naming
};

class TopicDiscoveryService {
public:
    static constexpr int kMaxNotes = 60;
    static constexpr int kBatch = 10;
    static constexpr double kSimilarity = 0.65;
    static constexpr int kMinCluster = 3;

    static TopicDiscoveryService& instance();
    // Null: the process's AI service.
    explicit TopicDiscoveryService(AiService* ai = nullptr) : ai_(ai) {}

    // Empty (all counts 0) with two notes or fewer or without a provider.
    // Throws AiProviderException without embedding support, and when every
    // embedding request failed and none gave a vector.
    QCoro::Task<DiscoveryResult> discoverTopics(QList<std::shared_ptr<NoteEntry>> notes);

    // What is embedded for a note: its title, a line break and its tags
    // joined by ", ", trimmed.
    static QString embeddingText(const NoteEntry& note);
    // Greedy clusters over `vectors` (indexes into it), in order: each index
    // not yet taken starts one and takes every later untaken index at least
    // `kSimilarity` alike; those smaller than `kMinCluster` are dropped, and
    // their members join no later cluster.
    static QList<QList<int>> cluster(const QList<QList<double>>& vectors);
    static double cosine(const QList<double>& a, const QList<double>& b);
    // The naming answer, read by its members wherever they stand in the text:
    // none without a "name" or with a blank one; a missing or unreadable
    // confidence is 0.5.
    static std::optional<DiscoveredCluster> readName(const QString& answer);

private:
    AiService& ai() const;
    QCoro::Task<std::optional<DiscoveredCluster>> nameCluster(QList<std::shared_ptr<NoteEntry>> members);

    AiService* ai_ = nullptr;
};
