#include "ui/tag_center/layout/hierarchy_engine.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::detail_hierarchy_engine {

struct Member {
    QString id;
    double width = 0;
    double height = 0;
};

// One compute call's working state; nodes and dummies alike.
struct Work {
    QStringList ids;  // input nodes, first of a repeated id
    QHash<QString, const LayoutNode*> nodes;
    QHash<QString, QStringList> children;
    QHash<QString, QStringList> parents;
    QHash<QString, int> layer;
    QStringList layerOrder;  // in the order ids first got a layer, then dummies
    QSet<QString> dummies;
    QHash<QString, QStringList> chains;  // "from::to" to its dummies, top to bottom
    QList<QStringList> layers;
    QHash<QString, QPointF> pos;

    double width(const QString& id) const {
        const LayoutNode* n = nodes.value(id);
        return n ? n->width : HierarchyEngine::kDummySize;
    }
    double height(const QString& id) const {
        const LayoutNode* n = nodes.value(id);
        return n ? n->height : HierarchyEngine::kDummySize;
    }
    void setLayer(const QString& id, int l) {
        if (!layer.contains(id)) layerOrder << id;
        layer[id] = l;
    }
};

void indexInput(Work& w, const LayoutInput& input) {
    for (const LayoutNode& n : input.nodes) {
        if (w.nodes.contains(n.id)) continue;
        w.nodes.insert(n.id, &n);
        w.ids << n.id;
    }
    for (const LayoutRawEdge& e : input.edges) {
        if (!w.nodes.contains(e.from) || !w.nodes.contains(e.to)) continue;
        w.children[e.from] << e.to;
        w.parents[e.to] << e.from;
    }
}

void assignLayers(Work& w) {
    QStringList roots;
    for (const QString& id : w.ids) {
        if (w.parents.value(id).isEmpty()) roots << id;
    }
    if (roots.isEmpty() && !w.ids.isEmpty()) {
        QStringList sorted = w.ids;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QString& a, const QString& b) {
            return w.parents.value(a).size() < w.parents.value(b).size();
        });
        roots << sorted.first();
    }
    QList<QString> queue;
    for (const QString& r : roots) {
        w.setLayer(r, 0);
        queue << r;
    }
    QHash<QString, int> visits;
    for (int head = 0; head < queue.size(); ++head) {
        const QString n = queue[head];
        const int ln = w.layer.value(n);
        for (const QString& c : w.children.value(n)) {
            w.setLayer(c, std::max(w.layer.value(c, 0), ln + 1));
            if (++visits[c] == w.parents.value(c).size()) queue << c;
        }
    }
    for (const QString& id : w.ids) {
        if (!w.layer.contains(id)) w.setLayer(id, 0);
    }
}

void insertDummies(Work& w) {
    int counter = 0;
    for (const QString& from : w.ids) {
        const QStringList kids = w.children.value(from);
        for (const QString& to : kids) {
            const int span = w.layer.value(to) - w.layer.value(from);
            if (span < 2) continue;
            w.children[from].removeOne(to);
            w.parents[to].removeOne(from);
            QString prev = from;
            QStringList chain;
            for (int l = w.layer.value(from) + 1; l < w.layer.value(to); ++l) {
                const QString d = QStringLiteral("__dummy_%1").arg(counter++);
                w.dummies.insert(d);
                w.setLayer(d, l);
                w.children[prev] << d;
                w.parents[d] << prev;
                chain << d;
                prev = d;
            }
            w.children[prev] << to;
            w.parents[to] << prev;
            w.chains.insert(from + QStringLiteral("::") + to, chain);
        }
    }
}

void buildLayers(Work& w) {
    int top = -1;
    for (const QString& id : w.layerOrder) top = std::max(top, w.layer.value(id));
    w.layers = QList<QStringList>(top + 1);
    for (const QString& id : w.layerOrder) w.layers[w.layer.value(id)] << id;
}

void reorderByBarycenter(QStringList& layer, const QStringList& fixed, const QHash<QString, QStringList>& links) {
    QHash<QString, int> index;
    for (int i = 0; i < fixed.size(); ++i) index.insert(fixed[i], i);
    QHash<QString, double> key;
    for (int i = 0; i < layer.size(); ++i) {
        double sum = 0;
        int count = 0;
        for (const QString& o : links.value(layer[i])) {
            const auto it = index.constFind(o);
            if (it == index.constEnd()) continue;
            sum += *it;
            ++count;
        }
        key.insert(layer[i], count ? sum / count : double(i));
    }
    std::stable_sort(layer.begin(), layer.end(),
                     [&](const QString& a, const QString& b) { return key.value(a) < key.value(b); });
}

void minimizeCrossings(Work& w, int sweeps) {
    const int last = int(w.layers.size()) - 1;
    for (int s = 0; s < sweeps; ++s) {
        if (s % 2 == 0) {
            for (int l = 1; l <= last; ++l) reorderByBarycenter(w.layers[l], w.layers[l - 1], w.parents);
        } else {
            for (int l = last - 1; l >= 0; --l) reorderByBarycenter(w.layers[l], w.layers[l + 1], w.children);
        }
    }
}

QList<QStringList> splitIntoRows(const Work& w, const QStringList& layer, const HierarchyEngineOptions& o) {
    double total = 0;
    for (int i = 0; i < layer.size(); ++i) total += w.width(layer[i]) + (i ? o.nodeSpacing : 0);
    if (total <= o.maxRowWidth) return {layer};
    QList<QStringList> rows;
    QStringList row;
    double running = 0;
    for (const QString& id : layer) {
        const double add = w.width(id) + (row.isEmpty() ? 0 : o.nodeSpacing);
        if (!row.isEmpty() && running + add > o.maxRowWidth) {
            rows << row;
            row.clear();
            running = 0;
            row << id;
            running = w.width(id);
            continue;
        }
        row << id;
        running += add;
    }
    if (!row.isEmpty()) rows << row;
    return rows;
}

void resolveOverlaps(Work& w, QStringList row, const HierarchyEngineOptions& o) {
    if (row.size() < 2) return;
    std::stable_sort(row.begin(), row.end(),
                     [&](const QString& a, const QString& b) { return w.pos[a].x() < w.pos[b].x(); });
    for (int i = 1; i < row.size(); ++i) {
        const QPointF prev = w.pos[row[i - 1]];
        const double least = prev.x() + w.width(row[i - 1]) / 2 + o.nodeSpacing + w.width(row[i]) / 2;
        if (w.pos[row[i]].x() < least) w.pos[row[i]].setX(least);
    }
    double sum = 0;
    int count = 0;
    for (const QString& id : row) {
        for (const QString& p : w.parents.value(id)) {
            const auto it = w.pos.constFind(p);
            if (it == w.pos.constEnd()) continue;
            sum += it->x();
            ++count;
        }
    }
    if (count == 0) return;
    const double middle = (w.pos[row.first()].x() + w.pos[row.last()].x()) / 2;
    double shift = sum / count - middle;
    const double left = w.pos[row.first()].x() + shift - w.width(row.first()) / 2;
    if (left < o.marginX) shift += o.marginX - left;
    for (const QString& id : row) w.pos[id].rx() += shift;
}

void assignPositions(Work& w, const HierarchyEngineOptions& o) {
    QList<QList<QStringList>> rowsOf;
    double y = o.marginY;
    for (const QStringList& layer : w.layers) {
        const QList<QStringList> rows = splitIntoRows(w, layer, o);
        for (int r = 0; r < rows.size(); ++r) {
            if (r) y += o.subRowSpacing;
            double h = 0;
            for (const QString& id : rows[r]) h = std::max(h, w.height(id));
            double x = o.marginX;
            for (const QString& id : rows[r]) {
                w.pos.insert(id, QPointF(x + w.width(id) / 2, y + h / 2));
                x += w.width(id) + o.nodeSpacing;
            }
            y += h;
        }
        y += o.layerSpacing;
        rowsOf << rows;
    }
    const auto follow = [&](int l, const QHash<QString, QStringList>& links) {
        for (const QString& id : w.layers[l]) {
            double sum = 0;
            int count = 0;
            for (const QString& other : links.value(id)) {
                const auto it = w.pos.constFind(other);
                if (it == w.pos.constEnd()) continue;
                sum += it->x();
                ++count;
            }
            if (count) w.pos[id].setX(sum / count);
        }
        for (const QStringList& row : rowsOf[l]) resolveOverlaps(w, row, o);
    };
    const int last = int(w.layers.size()) - 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int l = 1; l <= last; ++l) follow(l, w.parents);
        for (int l = last - 1; l >= 0; --l) follow(l, w.children);
    }
}

Work prepare(const LayoutInput& input, const HierarchyEngineOptions& o) {
    Work w;
    indexInput(w, input);
    assignLayers(w);
    insertDummies(w);
    buildLayers(w);
    minimizeCrossings(w, o.crossingSweeps);
    return w;
}

}  // namespace tessik::detail_hierarchy_engine

QHash<QString, int> HierarchyEngine::layersOf(const LayoutInput& input) const {
    namespace d = tessik::detail_hierarchy_engine;
    d::Work w;
    d::indexInput(w, input);
    d::assignLayers(w);
    return w.layer;
}

QList<QStringList> HierarchyEngine::orderedLayersOf(const LayoutInput& input) const {
    return tessik::detail_hierarchy_engine::prepare(input, options_).layers;
}

LayoutResult HierarchyEngine::compute(const LayoutInput& input) const {
    namespace d = tessik::detail_hierarchy_engine;
    if (input.nodes.isEmpty()) return {};
    d::Work w = d::prepare(input, options_);
    d::assignPositions(w, options_);

    double left = std::numeric_limits<double>::infinity(), top = left;
    double right = -left, bottom = -left;
    bool any = false;
    for (const QString& id : w.ids) {
        const auto it = w.pos.constFind(id);
        if (it == w.pos.constEnd()) continue;
        any = true;
        left = std::min(left, it->x() - w.width(id) / 2);
        right = std::max(right, it->x() + w.width(id) / 2);
        top = std::min(top, it->y() - w.height(id) / 2);
        bottom = std::max(bottom, it->y() + w.height(id) / 2);
    }
    if (!any) return {};
    const double m = (left + right) / 2;
    if (std::abs(m) > 1) {
        for (QPointF& p : w.pos) p.rx() -= m;
        left -= m;
        right -= m;
    }

    LayoutResult result;
    for (const QString& id : w.ids) result.positions.insert(id, w.pos.value(id));
    for (const LayoutRawEdge& e : input.edges) {
        if (!w.nodes.contains(e.from) || !w.nodes.contains(e.to)) continue;
        const QPointF a = w.pos.value(e.from);
        const QPointF b = w.pos.value(e.to);
        LayoutRoutedEdge routed{e.from, e.to, {}, e.kind};
        routed.points << QPointF(a.x(), a.y() + w.height(e.from) / 2);
        for (const QString& dummy : w.chains.value(e.from + QStringLiteral("::") + e.to)) routed.points << w.pos.value(dummy);
        routed.points << QPointF(b.x(), b.y() - w.height(e.to) / 2);
        result.edges << routed;
    }
    result.bounds = layoutRect(left, top, right, bottom);
    return result;
}
