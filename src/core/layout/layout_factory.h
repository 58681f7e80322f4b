#pragma once
// Turns a requested algorithm, `auto` included, into an engine for one
// input. Under auto: no nodes → force; a single tree → radial when it is a
// hub (one root, at most three levels below it, some level of six or more),
// else the tree engine in the direction its shape suggests; anything else
// (several roots or pieces, two parents, a cycle) → layered.
#include "core/layout/layout_types.h"
#include "core/layout/topology_detector.h"

#include <memory>
#include <optional>

struct LayoutEngineResolution {
    std::shared_ptr<const LayoutEngine> engine;
    TopologyKind topology = TopologyKind::empty;
    // Never auto.
    LayoutAlgorithm algorithm = LayoutAlgorithm::forceDirected;
};

class LayoutFactory {
public:
    // Chooses and creates the engine; the caller runs it on the same input.
    // Only the force engine reads the seeds.
    static LayoutEngineResolution resolve(LayoutAlgorithm algorithm, const LayoutInput& input,
                                          const std::optional<LayoutResult>& seedPositions = std::nullopt);

    static bool isHubShape(const LayoutInput& input);
    static TreeDirection detectTreeDirection(const LayoutInput& input);
};
