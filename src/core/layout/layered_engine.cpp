#include "core/layout/layered_engine.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tessik::detail_layered_engine {

// Strict inversions of a sequence (pairs earlier > later), by merge sort:
// the same count as comparing every pair, in n log n.
long long inversions(std::vector<int>& a, std::vector<int>& scratch, size_t lo, size_t hi) {
    if (hi - lo < 2) return 0;
    const size_t mid = (lo + hi) / 2;
    long long count = inversions(a, scratch, lo, mid) + inversions(a, scratch, mid, hi);
    size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) {
        if (a[j] < a[i]) {
            count += static_cast<long long>(mid - i);
            scratch[k++] = a[j++];
        } else {
            scratch[k++] = a[i++];
        }
    }
    while (i < mid) scratch[k++] = a[i++];
    while (j < hi) scratch[k++] = a[j++];
    std::copy(scratch.begin() + lo, scratch.begin() + hi, a.begin() + lo);
    return count;
}

// Pairs (a, b) with a from `left`, b from `right` and b < a.
long long pairsBelow(std::vector<int>& left, std::vector<int>& right) {
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    long long count = 0;
    size_t j = 0;
    for (int a : left) {
        while (j < right.size() && right[j] < a) ++j;
        count += static_cast<long long>(j);
    }
    return count;
}

class Layering {
public:
    Layering(const LayoutInput& input, const LayeredLayoutOptions& options) : o_(options) {
        for (const LayoutNode& n : input.nodes) {
            const auto at = index_.constFind(n.id);
            if (at != index_.constEnd()) {
                width_[*at] = n.width;
                height_[*at] = n.height;
                continue;
            }
            index_.insert(n.id, int(ids_.size()));
            ids_ << n.id;
            width_.push_back(n.width);
            height_.push_back(n.height);
        }
        real_ = int(ids_.size());
        succ_.assign(real_, {});
        for (const LayoutRawEdge& e : input.edges) {
            if (e.from == e.to) continue;
            const auto a = index_.constFind(e.from), b = index_.constFind(e.to);
            if (a == index_.constEnd() || b == index_.constEnd()) continue;
            succ_[*a].push_back(*b);
        }
        removeCycles();
        pred_.assign(real_, {});
        for (int u = 0; u < real_; ++u) {
            for (int s : succ_[u]) pred_[s].push_back(u);
        }
        assignLayers();
        insertDummies();
        int layerCount = 0;
        for (int l : layer_) layerCount = std::max(layerCount, l + 1);
        layers_.assign(layerCount, {});
        for (int v = 0; v < int(layer_.size()); ++v) layers_[layer_[v]].push_back(v);
        pos_.assign(layer_.size(), 0);
        for (int j = 0; j < layerCount; ++j) placeLayer(j);
        initialCrossings_ = countCrossings();
        reduceCrossings();
        finalCrossings_ = countCrossings();
    }

    long long initialCrossings() const { return initialCrossings_; }
    long long finalCrossings() const { return finalCrossings_; }

    LayoutResult result(const LayoutInput& input) const {
        std::vector<QPointF> at(layer_.size());
        double top = 0;
        for (const std::vector<int>& layer : layers_) {
            double cursor = 0, band = 0;
            for (int v : layer) {
                if (v < real_) {
                    at[v].setX(cursor + width_[v] / 2);
                    cursor += width_[v] + o_.nodeGap;
                    band = std::max(band, height_[v]);
                } else {
                    at[v].setX(cursor);
                }
            }
            if (band < 1) band = 8;
            for (int v : layer) at[v].setY(top + band / 2);
            top += band + o_.layerGap;
        }
        LayoutResult r;
        std::optional<QRectF> bounds;
        for (const std::vector<int>& layer : layers_) {
            for (int v : layer) {
                if (v >= real_) continue;
                r.positions.insert(ids_[v], at[v]);
                bounds = uniteLayoutBounds(bounds, nodeRectAt(at[v], width_[v], height_[v]));
            }
        }
        r.bounds = bounds.value_or(QRectF());
        for (const LayoutRawEdge& e : input.edges) {
            if (e.from == e.to) continue;
            const auto a = index_.constFind(e.from), b = index_.constFind(e.to);
            if (a == index_.constEnd() || b == index_.constEnd()) continue;
            LayoutRoutedEdge routed{e.from, e.to, {}, e.kind};
            const auto chain = chains_.find({*a, *b});
            if (chain != chains_.end()) {
                for (int dmy : chain->second) routed.points << at[dmy];
            }
            r.edges << routed;
        }
        return r;
    }

private:
    // Eades–Lin–Smyth: sinks to the right, sources to the left, otherwise the
    // node of greatest out-degree minus in-degree to the left; then every
    // edge against that order is dropped. The passes over sinks and sources
    // visit nodes in node order as a plain walk does, taking a node made a
    // sink by a removal later in the same pass and one made so earlier in
    // the next, without walking the whole list again.
    void removeCycles() {
        const int n = real_;
        std::vector<int> out(n, 0), in(n, 0);
        std::vector<std::vector<int>> preds(n);  // one entry per edge
        for (int u = 0; u < n; ++u) {
            out[u] = int(succ_[u].size());
            for (int s : succ_[u]) {
                ++in[s];
                preds[s].push_back(u);
            }
        }
        std::vector<char> removed(n, 0);
        std::set<std::pair<int, int>> byDelta;  // (-(out - in), node): the first is the pick
        for (int v = 0; v < n; ++v) byDelta.insert({-(out[v] - in[v]), v});
        // Nodes that became sinks or sources, not yet handed to a pass.
        std::vector<int> newSinks, newSources;
        for (int v = 0; v < n; ++v) {
            if (out[v] == 0) newSinks.push_back(v);
            if (in[v] == 0) newSources.push_back(v);
        }
        const auto lowerOut = [&](int v) {
            byDelta.erase({-(out[v] - in[v]), v});
            --out[v];
            byDelta.insert({-(out[v] - in[v]), v});
            if (out[v] == 0) newSinks.push_back(v);
        };
        const auto lowerIn = [&](int v) {
            byDelta.erase({-(out[v] - in[v]), v});
            --in[v];
            byDelta.insert({-(out[v] - in[v]), v});
            if (in[v] == 0) newSources.push_back(v);
        };
        int remaining = n;
        const auto take = [&](int v) {
            removed[v] = 1;
            byDelta.erase({-(out[v] - in[v]), v});
            --remaining;
        };
        std::deque<int> right;
        std::vector<int> left;
        // Passes in node order until one removes nothing: a node made eligible
        // by a removal is taken later in the same pass when it comes after the
        // removed one, else in the next pass. A degree only falls, so an
        // eligible node stays so.
        const auto passes = [&](std::vector<int>& fresh, const std::function<void(int)> removeOne) {
            std::set<int> current;
            for (int v : fresh) {
                if (!removed[v]) current.insert(v);
            }
            fresh.clear();
            while (!current.empty()) {
                std::set<int> next;
                while (!current.empty()) {
                    const int v = *current.begin();
                    current.erase(current.begin());
                    if (removed[v]) continue;
                    removeOne(v);
                    for (int w : fresh) {
                        if (!removed[w]) (w > v ? current : next).insert(w);
                    }
                    fresh.clear();
                }
                current = std::move(next);
            }
        };
        const auto dropSink = [&](int v) {
            take(v);
            right.push_front(v);
            for (int p : preds[v]) {
                if (!removed[p]) lowerOut(p);
            }
        };
        const auto dropSource = [&](int v) {
            take(v);
            left.push_back(v);
            for (int s : succ_[v]) {
                if (!removed[s]) lowerIn(s);
            }
        };
        while (remaining > 0) {
            passes(newSinks, dropSink);
            // Removing sinks changes no in-degree, so the sources found so far stand.
            passes(newSources, dropSource);
            if (remaining == 0) break;
            const int v = byDelta.begin()->second;
            take(v);
            left.push_back(v);
            for (int s : succ_[v]) {
                if (!removed[s]) lowerIn(s);
            }
            for (int p : preds[v]) {
                if (!removed[p]) lowerOut(p);
            }
        }
        std::vector<int> order(n, 0);
        int k = 0;
        for (int v : left) order[v] = k++;
        for (int v : right) order[v] = k++;
        for (int u = 0; u < n; ++u) {
            std::vector<int>& list = succ_[u];
            list.erase(std::remove_if(list.begin(), list.end(), [&](int s) { return order[s] < order[u]; }), list.end());
        }
    }

    void assignLayers() {
        std::vector<int> remaining(real_, 0);
        for (int v = 0; v < real_; ++v) remaining[v] = int(pred_[v].size());
        std::deque<int> queue;
        for (int v = 0; v < real_; ++v) {
            if (remaining[v] == 0) queue.push_back(v);
        }
        std::vector<int> topo;
        while (!queue.empty()) {
            const int v = queue.front();
            queue.pop_front();
            topo.push_back(v);
            for (int s : succ_[v]) {
                if (--remaining[s] == 0) queue.push_back(s);
            }
        }
        layer_.assign(real_, 0);
        for (int v : topo) {
            int l = 0;
            for (int p : pred_[v]) l = std::max(l, layer_[p] + 1);
            layer_[v] = l;
        }
    }

    void insertDummies() {
        std::vector<std::pair<int, int>> pairs;
        for (int u = 0; u < real_; ++u) {
            for (int s : succ_[u]) pairs.push_back({u, s});
        }
        for (const auto& [from, to] : pairs) {
            if (layer_[to] - layer_[from] <= 1) continue;
            std::vector<int>& fs = succ_[from];
            fs.erase(std::find(fs.begin(), fs.end(), to));
            std::vector<int>& tp = pred_[to];
            tp.erase(std::find(tp.begin(), tp.end(), from));
            std::vector<int> chain;
            int prev = from;
            for (int l = layer_[from] + 1; l < layer_[to]; ++l) {
                const int dmy = int(layer_.size());
                layer_.push_back(l);
                width_.push_back(0);
                height_.push_back(0);
                succ_.push_back({});
                pred_.push_back({});
                succ_[prev].push_back(dmy);
                pred_[dmy].push_back(prev);
                chain.push_back(dmy);
                prev = dmy;
            }
            succ_[prev].push_back(to);
            pred_[to].push_back(prev);
            chains_[{from, to}] = std::move(chain);
        }
    }

    // Each node's index in its layer, kept in step with every reordering.
    void placeLayer(int j) {
        for (int i = 0; i < int(layers_[j].size()); ++i) pos_[layers_[j][i]] = i;
    }

    long long countCrossings() const {
        long long total = 0;
        std::vector<int> seq, scratch;
        for (size_t j = 0; j + 1 < layers_.size(); ++j) {
            seq.clear();
            for (int u : layers_[j]) {
                for (int s : succ_[u]) {
                    if (layer_[s] == int(j) + 1) seq.push_back(pos_[s]);
                }
            }
            scratch.resize(seq.size());
            total += inversions(seq, scratch, 0, seq.size());
        }
        return total;
    }

    // Sorts layer `j` by the barycentre or median of its neighbours in layer `ref`.
    void reorder(int j, int ref, bool median, bool usePreds) {
        std::vector<int>& layer = layers_[j];
        std::vector<std::pair<double, int>> keyed;
        keyed.reserve(layer.size());
        std::vector<int> found;
        for (int i = 0; i < int(layer.size()); ++i) {
            const int v = layer[i];
            found.clear();
            for (int w : usePreds ? pred_[v] : succ_[v]) {
                if (layer_[w] == ref) found.push_back(pos_[w]);
            }
            double key = i;
            if (!found.empty()) {
                if (median) {
                    std::sort(found.begin(), found.end());
                    const size_t m = found.size() / 2;
                    key = found.size() % 2 ? found[m] : (found[m - 1] + found[m]) / 2.0;
                } else {
                    double sum = 0;
                    for (int p : found) sum += p;
                    key = sum / double(found.size());
                }
            }
            keyed.push_back({key, v});
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < int(layer.size()); ++i) layer[i] = keyed[i].second;
        placeLayer(j);
    }

    long long crossingsAt(int j, int u, int v) const {
        long long count = 0;
        std::vector<int> a, b;
        if (j > 0) {
            for (int p : pred_[u]) if (layer_[p] == j - 1) a.push_back(pos_[p]);
            for (int p : pred_[v]) if (layer_[p] == j - 1) b.push_back(pos_[p]);
            count += pairsBelow(a, b);
        }
        if (j + 1 < int(layers_.size())) {
            a.clear();
            b.clear();
            for (int s : succ_[u]) if (layer_[s] == j + 1) a.push_back(pos_[s]);
            for (int s : succ_[v]) if (layer_[s] == j + 1) b.push_back(pos_[s]);
            count += pairsBelow(a, b);
        }
        return count;
    }

    void transpose() {
        for (int pass = 0; pass < 3; ++pass) {
            bool kept = false;
            for (int j = 0; j < int(layers_.size()); ++j) {
                std::vector<int>& layer = layers_[j];
                for (int k = 0; k + 1 < int(layer.size()); ++k) {
                    const long long before = crossingsAt(j, layer[k], layer[k + 1]);
                    std::swap(layer[k], layer[k + 1]);
                    if (crossingsAt(j, layer[k], layer[k + 1]) < before) {
                        kept = true;
                        pos_[layer[k]] = k;
                        pos_[layer[k + 1]] = k + 1;
                    } else {
                        std::swap(layer[k], layer[k + 1]);
                    }
                }
            }
            if (!kept) break;
        }
    }

    void reduceCrossings() {
        long long best = countCrossings();
        std::vector<std::vector<int>> bestOrder = layers_;
        const int last = int(layers_.size()) - 1;
        for (int it = 0; it < o_.iterations; ++it) {
            for (int j = 1; j <= last; ++j) reorder(j, j - 1, false, true);
            for (int j = 1; j <= last; ++j) reorder(j, j - 1, true, true);
            for (int j = last - 1; j >= 0; --j) reorder(j, j + 1, true, false);
            for (int j = last - 1; j >= 0; --j) reorder(j, j + 1, false, false);
            transpose();
            const long long now = countCrossings();
            if (now < best) {
                best = now;
                bestOrder = layers_;
            }
        }
        layers_ = std::move(bestOrder);
        for (int j = 0; j <= last; ++j) placeLayer(j);
    }

    const LayeredLayoutOptions& o_;
    QHash<QString, int> index_;
    QStringList ids_;
    int real_ = 0;
    std::vector<double> width_, height_;
    std::vector<std::vector<int>> succ_, pred_;
    std::vector<int> layer_;
    std::map<std::pair<int, int>, std::vector<int>> chains_;
    std::vector<std::vector<int>> layers_;
    std::vector<int> pos_;
    long long initialCrossings_ = 0;
    long long finalCrossings_ = 0;
};

}  // namespace tessik::detail_layered_engine

LayoutResult LayeredLayoutEngine::compute(const LayoutInput& raw) const {
    if (raw.nodes.isEmpty()) return LayoutResult();
    const LayoutInput input = boundedLayoutInput(raw);
    return tessik::detail_layered_engine::Layering(input, options_).result(input);
}

LayeredLayoutEngine::CrossingCounts LayeredLayoutEngine::crossings(const LayoutInput& raw) const {
    if (raw.nodes.isEmpty()) return {};
    const tessik::detail_layered_engine::Layering l(boundedLayoutInput(raw), options_);
    return {l.initialCrossings(), l.finalCrossings()};
}
