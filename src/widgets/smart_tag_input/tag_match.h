#pragma once
// Proposals of existing tags for a typed name: exact, prefix, substring and
// in-order (fuzzy) matches on tag ids, scored, best first, at most eight.
#include "core/tags/tag_graph.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct TagMatch {
    QString tagId;
    // The title shown: the id as well.
    QString name;
    // Root to the tag.
    QStringList path;
    double score = 0;
    bool isExact = false;

    // Every segment but the last, joined with " > "; empty for a single segment.
    QString pathDisplay() const;
};

namespace tag_match {

inline constexpr int kMaxMatches = 8;
inline constexpr double kThreshold = 0.3;

// The in-order subsequence score of two lower-cased texts, 0 when `query`
// is not one, else at most 0.6.
double fuzzyScore(const QString& query, const QString& candidate);
// The score of one id for a non-empty query, and whether it is exact.
double score(const QString& query, const QString& tagId, bool* exact = nullptr);
// The id split at "/", else its first parents' path and the id. A first
// parent already on the path ends the walk (looped data).
QStringList tagPath(const TagGraph& graph, const QString& tagId);
// The proposals for `query` among the live tags in graph order.
QList<TagMatch> findMatches(const TagGraph& graph, const QString& query, const QSet<QString>& excluded);

}  // namespace tag_match
