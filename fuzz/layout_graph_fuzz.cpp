// Any graph, as a model's answer or an outside client may send it: repeated
// ids, self-loops, edges to nothing, sizes huge, negative or not numbers at
// all. Every engine the factory builds, a few ticks of the simulation, the
// edge router over the result and the bundling of its edges must end, and
// every position they give must be finite.
#include "core/layout/edge_bundling.h"
#include "core/layout/force_simulation.h"
#include "core/layout/layout_factory.h"
#include "widgets/canvas/edge_router.h"

#include "fuzz_input.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace tessik::fuzz_layout_graph {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Mostly ordinary sizes, sometimes the extremes an answer can carry.
    double extent() {
        const uint8_t kind = byte();
        switch (kind % 8) {
            case 0: return -double(byte()) * 10;
            case 1: return std::numeric_limits<double>::quiet_NaN();
            case 2: return std::numeric_limits<double>::infinity();
            case 3: return 1e300;
            case 4: return 0;
            default: return double(byte()) * 4 + byte() / 16.0;
        }
    }
    double coordinate() {
        const uint8_t kind = byte();
        if (kind % 5 == 0) return kind % 2 ? 1e308 : -std::numeric_limits<double>::infinity();
        return (double(byte()) - 128) * 25;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }
bool finite(const QRectF& r) { return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) && std::isfinite(r.bottom()); }

void checkFinite(const LayoutResult& r) {
    for (const QPointF& p : r.positions) {
        if (!finite(p)) std::abort();
    }
    for (const LayoutRoutedEdge& e : r.edges) {
        for (const QPointF& p : e.points) {
            if (!finite(p)) std::abort();
        }
    }
    if (!finite(r.bounds)) std::abort();
}

}  // namespace tessik::fuzz_layout_graph

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace f = tessik::fuzz_layout_graph;
    f::Reader in(data, size);
    LayoutInput input;
    const int nodes = in.byte() % 80;
    // Few distinct ids, so that ids repeat.
    const int alphabet = 1 + in.byte() % 96;
    for (int i = 0; i < nodes; ++i) {
        LayoutNode n;
        n.id = QString::number(in.byte() % alphabet);
        n.width = in.extent();
        n.height = in.extent();
        const uint8_t flags = in.byte();
        n.pinned = flags & 1;
        if (flags & 2) n.pinnedPosition = QPointF(in.coordinate(), in.coordinate());
        if (flags & 4) n.group = QString::number(flags >> 4);
        input.nodes << n;
    }
    const int edges = in.byte() % 160;
    for (int i = 0; i < edges; ++i) {
        // Ids past the alphabet name no node.
        input.edges << LayoutRawEdge{QString::number(in.byte() % (alphabet + 4)), QString::number(in.byte() % (alphabet + 4)),
                                     EdgeKind(in.byte() % 3)};
    }
    std::optional<LayoutResult> seeds;
    if (in.byte() & 1) {
        seeds.emplace();
        for (const LayoutNode& n : input.nodes) {
            if (in.byte() & 1) seeds->positions.insert(n.id, QPointF(in.coordinate(), in.coordinate()));
        }
    }

    LayoutResult force;
    for (LayoutAlgorithm a : {LayoutAlgorithm::auto_, LayoutAlgorithm::tree, LayoutAlgorithm::treeHorizontal, LayoutAlgorithm::layered,
                              LayoutAlgorithm::forceDirected, LayoutAlgorithm::radial}) {
        const LayoutEngineResolution r = LayoutFactory::resolve(a, input, seeds);
        if (!r.engine || r.algorithm == LayoutAlgorithm::auto_) std::abort();
        const LayoutResult result = r.engine->compute(input);
        f::checkFinite(result);
        if (a == LayoutAlgorithm::forceDirected) force = result;
    }

    ForceSimulation sim(input, in.byte() & 1, seeds);
    for (int t = 0; t < 20; ++t) sim.tick();
    sim.startDrag(input.nodes.isEmpty() ? QStringLiteral("x") : input.nodes.first().id);
    sim.updateDrag(QStringLiteral("0"), QPointF(in.coordinate(), in.coordinate()));
    sim.endDrag();
    sim.tick();
    f::checkFinite(sim.currentResult());

    // The router between the first two placed nodes, around all the others.
    QList<QRectF> rects;
    QList<QPointF> centres;
    for (const LayoutNode& n : input.nodes) {
        const auto p = force.positions.constFind(n.id);
        if (p == force.positions.constEnd()) continue;
        rects << nodeRectAt(*p, boundedLayoutExtent(n.width), boundedLayoutExtent(n.height));
        centres << *p;
    }
    if (rects.size() >= 2) {
        EdgeRouterOptions options;
        options.maxCells = 2 + in.byte() % 300;
        options.minCellSize = in.byte() % 2 ? 16 : in.extent();
        options.margin = in.byte() % 40;
        options.bendPenalty = in.byte() % 10;
        for (const QPointF& p : EdgeRouter(options).route(centres[1], rects, rects[0], centres[0], rects[1])) {
            if (!f::finite(p)) std::abort();
        }
    }
    QList<BundledEdgeInput> bundle;
    for (const LayoutRoutedEdge& e : force.edges) bundle << BundledEdgeInput{e.from + QStringLiteral("->") + e.to, force.positions.value(e.from), force.positions.value(e.to)};
    for (const auto& [id, points] : bundleEdges(bundle)) {
        for (const QPointF& p : points) {
            if (!f::finite(p)) std::abort();
        }
    }
    return 0;
}
