// A deck as a language model or an Agent API client writes it: the model's
// references mapped back, the deck normalised and cleaned, read as a deck and
// checked against the deck rules, as the deck generator does with an answer.
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/ai/slides/deck_references.h"
#include "models/slides/deck_spec.h"
#include "models/slides/deck_spec_validator.h"
#include "utils/json.h"

#include "fuzz_input.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessik::fuzz;
    std::optional<Json> parsed = json::parse(bytesOf(data, size));
    if (!parsed || !parsed->is_object()) return 0;
    Json deck = *parsed;
    const QList<DeckSourceImage> images{{"img_0", "A — B", "note-a", "a.png"}, {"img_1", "", "note-b", "b.jpg"}};
    deck_refs::resolveSlideProvenance(deck, {"note-a", "note-b"});
    deck_refs::resolveMediaRefs(deck, *parsed, images);
    deck_refs::postProcessDeckJson(deck);
    refusalsAllowed([&] {
        sanitizeInjectedDeckInPlace(deck);
        const DeckSpec parsed = DeckSpec::fromJson(deck);
        for (const DeckValidationError& e : DeckSpecValidator::validate(parsed).errors) {
            // Post-processing leaves no unsafe media name and at most five bullets.
            if (e.path.endsWith(QLatin1String(".media.resource_id")) || e.path.endsWith(QLatin1String("].bullets"))) std::abort();
        }
        // What the model's reader writes, it reads back the same.
        const Json written = parsed.toJson();
        if (DeckSpec::fromJson(written).toJson() != written) std::abort();
    });
    return 0;
}
