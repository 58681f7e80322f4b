#pragma once
// The usage panel's summary of the recent AI calls.
#include "core/ai/ai_types.h"

#include <QtCore/QList>
#include <QtCore/QString>

struct AiLabelUsage {
    QString label;
    int count = 0;
    qint64 avgDurationMs = 0;  // of this label's successful calls
};

struct AiUsageSummary {
    int totalCalls = 0;
    int successCount = 0;
    int failureCount = 0;
    qint64 avgDurationMs = 0;  // of the successful calls, rounded half away from zero
    qint64 totalInputTokens = 0;
    qint64 totalOutputTokens = 0;
    QList<AiLabelUsage> byLabel;  // most calls first; ties in order of first occurrence

    static AiUsageSummary fromEvents(const QList<AiUsageEvent>& events);
};
