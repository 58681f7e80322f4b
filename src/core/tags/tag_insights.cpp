#include "core/tags/tag_insights.h"

#include "core/tags/tag_service.h"
#include "utils/bilingual.h"

#include <QtCore/QDebug>
#include <QtCore/QSet>

#include <cmath>

namespace {

QStringList tagsOf(const TaggedNote& note) {
    try {
        return note.tags ? note.tags() : QStringList();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[TagInsight] Skipping unreadable tags of" << note.path << e.what();
        return {};
    }
}

}  // namespace

QString TagInsight::text() const {
    switch (type) {
        case TagInsightType::untaggedNotes: {
            const QString n = QString::number(data.value(QStringLiteral("count")).toInt());
            return bilingual(n + QStringLiteral(" notes have no tags"), n + QStringLiteral(" 篇笔记未打标签"));
        }
        case TagInsightType::dormantTag: {
            const QString tag = data.value(QStringLiteral("tag")).toString();
            const QString n = QString::number(data.value(QStringLiteral("noteCount")).toInt());
            return bilingual(
                QLatin1Char('"') + tag + QStringLiteral("\" has ") + n +
                    QStringLiteral(" notes but hasn't been used recently"),
                QStringLiteral("「") + tag + QStringLiteral("」有 ") + n + QStringLiteral(" 篇笔记，但近期未使用"));
        }
        case TagInsightType::overlappingTags: {
            const QString a = data.value(QStringLiteral("tag1")).toString();
            const QString b = data.value(QStringLiteral("tag2")).toString();
            const QString pct = QString::number(data.value(QStringLiteral("similarity")).toInt());
            return bilingual(QLatin1Char('"') + a + QStringLiteral("\" and \"") + b + QStringLiteral("\" overlap by ") +
                                 pct + QLatin1Char('%'),
                             QStringLiteral("「") + a + QStringLiteral("」与「") + b + QStringLiteral("」笔记重叠 ") +
                                 pct + QLatin1Char('%'));
        }
    }
    return {};
}

namespace TagInsightEngine {

QList<TagInsight> analyze(const QList<TaggedNote>& notes, const OrderedMap<QString, int>& tagCounts,
                          const TagServiceV2& store) {
    QList<TagInsight> out;
    QList<QStringList> noteTags;
    noteTags.reserve(notes.size());
    for (const TaggedNote& n : notes) noteTags.append(tagsOf(n));

    int untagged = 0;
    for (const QStringList& tags : noteTags) {
        if (tags.isEmpty()) ++untagged;
    }
    if (untagged > 0) out.append({TagInsightType::untaggedNotes, {{QStringLiteral("count"), untagged}}});

    const QStringList recentList = store.getRecentTags(50);
    const QSet<QString> recent(recentList.begin(), recentList.end());
    int dormant = 0;
    for (const auto& [tag, count] : tagCounts) {
        if (dormant >= 3) break;
        if (recent.contains(tag) || count < 3) continue;
        out.append({TagInsightType::dormantTag, {{QStringLiteral("tag"), tag}, {QStringLiteral("noteCount"), count}}});
        ++dormant;
    }

    // Tags in first-seen order; the capped pair scan below reaches only the
    // first 51 of them, so only those collect their notes.
    QStringList keys;
    QSet<QString> seen;
    for (const QStringList& tags : noteTags) {
        for (const QString& tag : tags) {
            if (tagCounts.value(tag, 0) < 3 || seen.contains(tag)) continue;
            seen.insert(tag);
            keys.append(tag);
        }
    }
    const qsizetype n = keys.size();
    constexpr qsizetype kScanned = 51;
    QHash<QString, QSet<QString>> notesByTag;
    for (qsizetype k = 0; k < n && k < kScanned; ++k) notesByTag.insert(keys[k], {});
    for (qsizetype i = 0; i < notes.size(); ++i) {
        for (const QString& tag : noteTags[i]) {
            if (auto it = notesByTag.find(tag); it != notesByTag.end()) it->insert(notes[i].path);
        }
    }
    int overlaps = 0;
    for (qsizetype i = 0; i < n; ++i) {
        for (qsizetype j = i + 1; j < n; ++j) {
            // The pair scan is capped: at most about 50 set comparisons per build.
            if (i * n + j > 50 || overlaps >= 3) return out;
            const QSet<QString>& a = *notesByTag.find(keys[i]);
            const QSet<QString>& b = *notesByTag.find(keys[j]);
            const qsizetype unionSize = (a + b).size();
            if (unionSize == 0) continue;
            const double similarity = double((a & b).size()) / double(unionSize);
            if (similarity > 0.8) {
                out.append({TagInsightType::overlappingTags,
                            {{QStringLiteral("tag1"), keys[i]},
                             {QStringLiteral("tag2"), keys[j]},
                             {QStringLiteral("similarity"), static_cast<int>(std::round(similarity * 100))}}});
                ++overlaps;
            }
        }
    }
    return out;
}

}  // namespace TagInsightEngine
