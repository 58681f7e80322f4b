#pragma once
// A tidy tree drawing of the input's first-parent forest: parents centred
// over their children, siblings packed as their sizes allow, subtrees never
// overlapping, levels aligned across each tree; one pass moves siblings
// towards the nodes their cross-links reach. Trees stand side by side, in
// root order. Edges come out unrouted.
#include "core/layout/layout_types.h"

class TreeLayoutEngine : public LayoutEngine {
public:
    explicit TreeLayoutEngine(TreeLayoutOptions options = {}) : options_(options) {}
    LayoutResult compute(const LayoutInput& input) const override;
    const TreeLayoutOptions& options() const { return options_; }

private:
    LayoutResult computeVertical(const LayoutInput& input) const;
    LayoutResult computeHorizontal(const LayoutInput& input) const;

    TreeLayoutOptions options_;
};
