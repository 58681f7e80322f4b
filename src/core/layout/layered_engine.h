#pragma once
// Directed graphs (flowcharts, dependencies) in horizontal layers from top
// to bottom, every kept edge pointing down: back edges found by the
// Eades–Lin–Smyth heuristic are dropped, layers come from the longest path,
// long edges run through dummy nodes whose places become the edge's bend
// points, crossings are reduced by barycentre and median sweeps with
// transposition, and each layer is packed from the left.
#include "core/layout/layout_types.h"

class LayeredLayoutEngine : public LayoutEngine {
public:
    explicit LayeredLayoutEngine(LayeredLayoutOptions options = {}) : options_(options) {}
    LayoutResult compute(const LayoutInput& input) const override;
    const LayeredLayoutOptions& options() const { return options_; }

    // The crossings between adjacent layers of the order `compute` starts
    // from and of the one it returns (the best it found), for tests.
    struct CrossingCounts {
        long long initial = 0;
        long long final = 0;
    };
    CrossingCounts crossings(const LayoutInput& input) const;

private:
    LayeredLayoutOptions options_;
};
