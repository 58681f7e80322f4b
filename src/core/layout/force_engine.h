#pragma once
// Graphs without a dominant direction (networks, loose collections). Up to
// 500 nodes a stress layout: distances follow hop counts, the start comes
// from seeds, three pivots or a circle, stress majorization refines it and
// a collision pass pushes overlapping boxes apart. Above that the force
// simulation runs to rest. Edges come out straight.
#include "core/layout/layout_types.h"

#include <optional>
#include <utility>

class ForceLayoutEngine : public LayoutEngine {
public:
    explicit ForceLayoutEngine(ForceLayoutOptions options = {}, std::optional<LayoutResult> seedPositions = std::nullopt)
        : options_(options), seedPositions_(std::move(seedPositions)) {}
    LayoutResult compute(const LayoutInput& input) const override;
    const std::optional<LayoutResult>& seedPositions() const { return seedPositions_; }

private:
    LayoutResult computeStress(const LayoutInput& input) const;
    LayoutResult computeSimulation(const LayoutInput& input) const;

    ForceLayoutOptions options_;
    std::optional<LayoutResult> seedPositions_;
};
