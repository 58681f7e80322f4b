// A whiteboard as it reaches the app: the stored board read strictly (the
// indexes, the Agent API) and leniently (the board's own opening), and a
// JSON Canvas file of another tool imported. The lenient read never fails,
// and what each reader's writer writes reads back to the same JSON.
#include "models/canvas/canvas_data.h"
#include "models/canvas/json_canvas_adapter.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    const std::optional<Json> parsed = json::parse(bytesOf(data, size));
    if (!parsed) return 0;
    const Json& input = *parsed;

    std::optional<CanvasData> strict;
    refusalsAllowed([&] {
        strict = CanvasData::fromJson(input);
        const Json written = strict->toJson();
        if (CanvasData::fromJson(written).toJson() != written) std::abort();
    });

    CanvasData::LenientRead lenient;
    try {
        lenient = CanvasData::readLeniently(input);
    } catch (...) {
        std::abort();
    }
    const Json kept = lenient.data.toJson();
    refusalsAllowed([&] {
        if (CanvasData::fromJson(kept).toJson() != kept) std::abort();
    });
    // Where the strict read succeeds, the lenient one reads the same and
    // drops at most the decorations that both leave out.
    if (strict) {
        if (!(lenient.data == *strict)) std::abort();
        for (const CanvasDropped& d : lenient.dropped) {
            if (d.kind != CanvasDropped::Kind::decoration) std::abort();
        }
    } else if (lenient.dropped.isEmpty()) {
        std::abort();
    }

    refusalsAllowed([&] {
        const Json file = JsonCanvasAdapter::toJsonCanvas(JsonCanvasAdapter::fromJsonCanvas(input, 1));
        if (JsonCanvasAdapter::toJsonCanvas(JsonCanvasAdapter::fromJsonCanvas(file, 1)) != file) std::abort();
    });
    return 0;
}
