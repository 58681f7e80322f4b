#include "core/layout/tree_engine.h"

#include <QtCore/QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace tessik::detail_tree_engine {

// One node of the walk; links are indexes into the tree's node list, -1 for none.
struct TNode {
    QString id;
    double width = 0;
    double height = 0;
    int depth = 0;
    int parent = -1;
    std::vector<int> children;
    double prelim = 0;
    double mod = 0;
    double shift = 0;
    double change = 0;
    int thread = -1;
    int number = 1;
    int ancestor = 0;
};

struct SubtreeResult {
    std::vector<QPointF> positions;  // by tree node index
    QRectF bounds;
};

// The walks of Walker's algorithm as improved by Buchheim, Jünger and
// Leipert, without recursion: a deep chain must not exhaust the stack.
class TidyTree {
public:
    TidyTree(const TreeLayoutOptions& options, std::vector<TNode> nodes) : o_(options), t_(std::move(nodes)) {}

    std::vector<TNode>& nodes() { return t_; }

    SubtreeResult layout() {
        for (int i = 0; i < int(t_.size()); ++i) {
            TNode& n = t_[i];
            n.prelim = n.mod = n.shift = n.change = 0;
            n.thread = -1;
            n.ancestor = i;
            for (int k = 0; k < int(n.children.size()); ++k) t_[n.children[k]].number = k + 1;
        }
        t_[0].number = 1;
        firstWalk();
        const std::vector<double> levelY = layerYs();
        SubtreeResult r;
        r.positions.assign(t_.size(), QPointF());
        std::optional<QRectF> bounds;
        std::vector<std::pair<int, double>> stack{{0, 0.0}};
        while (!stack.empty()) {
            const auto [v, offset] = stack.back();
            stack.pop_back();
            const TNode& n = t_[v];
            r.positions[v] = QPointF(n.prelim + offset, levelY[n.depth]);
            bounds = uniteLayoutBounds(bounds, nodeRectAt(r.positions[v], n.width, n.height));
            for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.push_back({*c, offset + n.mod});
        }
        r.bounds = bounds.value_or(QRectF());
        return r;
    }

private:
    double siblingDistance(int a, int b) const {
        const double m = (t_[a].width + t_[b].width) / 2;
        return m + std::max(o_.siblingGapRatio * m, o_.minSiblingGap);
    }
    int leftSibling(int v) const {
        const TNode& n = t_[v];
        if (n.parent < 0 || n.number <= 1) return -1;
        return t_[n.parent].children[n.number - 2];
    }
    int nextLeft(int v) const { return t_[v].children.empty() ? t_[v].thread : t_[v].children.front(); }
    int nextRight(int v) const { return t_[v].children.empty() ? t_[v].thread : t_[v].children.back(); }

    void moveSubtree(int wl, int wr, double s) {
        const int k = t_[wr].number - t_[wl].number;
        if (k == 0) return;
        t_[wr].change -= s / k;
        t_[wr].shift += s;
        t_[wl].change += s / k;
        t_[wr].prelim += s;
        t_[wr].mod += s;
    }

    void executeShifts(int v) {
        double shift = 0, change = 0;
        const std::vector<int>& ch = t_[v].children;
        for (auto c = ch.rbegin(); c != ch.rend(); ++c) {
            TNode& w = t_[*c];
            w.prelim += shift;
            w.mod += shift;
            change += w.change;
            shift += w.shift + change;
        }
    }

    int apportion(int v, int a) {
        const int w = leftSibling(v);
        if (w < 0) return a;
        int vir = v, vor = v, vil = w, vol = t_[t_[v].parent].children.front();
        double sir = t_[vir].mod, sor = t_[vor].mod, sil = t_[vil].mod, sol = t_[vol].mod;
        while (nextRight(vil) >= 0 && nextLeft(vir) >= 0) {
            vil = nextRight(vil);
            vir = nextLeft(vir);
            vol = nextLeft(vol);
            vor = nextRight(vor);
            t_[vor].ancestor = v;
            const double shift = (t_[vil].prelim + sil) - (t_[vir].prelim + sir) + (t_[vil].width + t_[vir].width) / 2 + o_.subtreeGap;
            if (shift > 0) {
                const int anc = t_[vil].ancestor;
                moveSubtree(t_[anc].parent == t_[v].parent ? anc : a, v, shift);
                sir += shift;
                sor += shift;
            }
            sil += t_[vil].mod;
            sir += t_[vir].mod;
            sol += t_[vol].mod;
            sor += t_[vor].mod;
        }
        if (nextRight(vil) >= 0 && nextRight(vor) < 0) {
            t_[vor].thread = nextRight(vil);
            t_[vor].mod += sil - sor;
        }
        if (nextLeft(vir) >= 0 && nextLeft(vol) < 0) {
            t_[vol].thread = nextLeft(vir);
            t_[vol].mod += sir - sol;
            a = v;
        }
        return a;
    }

    void finish(int v) {
        TNode& n = t_[v];
        const int w = leftSibling(v);
        if (n.children.empty()) {
            n.prelim = w < 0 ? 0 : t_[w].prelim + siblingDistance(w, v);
            return;
        }
        executeShifts(v);
        const double mid = (t_[n.children.front()].prelim + t_[n.children.back()].prelim) / 2;
        if (w >= 0) {
            n.prelim = t_[w].prelim + siblingDistance(w, v);
            n.mod = n.prelim - mid;
        } else {
            n.prelim = mid;
        }
    }

    // The post-order walk: each child is walked, then apportioned against
    // its left siblings before the next child is walked.
    void firstWalk() {
        struct Frame {
            int v;
            int next;
            int defaultAncestor;
        };
        std::vector<Frame> stack{{0, 0, t_[0].children.empty() ? -1 : t_[0].children.front()}};
        while (!stack.empty()) {
            Frame& f = stack.back();
            const TNode& n = t_[f.v];
            if (f.next < int(n.children.size())) {
                const int c = n.children[f.next];
                stack.push_back({c, 0, t_[c].children.empty() ? -1 : t_[c].children.front()});
                continue;
            }
            const int v = f.v;
            stack.pop_back();
            finish(v);
            if (!stack.empty()) {
                Frame& parent = stack.back();
                parent.defaultAncestor = apportion(v, parent.defaultAncestor);
                ++parent.next;
            }
        }
    }

    std::vector<double> layerYs() const {
        std::vector<double> height;
        for (const TNode& n : t_) {
            if (int(height.size()) <= n.depth) height.resize(n.depth + 1, 0);
            if (n.height > height[n.depth]) height[n.depth] = n.height;
        }
        std::vector<double> y(height.size());
        double sum = 0;
        for (size_t d = 0; d < height.size(); ++d) {
            y[d] = height[d] / 2 + sum;
            sum += height[d] + o_.levelGap;
        }
        return y;
    }

    const TreeLayoutOptions& o_;
    std::vector<TNode> t_;
};

struct EdgePair {
    QString from;
    QString to;
};

// The tree below `root` through the child lists; a node already placed (a
// cycle of first-parent links back to the root) is not entered again.
std::vector<TNode> buildTree(const QString& root, const QHash<QString, QStringList>& children, const QHash<QString, LayoutNode>& byId,
                             QSet<QString>& placed) {
    std::vector<TNode> t;
    const auto make = [&](const QString& id, int depth, int parent) {
        const LayoutNode& n = byId[id];
        TNode tn;
        tn.id = id;
        tn.width = n.width;
        tn.height = n.height;
        tn.depth = depth;
        tn.parent = parent;
        placed.insert(id);
        t.push_back(std::move(tn));
        return int(t.size()) - 1;
    };
    make(root, 0, -1);
    // Depth first, children in list order, so a subtree's nodes are built in pre-order.
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty()) {
        auto& [v, next] = stack.back();
        const QStringList& ch = children.value(t[v].id);
        if (next >= int(ch.size())) {
            stack.pop_back();
            continue;
        }
        const QString c = ch[next++];
        if (placed.contains(c)) continue;
        const int parent = v;
        const int ci = make(c, t[parent].depth + 1, parent);
        t[parent].children.push_back(ci);
        stack.push_back({ci, 0});
    }
    return t;
}

// Sorts each child list by the mean x of the nodes the child's subtree
// reaches through edges that are not this tree's own; true when any list
// changed. Subtree membership is read from entry and exit times of one walk,
// so no node keeps a set of its descendants.
bool reorderSiblingsByBarycenter(std::vector<TNode>& t, const std::vector<EdgePair>& pairs, const std::vector<QPointF>& positions) {
    const int n = int(t.size());
    QHash<QString, int> indexOf;
    for (int i = 0; i < n; ++i) indexOf.insert(t[i].id, i);
    std::vector<int> tin(n), tout(n);
    {
        int clock = 0;
        std::vector<std::pair<int, int>> stack{{0, 0}};
        tin[0] = clock++;
        while (!stack.empty()) {
            auto& [v, next] = stack.back();
            if (next < int(t[v].children.size())) {
                const int c = t[v].children[next++];
                tin[c] = clock++;
                stack.push_back({c, 0});
            } else {
                tout[v] = clock;
                stack.pop_back();
            }
        }
    }
    // Pairs with both ends in this tree that are not one of its own edges;
    // an end in another tree has no position here and counts for nothing.
    struct Cross {
        int a;
        int b;
    };
    std::vector<Cross> cross;
    for (const EdgePair& p : pairs) {
        const auto a = indexOf.constFind(p.from), b = indexOf.constFind(p.to);
        if (a == indexOf.constEnd() || b == indexOf.constEnd()) continue;
        if (t[*b].parent == *a) continue;
        cross.push_back({*a, *b});
    }
    std::vector<std::optional<double>> memo(n);
    const auto inside = [&](int v, int x) { return tin[v] <= tin[x] && tin[x] < tout[v]; };
    const auto bary = [&](int v) {
        if (memo[v]) return *memo[v];
        double sum = 0;
        int count = 0;
        for (const Cross& c : cross) {
            const bool ia = inside(v, c.a), ib = inside(v, c.b);
            if (ia == ib) continue;
            sum += positions[ia ? c.b : c.a].x();
            ++count;
        }
        memo[v] = count > 0 ? sum / count : positions[v].x();
        return *memo[v];
    };
    bool changed = false;
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        std::vector<int>& ch = t[v].children;
        if (ch.size() > 1) {
            const std::vector<int> before = ch;
            std::stable_sort(ch.begin(), ch.end(), [&](int x, int y) { return bary(x) < bary(y); });
            if (ch != before) changed = true;
        }
        for (auto c = ch.rbegin(); c != ch.rend(); ++c) stack.push_back(*c);
    }
    return changed;
}

}  // namespace tessik::detail_tree_engine

LayoutResult TreeLayoutEngine::compute(const LayoutInput& raw) const {
    if (raw.nodes.isEmpty()) return LayoutResult();
    const LayoutInput input = boundedLayoutInput(raw);
    return options_.direction == TreeDirection::horizontal ? computeHorizontal(input) : computeVertical(input);
}

LayoutResult TreeLayoutEngine::computeVertical(const LayoutInput& input) const {
    namespace d = tessik::detail_tree_engine;
    QHash<QString, LayoutNode> byId;
    QStringList ids;
    for (const LayoutNode& n : input.nodes) {
        if (!byId.contains(n.id)) ids << n.id;
        byId.insert(n.id, n);
    }
    QHash<QString, QString> parent;
    QHash<QString, QStringList> children;
    std::vector<d::EdgePair> pairs;
    for (const LayoutRawEdge& e : input.edges) {
        if (e.from == e.to || !byId.contains(e.from) || !byId.contains(e.to)) continue;
        pairs.push_back({e.from, e.to});
        if (parent.contains(e.to)) continue;
        parent.insert(e.to, e.from);
        children[e.from] << e.to;
    }
    QStringList roots;
    for (const QString& id : ids) {
        if (!parent.contains(id)) roots << id;
    }
    if (roots.isEmpty()) roots << ids.first();

    LayoutResult result;
    std::optional<QRectF> bounds;
    double cursor = 0;
    QSet<QString> placed;
    for (const QString& root : roots) {
        if (placed.contains(root)) continue;
        d::TidyTree tree(options_, d::buildTree(root, children, byId, placed));
        d::SubtreeResult laid = tree.layout();
        if (d::reorderSiblingsByBarycenter(tree.nodes(), pairs, laid.positions)) laid = tree.layout();
        const double dx = cursor - laid.bounds.left();
        for (size_t i = 0; i < laid.positions.size(); ++i) {
            result.positions.insert(tree.nodes()[i].id, laid.positions[i] + QPointF(dx, 0));
        }
        const QRectF moved = laid.bounds.translated(dx, 0);
        bounds = uniteLayoutBounds(bounds, moved);
        cursor = moved.right() + options_.subtreeGap;
    }
    result.bounds = bounds.value_or(QRectF());
    return result;
}

LayoutResult TreeLayoutEngine::computeHorizontal(const LayoutInput& input) const {
    LayoutInput swapped;
    swapped.edges = input.edges;
    swapped.nodes.reserve(input.nodes.size());
    for (const LayoutNode& n : input.nodes) {
        LayoutNode c;
        c.id = n.id;
        c.label = n.label;
        c.group = n.group;
        c.width = n.height;
        c.height = n.width;
        swapped.nodes << c;
    }
    const LayoutResult down = computeVertical(swapped);
    LayoutResult result;
    for (auto it = down.positions.constBegin(); it != down.positions.constEnd(); ++it) {
        result.positions.insert(it.key(), QPointF(it->y(), it->x()));
    }
    result.bounds = layoutRect(down.bounds.top(), down.bounds.left(), down.bounds.bottom(), down.bounds.right());
    return result;
}
