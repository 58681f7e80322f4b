// A drawing as it reaches the app: the ink entity blob from a note
// attachment, a synced vault or the native pencil surface, read whole and
// strokes only, and an ink canvas block's settings from the block's JSON.
// A blob that reads re-encodes to bytes that read back to the same bytes
// (one pass may clamp a foreign text style, quiet a NaN or widen a malformed
// name to U+FFFD); the settings reader never fails.
#include "models/ink/ink_canvas_attrs.h"
#include "models/ink/ink_entity_codec.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const QByteArray bytes = bytesOf(data, size);

    std::optional<InkEntityList> entities;
    refusalsAllowed([&] { entities = decodeEntityBlob(bytes); });
    std::optional<QList<InkStroke>> strokes;
    refusalsAllowed([&] { strokes = decodeStrokeBlob(bytes); });
    // The strokes-only read accepts exactly what the whole read accepts.
    if (entities.has_value() != strokes.has_value()) std::abort();
    if (entities) {
        qsizetype strokeCount = 0;
        for (const InkEntityPtr& e : *entities) strokeCount += e->kind() == InkEntityKind::stroke ? 1 : 0;
        if (strokeCount != strokes->size()) std::abort();
        std::optional<QByteArray> once;
        refusalsAllowed([&] { once = encodeEntityBlob(*entities); });
        if (once) {
            // What the encoder wrote must read; a refusal here is a finding.
            try {
                if (encodeEntityBlob(decodeEntityBlob(*once)) != *once) std::abort();
            } catch (...) {
                std::abort();
            }
        }
    }

    const std::optional<Json> parsed = json::parse(bytes);
    if (!parsed) return 0;
    try {
        const InkCanvasAttrs attrs = InkCanvasAttrs::fromJson(*parsed);
        const Json written = attrs.toJson();
        if (InkCanvasAttrs::fromJson(written).toJson() != written) std::abort();
    } catch (...) {
        std::abort();
    }
    return 0;
}
