#pragma once
// Turns a hand-drawn stroke into a clean line, rectangle, triangle, regular
// polygon, circle or ellipse; null keeps the stroke as drawn.
#include "models/ink/ink_stroke.h"

#include <optional>

class InkShapeRecognizer {
public:
    InkShapeRecognizer() = delete;
    // The same stroke with new points (x and y only), or none.
    static std::optional<InkStroke> recognize(const InkStroke& stroke);
};
