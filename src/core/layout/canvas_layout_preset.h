#pragma once
// The five named layouts a whiteboard offers beside automatic detection:
// each a layout key for the board's auto layout and the edge style that
// becomes the board's default.
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

struct CanvasLayoutPreset {
    QString id;
    // Read in the interface language each time.
    std::function<QString()> label;
    std::function<QString()> description;
    // A Material Design icon name.
    QString icon;
    // "radial", "tree-lr", "tree-tb", "layered" or "force".
    QString layout;
    QString edgeStyle;
};

// In menu order: mind map, logic tree, org chart, flowchart, network.
QList<CanvasLayoutPreset> kCanvasLayoutPresets();
std::optional<CanvasLayoutPreset> canvasLayoutPresetById(const QString& id);
