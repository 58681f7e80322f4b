#include "core/ink/ink_canvas_size_preset.h"

bool InkCanvasSizePreset::isPaper() const {
    return key == u"a4" || key == u"letter" || key == u"legal" || key == u"a5";
}

const QList<InkCanvasSizePreset>& InkCanvasSizePreset::paperPresets() {
    static const QList<InkCanvasSizePreset> presets = {{QStringLiteral("a4"), 1240, 1754},
                                                       {QStringLiteral("letter"), 1275, 1650},
                                                       {QStringLiteral("legal"), 1275, 2100},
                                                       {QStringLiteral("a5"), 874, 1240}};
    return presets;
}

const QList<InkCanvasSizePreset>& InkCanvasSizePreset::devicePresets() {
    static const QList<InkCanvasSizePreset> presets = {{QStringLiteral("ipad_mini"), 744, 1053},
                                                       {QStringLiteral("ipad"), 820, 1100},
                                                       {QStringLiteral("ipad_pro"), 1024, 1286},
                                                       {QStringLiteral("phone"), 414, 816}};
    return presets;
}

const QList<InkCanvasSizePreset>& InkCanvasSizePreset::drawingPresets() {
    static const QList<InkCanvasSizePreset> presets = {{QStringLiteral("square"), 2048, 2048},
                                                       {QStringLiteral("wide"), 3200, 1800},
                                                       {QStringLiteral("tall"), 1800, 3200},
                                                       {QStringLiteral("sketchpad"), 2000, 1500}};
    return presets;
}

std::optional<InkCanvasSizePreset> findMatchingPreset(double width, double height) {
    for (const QList<InkCanvasSizePreset>* group : {&InkCanvasSizePreset::paperPresets(),
                                                    &InkCanvasSizePreset::devicePresets(),
                                                    &InkCanvasSizePreset::drawingPresets()}) {
        for (const InkCanvasSizePreset& p : *group) {
            if ((p.width == width && p.height == height) || (p.width == height && p.height == width)) return p;
        }
    }
    return std::nullopt;
}
