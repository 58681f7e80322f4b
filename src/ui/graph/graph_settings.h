#pragma once
// How the note graph draws itself. The page holds one of these while it is
// open; every opening starts from the defaults and nothing is stored.
#include <QtCore/QString>

enum class LabelMode { none, important, all };
enum class NodeColorMode { uniform, byTag, byDegree, byAge };
enum class GraphEdgeStyle { followShape, straight, curved };
enum class GraphNodeShape { dot, pill };
enum class GraphViewMode { global, local };
enum class GraphType { notes, tags };

struct GraphDisplaySettings {
    LabelMode labelMode = LabelMode::important;
    // A node with at least this many links carries a label in `important`.
    int hubThreshold = 3;
    NodeColorMode colorMode = NodeColorMode::uniform;
    GraphNodeShape nodeShape = GraphNodeShape::dot;
    GraphEdgeStyle edgeStyle = GraphEdgeStyle::followShape;
    bool edgeBundling = false;

    // Applies a value the settings rows report ("label_all", "edge_bundling",
    // ...); false for a value it does not know, which changes nothing.
    bool apply(const QString& value);

    // The value of the current choice of each row, as the rows report them.
    QString labelValue() const;
    QString thresholdValue() const;
    QString colorValue() const;
    QString shapeValue() const;
    QString edgeValue() const;

    bool operator==(const GraphDisplaySettings&) const = default;
};
