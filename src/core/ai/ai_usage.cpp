#include "core/ai/ai_usage.h"

#include <algorithm>
#include <cmath>

namespace tessik::detail_ai_usage {

struct Mean {
    qint64 sum = 0;
    int count = 0;
    qint64 rounded() const { return count == 0 ? 0 : qint64(std::llround(double(sum) / count)); }
};

}  // namespace tessik::detail_ai_usage

AiUsageSummary AiUsageSummary::fromEvents(const QList<AiUsageEvent>& events) {
    using tessik::detail_ai_usage::Mean;
    AiUsageSummary out;
    Mean all;
    QList<AiLabelUsage> labels;
    QList<Mean> labelMeans;
    for (const AiUsageEvent& e : events) {
        ++out.totalCalls;
        out.totalInputTokens += e.inputTokens;
        out.totalOutputTokens += e.outputTokens;
        if (e.success) {
            ++out.successCount;
            all.sum += e.durationMs;
            ++all.count;
        } else {
            ++out.failureCount;
        }
        qsizetype i = 0;
        while (i < labels.size() && labels[i].label != e.usageLabel) ++i;
        if (i == labels.size()) {
            labels.append({e.usageLabel, 0, 0});
            labelMeans.append(tessik::detail_ai_usage::Mean{});
        }
        ++labels[i].count;
        if (e.success) {
            labelMeans[i].sum += e.durationMs;
            ++labelMeans[i].count;
        }
    }
    out.avgDurationMs = all.rounded();
    for (qsizetype i = 0; i < labels.size(); ++i) labels[i].avgDurationMs = labelMeans[i].rounded();
    std::stable_sort(labels.begin(), labels.end(),
                     [](const AiLabelUsage& a, const AiLabelUsage& b) { return a.count > b.count; });
    out.byLabel = labels;
    return out;
}
