#include "core/ai/topic/topic_insight_service.h"

#include "core/ai/ai_service.h"
#include "core/ai/topic/topic_prompts.h"
#include "core/app_settings/app_settings.h"
#include "models/note_model.h"

#include <algorithm>

namespace tessik::detail_topic_insight_service {

constexpr qint64 kWeekMs = 7LL * 24 * 3600 * 1000;
constexpr int kOverviewNotes = 20;

bool chineseAnswers() { return effectiveAiLanguageCode() == QLatin1String("zh"); }

QList<topic_prompts::DigestLine> linesOf(const QList<NoteDigest>& digests) {
    QList<topic_prompts::DigestLine> out;
    for (const NoteDigest& d : digests) out << topic_prompts::DigestLine{d.role, d.title, d.snippet};
    return out;
}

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

AiService& TopicInsightService::ai() const { return ai_ ? *ai_ : AiService::instance(); }

TopicActivity TopicInsightService::computeActivity(const QList<std::shared_ptr<NoteEntry>>& notes, qint64 nowMs) {
    TopicActivity a;
    a.total = int(notes.size());
    const qint64 cut = nowMs - dtis::kWeekMs;
    for (const auto& n : notes) {
        const qint64 updated = n->meta().updatedMs.value_or(0);
        if (updated > cut) ++a.activeThisWeek;
        if (n->meta().createdMs.value_or(updated) > cut) ++a.newThisWeek;
    }
    return a;
}

QString TopicInsightService::insightPrompt(const QList<NoteDigest>& digests, const QString& topic, bool chinese) {
    QList<NoteDigest> newest = digests;
    std::stable_sort(newest.begin(), newest.end(), [](const NoteDigest& a, const NoteDigest& b) { return a.date > b.date; });
    return topic_prompts::insightUserPrompt(topic, digests.size(), dtis::linesOf(newest.mid(0, dtis::kOverviewNotes)), chinese);
}

QString TopicInsightService::phasePrompt(const QString& periodLabel, const QList<NoteDigest>& digests,
                                         const QString& topic, bool chinese) {
    return topic_prompts::phaseUserPrompt(topic, periodLabel, dtis::linesOf(digests), chinese);
}

QCoro::Task<TopicInsight> TopicInsightService::generateInsight(QList<NoteDigest> digests, QString topic) {
    AiService& service = ai();
    if (!service.provider()) throw AiProviderException(QStringLiteral("AI provider is not configured"));
    const bool chinese = dtis::chineseAnswers();
    AiRequest request;
    request.systemPrompt = topic_prompts::kInsightSystem.in(chinese);
    request.userPrompt = insightPrompt(digests, topic, chinese);
    if (const QString model = service.config().model; !model.isEmpty()) request.model = model;
    request.temperature = 0.4;
    request.maxTokens = 512;
    auto asking = service.complete(std::move(request), QStringLiteral("topic_insight"));
    const AiResult result = co_await std::move(asking);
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
    AiService& service = ai();
    if (!service.provider() || digests.isEmpty()) co_return QString();
    const bool chinese = dtis::chineseAnswers();
    AiRequest request;
    request.systemPrompt = topic_prompts::kPhaseSystem.in(chinese);
    request.userPrompt = phasePrompt(periodLabel, digests, topic, chinese);
    if (const QString model = service.config().model; !model.isEmpty()) request.model = model;
    request.temperature = 0.3;
    request.maxTokens = 128;
    auto asking = service.complete(std::move(request), QStringLiteral("topic_phase"));
    const AiResult result = co_await std::move(asking);
    co_return result.text.trimmed();
}
