#include "core/canvas/vault_graph_canvas_builder.h"

#include "core/layout/layout_factory.h"

#include <QtCore/QMap>
#include <QtCore/QSet>

#include <algorithm>

namespace tessik::detail_vault_graph_canvas_builder {

const QString kOtherGroup = QStringLiteral("__other__");
const QString kUntaggedColor = QStringLiteral("#E4E7EC");

QString groupKeyOf(const VaultGraphNoteInput& note) { return note.tags.isEmpty() ? kOtherGroup : note.tags.first(); }

}  // namespace tessik::detail_vault_graph_canvas_builder

QString VaultGraphCanvasBuilder::clusterColor(const QString& tagId) {
    static const char* const palette[8] = {"#D0DEF0", "#D0E8D0", "#F0E8D0", "#E0D0F0", "#F5D0D0", "#D0F0E8", "#F0DFC0", "#E8E0F0"};
    quint32 h = 0;
    for (const QChar unit : tagId) {
        h += unit.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= 0x3FFFFFFF;
    if (h == 0) h = 1;
    return QString::fromLatin1(palette[h % 8]);
}

CanvasNode VaultGraphCanvasBuilder::buildNoteNode(const VaultGraphNoteInput& note, int degree, const std::optional<QString>& groupTag,
                                                  const VaultGraphOptions& options) {
    namespace d = tessik::detail_vault_graph_canvas_builder;
    CanvasNode n;
    n.id = note.id;
    n.type = QStringLiteral("note_ref");
    n.x = n.y = 0;
    n.zIndex = 0;
    n.targetNoteId = note.id;
    n.targetTitle = note.title;
    const QString color = groupTag ? clusterColor(*groupTag) : d::kUntaggedColor;
    if (degree == 0) {
        n.shape = QStringLiteral("capsule");
        n.width = 132;
        n.height = 44;
        n.color = QStringLiteral("#EAEAEA");
        n.borderStyle = QStringLiteral("dashed");
    } else if (degree < options.hubDegree) {
        n.shape = QStringLiteral("rounded");
        n.width = 160;
        n.height = 56;
        n.color = color;
    } else {
        const double side = std::clamp(4.0 * degree + 96, 96.0, 168.0);
        n.shape = QStringLiteral("circle");
        n.width = n.height = side;
        n.color = color;
    }
    return n;
}

void VaultGraphCanvasBuilder::applyForceLayout(QList<CanvasNode>& nodes, const QList<CanvasEdge>& edges) {
    if (nodes.isEmpty()) return;
    LayoutInput input;
    for (const CanvasNode& n : nodes) {
        LayoutNode ln;
        ln.id = n.id;
        ln.label = n.targetTitle ? *n.targetTitle : n.text ? *n.text : n.id;
        ln.width = n.width;
        ln.height = n.height;
        input.nodes << ln;
    }
    for (const CanvasEdge& e : edges) input.edges << LayoutRawEdge{e.fromNode, e.toNode, EdgeKind::manual};
    const LayoutResult r = LayoutFactory::resolve(LayoutAlgorithm::forceDirected, input).engine->compute(input);
    for (CanvasNode& n : nodes) {
        const auto p = r.positions.constFind(n.id);
        if (p == r.positions.constEnd()) continue;
        n.x = p->x() - n.width / 2;
        n.y = p->y() - n.height / 2;
    }
}

CanvasData VaultGraphCanvasBuilder::build(const QList<VaultGraphLinkInput>& links, const QList<VaultGraphNoteInput>& notes,
                                          const VaultGraphOptions& options, const QHash<QString, QString>& tagNames) {
    namespace d = tessik::detail_vault_graph_canvas_builder;
    if (notes.isEmpty()) return CanvasData();
    QHash<QString, int> degree;
    for (const VaultGraphNoteInput& n : notes) degree.insert(n.id, 0);
    QSet<QString> pairs;
    QList<VaultGraphLinkInput> kept;
    for (const VaultGraphLinkInput& l : links) {
        if (l.fromId == l.toId || !degree.contains(l.fromId) || !degree.contains(l.toId)) continue;
        const QString key = l.fromId < l.toId ? l.fromId + QLatin1Char('|') + l.toId : l.toId + QLatin1Char('|') + l.fromId;
        if (pairs.contains(key)) continue;
        pairs.insert(key);
        kept << l;
        ++degree[l.fromId];
        ++degree[l.toId];
    }
    QList<VaultGraphNoteInput> remaining;
    for (const VaultGraphNoteInput& n : notes) {
        if (options.includeIsolated || degree.value(n.id) > 0) remaining << n;
    }
    if (remaining.isEmpty()) return CanvasData();
    std::stable_sort(remaining.begin(), remaining.end(), [&degree](const VaultGraphNoteInput& a, const VaultGraphNoteInput& b) {
        const int da = degree.value(a.id), db = degree.value(b.id);
        return da != db ? da > db : a.id < b.id;
    });
    const int limit = std::max(0, options.maxNodes);
    qsizetype own = remaining.size();
    bool summarise = false;
    if (remaining.size() > limit) {
        QSet<QString> groups;
        for (const VaultGraphNoteInput& n : remaining) groups.insert(d::groupKeyOf(n));
        const qsizetype budget = limit - groups.size();
        if (budget > 0) {
            own = budget;
            summarise = true;
        } else {
            own = limit;
        }
    }
    CanvasData data;
    QSet<QString> placed;
    for (qsizetype i = 0; i < own; ++i) {
        const VaultGraphNoteInput& n = remaining[i];
        data.nodes << buildNoteNode(n, degree.value(n.id), n.tags.isEmpty() ? std::nullopt : std::optional<QString>(n.tags.first()), options);
        placed.insert(n.id);
    }
    if (summarise) {
        QMap<QString, int> counts;  // ordered by key
        for (qsizetype i = own; i < remaining.size(); ++i) ++counts[d::groupKeyOf(remaining[i])];
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            CanvasNode g;
            g.id = QStringLiteral("grp_") + it.key();
            g.type = QStringLiteral("text");
            g.width = 168;
            g.height = 56;
            const bool other = it.key() == d::kOtherGroup;
            g.text = other ? QStringLiteral("... (%1)").arg(*it) : QStringLiteral("%1 (%2)").arg(tagNames.value(it.key(), it.key())).arg(*it);
            g.color = other ? d::kUntaggedColor : clusterColor(it.key());
            g.shape = QStringLiteral("rounded");
            data.nodes << g;
        }
    }
    for (const VaultGraphLinkInput& l : kept) {
        if (!placed.contains(l.fromId) || !placed.contains(l.toId)) continue;
        CanvasEdge e;
        e.id = QStringLiteral("e_") + l.fromId + QLatin1Char('|') + l.toId;
        e.fromNode = l.fromId;
        e.toNode = l.toId;
        data.edges << e;
    }
    applyForceLayout(data.nodes, data.edges);
    data.version = 2;
    return data;
}
