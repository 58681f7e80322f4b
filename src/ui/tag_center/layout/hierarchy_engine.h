#pragma once
// The tag map's layered drawing: parents above children, one layer per
// generation (the longest path from a root), long edges carried through
// small dummy nodes, crossings reduced by barycentre sweeps, and layers wider
// than the window broken into rows. Keeps nothing between calls.
#include "core/layout/layout_types.h"

struct HierarchyEngineOptions {
    double nodeSpacing = 36;
    double layerSpacing = 120;
    double subRowSpacing = 56;
    int crossingSweeps = 16;
    double marginX = 60;
    double marginY = 40;
    double maxRowWidth = 1020;
};

class HierarchyEngine final : public LayoutEngine {
public:
    static constexpr double kDummySize = 8;

    explicit HierarchyEngine(HierarchyEngineOptions options = {}) : options_(options) {}
    const HierarchyEngineOptions& options() const { return options_; }

    // Unlike the board layouts, a routed edge's points include both ends: the
    // bottom centre of the parent, the dummies' centres, the top centre of
    // the child, which is what the tag map strokes.
    LayoutResult compute(const LayoutInput& input) const override;

    // The layer of every input node (longest path from a root), for tests and
    // the statistics; cycles fall back as compute does.
    QHash<QString, int> layersOf(const LayoutInput& input) const;
    // The order of every layer after crossing reduction, dummies included
    // (ids "__dummy_N").
    QList<QStringList> orderedLayersOf(const LayoutInput& input) const;

private:
    HierarchyEngineOptions options_;
};
