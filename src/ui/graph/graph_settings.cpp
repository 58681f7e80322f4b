#include "ui/graph/graph_settings.h"

bool GraphDisplaySettings::apply(const QString& value) {
    if (value == QLatin1String("label_none")) labelMode = LabelMode::none;
    else if (value == QLatin1String("label_important")) labelMode = LabelMode::important;
    else if (value == QLatin1String("label_all")) labelMode = LabelMode::all;
    else if (value == QLatin1String("threshold_1")) hubThreshold = 1;
    else if (value == QLatin1String("threshold_3")) hubThreshold = 3;
    else if (value == QLatin1String("threshold_5")) hubThreshold = 5;
    else if (value == QLatin1String("color_uniform")) colorMode = NodeColorMode::uniform;
    else if (value == QLatin1String("color_by_tag")) colorMode = NodeColorMode::byTag;
    else if (value == QLatin1String("color_by_degree")) colorMode = NodeColorMode::byDegree;
    else if (value == QLatin1String("color_by_age")) colorMode = NodeColorMode::byAge;
    else if (value == QLatin1String("shape_dot")) nodeShape = GraphNodeShape::dot;
    else if (value == QLatin1String("shape_pill")) nodeShape = GraphNodeShape::pill;
    else if (value == QLatin1String("edge_follow")) edgeStyle = GraphEdgeStyle::followShape;
    else if (value == QLatin1String("edge_straight")) edgeStyle = GraphEdgeStyle::straight;
    else if (value == QLatin1String("edge_curved")) edgeStyle = GraphEdgeStyle::curved;
    // The switch's own new value is never read: the row only inverts.
    else if (value == QLatin1String("edge_bundling")) edgeBundling = !edgeBundling;
    else return false;
    return true;
}

QString GraphDisplaySettings::labelValue() const {
    switch (labelMode) {
    case LabelMode::none: return QStringLiteral("label_none");
    case LabelMode::important: return QStringLiteral("label_important");
    case LabelMode::all: return QStringLiteral("label_all");
    }
    return {};
}

QString GraphDisplaySettings::thresholdValue() const { return QStringLiteral("threshold_%1").arg(hubThreshold); }

QString GraphDisplaySettings::colorValue() const {
    switch (colorMode) {
    case NodeColorMode::uniform: return QStringLiteral("color_uniform");
    case NodeColorMode::byTag: return QStringLiteral("color_by_tag");
    case NodeColorMode::byDegree: return QStringLiteral("color_by_degree");
    case NodeColorMode::byAge: return QStringLiteral("color_by_age");
    }
    return {};
}

QString GraphDisplaySettings::shapeValue() const {
    return nodeShape == GraphNodeShape::pill ? QStringLiteral("shape_pill") : QStringLiteral("shape_dot");
}

QString GraphDisplaySettings::edgeValue() const {
    switch (edgeStyle) {
    case GraphEdgeStyle::followShape: return QStringLiteral("edge_follow");
    case GraphEdgeStyle::straight: return QStringLiteral("edge_straight");
    case GraphEdgeStyle::curved: return QStringLiteral("edge_curved");
    }
    return {};
}
