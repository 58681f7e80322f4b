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

namespace tessik::fuzz_deck_spec {

// The input's bytes, read again as the editor's table and reorder steps.
void editTablesAndOrder(DeckSpec deck, const uint8_t* data, size_t size) {
    QStringList ids;
    for (const DeckSlide& s : deck.slides) ids << s.id;
    for (size_t i = 0; i + 2 < size && i < 96; i += 3) {
        const int op = data[i] % 7;
        const int a = static_cast<int>(data[i + 1]) - 8;
        const int b = static_cast<int>(data[i + 2]) - 8;
        if (op == 6) {
            const int count = static_cast<int>(deck.slides.size());
            const int at = reorderDeckSlides(deck.slides, a, b);
            if (deck.slides.size() != count) std::abort();
            if ((a < 0 || a >= count) ? at != a : (at < 0 || at >= count)) std::abort();
            continue;
        }
        for (DeckSlide& s : deck.slides) {
            if (!s.table || !s.table->is_object() || !s.table->contains("rows")) s.table = newDeckTable();
            Json& rows = (*s.table)["rows"];
            const std::size_t rowCount = rows.is_array() ? rows.size() : 0;
            const int columns = deckTableColumnCount(rows);
            switch (op) {
            case 0: addDeckTableRow(rows); break;
            case 1: addDeckTableColumn(rows); break;
            case 2: removeDeckTableRow(rows, a); break;
            case 3: removeDeckTableColumn(rows, a); break;
            case 4: setDeckTableCell(rows, a, b & 15, QStringLiteral("x")); break;
            default: rows = newDeckTable()["rows"]; break;
            }
            // Nothing takes the last row or the last column away.
            if (rows.is_array() && rowCount >= 1 && rows.empty()) std::abort();
            if (op != 2 && columns >= 1 && deckTableColumnCount(rows) < 1) std::abort();
        }
    }
    // Reordering only moves slides.
    QStringList after;
    for (const DeckSlide& s : deck.slides) after << s.id;
    ids.sort();
    after.sort();
    if (ids != after) std::abort();
    const Json written = deck.toJson();
    if (DeckSpec::fromJson(written).toJson() != written) std::abort();
}

}  // namespace tessik::fuzz_deck_spec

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
        tessik::fuzz_deck_spec::editTablesAndOrder(DeckSpec::fromJson(written), data, size);
    });
    return 0;
}
