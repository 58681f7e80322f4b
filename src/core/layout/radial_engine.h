#pragma once
// A mind-map drawing: one centre node at the origin, its neighbours on a
// ring around it, every further node fanned out around its parent away from
// the centre, each subtree given an angle in proportion to its size. The
// drawing treats the graph as undirected; edges come out unrouted.
#include "core/layout/layout_types.h"

class RadialLayoutEngine : public LayoutEngine {
public:
    explicit RadialLayoutEngine(RadialLayoutOptions options = {}) : options_(options) {}
    LayoutResult compute(const LayoutInput& input) const override;

private:
    RadialLayoutOptions options_;
};
