#pragma once
// The health report of a vault's tags against a list of notes: totals,
// depth, roots and leaves, the most used and most connected tags, and the
// unused and orphan ones.
#include "core/tags/tag_style.h"

#include <QtCore/QList>
#include <QtCore/QStringList>

class TagServiceV2;

struct TagStats {
    QString tagId;
    QString name;
    int noteCount = 0;
    int childCount = 0;
    int parentCount = 0;
    TagStyle style;
    int connections() const { return childCount + parentCount; }
};

struct TagAnalyticsSummary {
    int totalTags = 0;
    int totalUsages = 0;
    double avgUsagePerTag = 0;
    int maxDepth = 0;
    int rootCount = 0;
    int leafCount = 0;
    int unusedCount = 0;
    int orphanCount = 0;
    QList<TagStats> topUsed;
    QList<TagStats> topConnected;
    QList<TagStats> unusedTags;
    QList<TagStats> orphanTags;

    static constexpr int kListed = 10;
    // One tag list per note (a damaged note gives an empty one).
    static TagAnalyticsSummary compute(const TagServiceV2& store, const QList<QStringList>& noteTags);
};
