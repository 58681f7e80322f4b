#pragma once
// What the topic views ask of the language model about one topic: a short
// overview of its notes and a one-line summary of a period, plus the weekly
// activity counts the board's header shows.
#include "core/ai/topic/ai_topic_service.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

class AiService;
class NoteEntry;

struct NoteDigest {
    QString title;
    QString snippet;
    TopicRole role = TopicRole::other;
    QDateTime date;
};

// A note's digest. A note with its own password gives its title and role
// only: its body never goes to a provider.
NoteDigest digestOf(const NoteEntry& note, TopicRole role);

struct TopicInsight {
    QString topic;
    QString overview;
};

struct TopicActivity {
    int activeThisWeek = 0;  // updated within the last 7 days
    int newThisWeek = 0;     // created (else updated) within them
    int total = 0;
};

class TopicInsightService {
public:
    static TopicInsightService& instance();
    // Null: the process's AI service.
    explicit TopicInsightService(AiService* ai = nullptr) : ai_(ai) {}

    static TopicActivity computeActivity(const QList<std::shared_ptr<NoteEntry>>& notes, qint64 nowMs);

    // Throws AiProviderException without a provider; provider errors pass.
    QCoro::Task<TopicInsight> generateInsight(QList<NoteDigest> digests, QString topic);
    std::optional<TopicInsight> cachedInsight(const QString& topic) const;
    // Empty without a provider or digests.
    QCoro::Task<QString> phaseSummary(QString periodLabel, QList<NoteDigest> digests, QString topic);

    // The user prompts: the 20 newest digests of the overview, every digest of a period.
    static QString insightPrompt(const QList<NoteDigest>& digests, const QString& topic, bool chinese);
    static QString phasePrompt(const QString& periodLabel, const QList<NoteDigest>& digests, const QString& topic,
                               bool chinese);

private:
    AiService& ai() const;

    AiService* ai_ = nullptr;
    QHash<QString, TopicInsight> insights_;
};
