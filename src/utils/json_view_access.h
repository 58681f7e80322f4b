#pragma once
// The parser's element behind a JsonView, for code built with simdjson that
// looks at many values of a document: each look is then a few inline
// instructions instead of a call.
#include "utils/json_view.h"

#include <simdjson.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

struct JsonViewAccess {
    static const simdjson::dom::element& element(const JsonView& view) {
        return *std::launder(reinterpret_cast<const simdjson::dom::element*>(view.element_));
    }
    // Where an element is: its document and its word on the document's
    // tape, for code that reads the tape itself. An element is exactly
    // that pair (the parser's tape_ref) in this version of the parser.
    struct Place {
        const simdjson::dom::document* doc;
        std::size_t index;
    };
    static Place placeOf(const simdjson::dom::element& element) {
        static_assert(simdjson::SIMDJSON_VERSION_MAJOR == 3 && sizeof(simdjson::dom::element) == sizeof(Place) &&
                      std::is_trivially_copyable_v<simdjson::dom::element>);
        Place place;
        std::memcpy(&place, &element, sizeof place);
        return place;
    }
    static simdjson::dom::element elementAt(Place place) {
        simdjson::dom::element element;
        std::memcpy(static_cast<void*>(&element), &place, sizeof place);
        return element;
    }
    static JsonView viewOf(const simdjson::dom::element& element) {
        JsonView view;
        new (view.element_) simdjson::dom::element(element);
        return view;
    }
};
