#include "core/ink/ink_stroke_clipboard.h"

#include "utils/instance_slot.h"

#include <optional>

namespace tessik::detail_ink_stroke_clipboard {

struct Held {
    std::optional<QList<InkStroke>> strokes;
    std::optional<InkEntityList> entities;
};

Held& held() {
    return InstanceSlot<Held>::getOr([] { return std::make_unique<Held>(); });
}

}  // namespace tessik::detail_ink_stroke_clipboard

void InkStrokeClipboard::setMixed(const QList<InkStroke>& strokes, const InkEntityList& entities) {
    auto& h = tessik::detail_ink_stroke_clipboard::held();
    // Implicitly shared copies: a later change of the caller's lists detaches
    // them and never reaches the clipboard.
    h.strokes = strokes.isEmpty() ? std::nullopt : std::optional(strokes);
    h.entities = entities.isEmpty() ? std::nullopt : std::optional(entities);
}

QList<InkStroke> InkStrokeClipboard::strokes() {
    return tessik::detail_ink_stroke_clipboard::held().strokes.value_or(QList<InkStroke>());
}

InkEntityList InkStrokeClipboard::entities() {
    return tessik::detail_ink_stroke_clipboard::held().entities.value_or(InkEntityList());
}

bool InkStrokeClipboard::hasContent() {
    const auto& h = tessik::detail_ink_stroke_clipboard::held();
    return (h.strokes && !h.strokes->isEmpty()) || (h.entities && !h.entities->isEmpty());
}
