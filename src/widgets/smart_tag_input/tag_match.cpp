#include "widgets/smart_tag_input/tag_match.h"

#include <algorithm>

QString TagMatch::pathDisplay() const {
    if (path.size() <= 1) return QString();
    return path.mid(0, path.size() - 1).join(QStringLiteral(" > "));
}

namespace tag_match {

double fuzzyScore(const QString& query, const QString& candidate) {
    qsizetype qi = 0;
    qsizetype lastMatch = -2;
    int runs = 0;
    for (qsizetype ci = 0; ci < candidate.size() && qi < query.size(); ++ci) {
        if (candidate.at(ci) != query.at(qi)) continue;
        if (lastMatch >= 0 && ci == lastMatch + 1) ++runs;
        lastMatch = ci;
        ++qi;
    }
    if (qi < query.size() || candidate.isEmpty()) return 0;
    const double s = 0.5 * (double(query.size()) / double(candidate.size())) + 0.05 * runs;
    return std::clamp(s, 0.0, 0.6);
}

double score(const QString& query, const QString& tagId, bool* exact) {
    const QString q = query.toLower();
    const QString id = tagId.toLower();
    if (exact) *exact = false;
    if (id == q) {
        if (exact) *exact = true;
        return 1.0;
    }
    if (id.startsWith(q)) return 0.9 - 0.01 * double(id.size() - q.size());
    const qsizetype at = id.indexOf(q);
    if (at >= 0) return 0.7 - 0.01 * double(at);
    return fuzzyScore(q, id);
}

QStringList tagPath(const TagGraph& graph, const QString& tagId) {
    if (tagId.contains(QLatin1Char('/'))) return tagId.split(QLatin1Char('/'));
    QStringList path{tagId};
    QSet<QString> seen{tagId};
    QString at = tagId;
    for (;;) {
        const TagNodePtr n = graph.getNode(at);
        if (!n || n->parents.isEmpty()) break;
        const QString parent = n->parents.first();
        if (seen.contains(parent)) break;
        // A parent with a slash in its id stands for its whole path.
        if (parent.contains(QLatin1Char('/'))) {
            path = parent.split(QLatin1Char('/')) + path;
            break;
        }
        seen.insert(parent);
        path.prepend(parent);
        at = parent;
    }
    return path;
}

QList<TagMatch> findMatches(const TagGraph& graph, const QString& query, const QSet<QString>& excluded) {
    QList<TagMatch> out;
    if (query.isEmpty()) return out;
    for (const TagNodePtr& n : graph.nodes()) {
        if (excluded.contains(n->tagId)) continue;
        bool exact = false;
        const double s = score(query, n->tagId, &exact);
        if (!(s > kThreshold)) continue;
        out.append(TagMatch{n->tagId, n->tagId, tagPath(graph, n->tagId), s, exact});
    }
    std::stable_sort(out.begin(), out.end(), [](const TagMatch& a, const TagMatch& b) { return a.score > b.score; });
    if (out.size() > kMaxMatches) out.resize(kMaxMatches);
    return out;
}

}  // namespace tag_match
