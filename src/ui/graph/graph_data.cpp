#include "ui/graph/graph_data.h"

#include "core/tags/tag_graph.h"
#include "models/note_model.h"

#include <QtCore/QtMath>

#include <algorithm>
#include <climits>
#include <cmath>

GraphNoteInput GraphNoteInput::of(const NoteEntry& note) {
    return {note.id(), note.title(), note.meta().tags(), std::max<qint64>(0, note.meta().createdMs.value_or(0)),
            note.meta().authorLine.value_or(QString())};
}

GraphData::GraphData(std::vector<GraphNode> nodes, std::vector<GraphEdge> edges)
    : nodes_(std::move(nodes)), edges_(std::move(edges)) {
    // For a repeated id the later node wins.
    for (int i = 0; i < int(nodes_.size()); ++i) nodeById_.insert(nodes_[i].id, i);
    for (GraphEdge& e : edges_) {
        e.source = getNode(e.sourceId);
        e.target = getNode(e.targetId);
    }
    computeRadii();
}

GraphNode* GraphData::getNode(const QString& id) {
    const auto it = nodeById_.constFind(id);
    return it == nodeById_.constEnd() ? nullptr : &nodes_[*it];
}

const GraphNode* GraphData::getNode(const QString& id) const {
    const auto it = nodeById_.constFind(id);
    return it == nodeById_.constEnd() ? nullptr : &nodes_[*it];
}

QSet<QString> GraphData::getConnectedNodeIds(const QString& id) const {
    QSet<QString> out;
    for (const GraphEdge& e : edges_) {
        if (e.sourceId == id) out.insert(e.targetId);
        else if (e.targetId == id) out.insert(e.sourceId);
    }
    return out;
}

void GraphData::setCurrentNote(const std::optional<QString>& id) {
    for (GraphNode& n : nodes_) n.isCurrent = id && n.id == *id;
}

bool GraphData::sameTopology(const GraphData& other) const {
    if (nodes_.size() != other.nodes_.size() || edges_.size() != other.edges_.size()) return false;
    for (const GraphNode& n : nodes_) {
        if (!other.nodeById_.contains(n.id)) return false;
    }
    QSet<QString> keys;
    for (const GraphEdge& e : other.edges_) keys.insert(e.key());
    for (const GraphEdge& e : edges_) {
        if (!keys.contains(e.key())) return false;
    }
    return true;
}

double GraphData::largestRadius(int n) {
    if (n < 30) return 18;
    if (n < 150) return 26;
    return 34;
}

void GraphData::computeRadii() {
    if (nodes_.empty()) return;
    int d = 0;
    for (const GraphNode& n : nodes_) d = std::max(d, n.degree());
    const double r = largestRadius(int(nodes_.size()));
    for (GraphNode& n : nodes_) n.radius = d == 0 ? 5.0 : 3.0 + std::sqrt(double(n.degree()) / d) * (r - 3.0);
}

namespace graph_data {

const QList<QColor>& degreeStops() {
    static const QList<QColor> stops{QColor(0x2C3E6B), QColor(0x1B6B7A), QColor(0x2A9D8F), QColor(0x8AB17D),
                                     QColor(0xE9C46A)};
    return stops;
}

QColor degreeColor(int degree, int max) {
    const QList<QColor>& s = degreeStops();
    const double f = max >= 1 ? std::clamp(double(degree) / max, 0.0, 1.0) : 0.0;
    if (f <= 0) return s.first();
    if (f >= 1) return s.last();
    const int i = std::clamp(int(std::floor(4 * f)), 0, 3);
    const double t = 4 * f - i;
    const QColor& a = s[i];
    const QColor& b = s[i + 1];
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

int tagHue(const QString& tag) {
    // A 31-based hash over the UTF-16 units, wrapping as a 32-bit integer.
    qint32 h = 0;
    for (const QChar c : tag) h = qint32(quint32(h) * 31u + c.unicode());
    return ((h % 360) + 360) % 360;
}

QColor hslColor(double hue, double saturation, double lightness) {
    return QColor::fromHslF(float(std::fmod(hue, 360.0) / 360.0), float(saturation), float(lightness));
}

double ageHue(qint64 createdMs, qint64 oldest, qint64 newest) {
    const double range = std::max<double>(1.0, double(newest) - double(oldest));
    const double t = std::clamp((double(createdMs) - double(oldest)) / range, 0.0, 1.0);
    return 240.0 - 210.0 * t;
}

std::unique_ptr<GraphData> build(const QList<GraphNoteInput>& notes, const GraphOutgoingLinks& links,
                                 const GraphBuildOptions& options) {
    QSet<QString> shown;
    for (const GraphNoteInput& n : notes) shown.insert(n.id);

    std::vector<GraphEdge> edges;
    QHash<QString, int> outCount, inCount;
    if (links) {
        QSet<QString> recorded;
        for (const GraphNoteInput& n : notes) {
            for (const QString& target : links(n.id)) {
                if (!shown.contains(target)) continue;
                const QString key = n.id + QStringLiteral("->") + target;
                // A repeat, or the reverse of a pair already joined, adds nothing.
                if (recorded.contains(key) || recorded.contains(target + QStringLiteral("->") + n.id)) continue;
                recorded.insert(key);
                edges.push_back(GraphEdge{n.id, target});
                ++outCount[n.id];
                ++inCount[target];
            }
        }
    }

    QSet<QString> linked;
    for (const GraphEdge& e : edges) {
        linked.insert(e.sourceId);
        linked.insert(e.targetId);
    }
    std::vector<GraphNode> nodes;
    nodes.reserve(notes.size());
    for (const GraphNoteInput& n : notes) {
        const bool current = options.currentNoteId && n.id == *options.currentNoteId;
        if (options.hideOrphans && !current && !linked.contains(n.id)) continue;
        GraphNode node;
        node.id = n.id;
        node.title = n.title;
        node.inDegree = inCount.value(n.id);
        node.outDegree = outCount.value(n.id);
        node.isCurrent = current;
        nodes.push_back(std::move(node));
    }
    return std::make_unique<GraphData>(std::move(nodes), std::move(edges));
}

namespace {

QHash<QString, const GraphNoteInput*> notesById(const QList<GraphNoteInput>& notes) {
    QHash<QString, const GraphNoteInput*> out;
    for (const GraphNoteInput& n : notes) out.insert(n.id, &n);
    return out;
}

void updateSameGroup(GraphData& data) {
    for (GraphEdge& e : data.edges()) {
        e.sameGroup = e.source && e.target && e.source->groupId && e.target->groupId &&
                      *e.source->groupId == *e.target->groupId;
    }
}

}  // namespace

void assignGroups(GraphData& data, const QList<GraphNoteInput>& notes, const TagGraph* tags) {
    if (!tags) return;
    const QStringList rootList = tags->getRoots();
    if (rootList.isEmpty()) return;
    const QSet<QString> roots(rootList.begin(), rootList.end());
    const auto byId = notesById(notes);
    for (GraphNode& node : data.nodes()) {
        node.groupId.reset();
        const GraphNoteInput* note = byId.value(node.id);
        if (!note) continue;
        for (const QString& tag : note->tags) {
            if (roots.contains(tag)) {
                node.groupId = tag;
                break;
            }
            bool found = false;
            for (const QString& ancestor : tags->getEffectiveAncestors(tag)) {
                if (roots.contains(ancestor)) {
                    node.groupId = ancestor;
                    found = true;
                    break;
                }
            }
            if (found) break;
        }
    }
    updateSameGroup(data);
}

void assignColors(GraphData& data, NodeColorMode mode, const QList<GraphNoteInput>& notes) {
    const auto byId = notesById(notes);
    switch (mode) {
    case NodeColorMode::uniform:
        for (GraphNode& n : data.nodes()) n.color.reset();
        return;
    case NodeColorMode::byTag:
        for (GraphNode& n : data.nodes()) {
            const GraphNoteInput* note = byId.value(n.id);
            if (!note || note->tags.isEmpty()) n.color.reset();
            else n.color = hslColor(tagHue(note->tags.first()));
        }
        return;
    case NodeColorMode::byDegree: {
        int m = 1;
        for (const GraphNode& n : data.nodes()) m = std::max(m, n.degree());
        for (GraphNode& n : data.nodes()) n.color = degreeColor(n.degree(), m);
        return;
    }
    case NodeColorMode::byAge: {
        qint64 newest = 0;
        qint64 oldest = LLONG_MAX;
        for (const GraphNoteInput& n : notes) {
            const qint64 c = std::max<qint64>(0, n.createdMs);
            newest = std::max(newest, c);
            if (c > 0) oldest = std::min(oldest, c);
        }
        for (GraphNode& n : data.nodes()) {
            const GraphNoteInput* note = byId.value(n.id);
            const qint64 c = note && note->createdMs > 0 ? note->createdMs : oldest;
            n.color = hslColor(ageHue(c, oldest, newest));
        }
        return;
    }
    }
}

bool rebuild(std::shared_ptr<GraphData>& current, const QList<GraphNoteInput>& notes, const GraphOutgoingLinks& links,
             const GraphBuildOptions& options, const TagGraph* tags, NodeColorMode mode) {
    std::unique_ptr<GraphData> fresh = build(notes, links, options);
    const bool replace = !current || !current->sameTopology(*fresh);
    if (replace) {
        current = std::move(fresh);
    } else {
        current->setCurrentNote(options.currentNoteId);
        // A renamed note keeps its place but shows its new title.
        for (const GraphNode& n : fresh->nodes()) {
            if (GraphNode* kept = current->getNode(n.id)) kept->title = n.title;
        }
    }
    assignColors(*current, mode, notes);
    assignGroups(*current, notes, tags);
    updateSameGroup(*current);
    return replace;
}

}  // namespace graph_data
