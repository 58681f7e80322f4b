#pragma once
// A drawing layer of an ink canvas block, kept in the block's settings.
#include "utils/json.h"

#include <QtCore/QString>

#include <optional>

// The blob keeps a layer id's low 16 bits, so ids handed out for new layers
// stay below this.
inline constexpr int kInkLayerIdLimit = 65536;

struct InkLayer {
    int id = 0;  // unique within the drawing; never changes
    QString name;
    bool visible = true;
    double opacity = 1.0;  // 0..1
    bool locked = false;

    struct Changes {
        std::optional<QString> name;
        std::optional<bool> visible;
        std::optional<double> opacity;
        std::optional<bool> locked;
    };
    InkLayer copyWith(const Changes& c) const;

    // Lenient: "name" defaults to "Layer <id>", "opacity" is held to 0..1.
    static InkLayer fromJson(const Json& obj);
    // "id", "name", "visible"; "opacity" only when not exactly 1, "locked"
    // only when set.
    Json toJson() const;

    bool operator==(const InkLayer&) const = default;
};

size_t qHash(const InkLayer& l, size_t seed = 0);
