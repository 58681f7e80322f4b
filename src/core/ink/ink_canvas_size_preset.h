#pragma once
// The fixed sizes an ink canvas can take, in drawing units, and the lookup
// that recognises a drawing's size as one of them (either way round).
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

struct InkCanvasSizePreset {
    QString key;
    double width = 0;
    double height = 0;

    bool isPaper() const;

    // In the order they are searched.
    static const QList<InkCanvasSizePreset>& paperPresets();
    static const QList<InkCanvasSizePreset>& devicePresets();
    static const QList<InkCanvasSizePreset>& drawingPresets();

    bool operator==(const InkCanvasSizePreset&) const = default;
};

// The first preset of the paper, device and drawing groups whose size equals
// (width, height) exactly, or turned to landscape, (height, width).
std::optional<InkCanvasSizePreset> findMatchingPreset(double width, double height);
