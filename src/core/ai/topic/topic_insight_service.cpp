#include "core/ai/topic/topic_insight_service.h"

#include "core/ai/ai_service.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"

#include <algorithm>

namespace tessik::detail_topic_insight_service {

constexpr qint64 kWeekMs = 7LL * 24 * 3600 * 1000;

bool chineseAnswers() { return effectiveAiLanguageCode() == QLatin1String("zh"); }

}  // namespace tessik::detail_topic_insight_service

namespace dtis = tessik::detail_topic_insight_service;

NoteDigest digestOf(const NoteEntry& note, TopicRole role) {
    NoteDigest d;
    d.title = note.title();
    if (!note.meta().hasNp && !note.isMasked()) d.snippet = note.text().left(200);
    d.role = role;
    d.date = note.updated();
    return d;
}

TopicInsightService& TopicInsightService::instance() {
    static TopicInsightService service;
    return service;
}

TopicActivity TopicInsightService::computeActivity(const QList<std::shared_ptr<NoteEntry>>& notes, qint64 nowMs) {
    TopicActivity a;
    a.total = int(notes.size());
    const qint64 cut = nowMs - dtis::kWeekMs;
    for (const auto& n : notes) {
        const qint64 updated = n->updated().toMSecsSinceEpoch();
        if (updated > cut) ++a.active;
        const qint64 created = n->meta().createdMs.value_or(updated);
        if (created > cut) ++a.fresh;
    }
    return a;
}

QString TopicInsightService::insightPrompt(const QList<NoteDigest>& digests, const QString& topic, bool chinese) {
    QList<NoteDigest> newest = digests;
    std::stable_sort(newest.begin(), newest.end(), [](const NoteDigest& a, const NoteDigest& b) { return a.date > b.date; });
    newest = newest.mid(0, 20);
    QString out = chinese ? QStringLiteral("主题：%1\n笔记数：%2\n\n").arg(topic).arg(digests.size())
                          : QStringLiteral("Topic: %1\nNotes: %2\n\n").arg(topic).arg(digests.size());
    for (const NoteDigest& d : newest) {
        out += QStringLiteral("- [%1] %2\n").arg(topicRoleName(d.role), d.title);
        if (!d.snippet.isEmpty()) out += QStringLiteral("  ") + d.snippet.left(200) + QLatin1Char('\n');
    }
    out += chinese ? QStringLiteral("\n请用中文写两到四句话，概述这个主题下的笔记在做什么、进展如何。")
                   : QStringLiteral("\nIn two to four sentences, give an overview of what these notes on the topic are "
                                    "about and where they stand.");
    return out;
}

QString TopicInsightService::phasePrompt(const QString& periodLabel, const QList<NoteDigest>& digests,
                                         const QString& topic, bool chinese) {
    QString out = chinese ? QStringLiteral("主题：%1\n时段：%2\n\n").arg(topic, periodLabel)
                          : QStringLiteral("Topic: %1\nPeriod: %2\n\n").arg(topic, periodLabel);
    for (const NoteDigest& d : digests) out += QStringLiteral("- [%1] %2\n").arg(topicRoleName(d.role), d.title);
    out += chinese ? QStringLiteral("\n用一句话（不超过 40 个字）总结这一时段里这个主题的笔记。")
                   : QStringLiteral("\nIn one sentence of at most 40 words, summarise the topic's notes in this period.");
    return out;
}

QCoro::Task<TopicInsight> TopicInsightService::generateInsight(QList<NoteDigest> digests, QString topic) {
    AiService& ai = AiService::instance();
    if (!ai.provider()) throw AiProviderException(QStringLiteral("AI provider is not configured"));
    AiRequest request;
    request.userPrompt = insightPrompt(digests, topic, dtis::chineseAnswers());
    request.temperature = 0.4;
    request.maxTokens = 512;
    const AiResult result = co_await ai.complete(std::move(request), QStringLiteral("topic_insight"));
    TopicInsight insight;
    insight.topic = topic;
    insight.overview = result.text.trimmed();
    insights_.insert(topic, insight);
    co_return insight;
}

std::optional<TopicInsight> TopicInsightService::cachedInsight(const QString& topic) const {
    auto it = insights_.constFind(topic);
    if (it == insights_.constEnd()) return std::nullopt;
    return *it;
}

QCoro::Task<QString> TopicInsightService::phaseSummary(QString periodLabel, QList<NoteDigest> digests, QString topic) {
    AiService& ai = AiService::instance();
    if (!ai.provider() || digests.isEmpty()) co_return QString();
    AiRequest request;
    request.userPrompt = phasePrompt(periodLabel, digests, topic, dtis::chineseAnswers());
    request.temperature = 0.3;
    request.maxTokens = 128;
    const AiResult result = co_await ai.complete(std::move(request), QStringLiteral("topic_phase"));
    co_return result.text.trimmed();
}
