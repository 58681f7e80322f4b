#pragma once
// The parser's element behind a JsonView, for code built with simdjson that
// looks at many values of a document: each look is then a few inline
// instructions instead of a call.
#include "utils/json_view.h"

#include <simdjson.h>

#include <new>

struct JsonViewAccess {
    static const simdjson::dom::element& element(const JsonView& view) {
        return *std::launder(reinterpret_cast<const simdjson::dom::element*>(view.element_));
    }
    static JsonView viewOf(const simdjson::dom::element& element) {
        JsonView view;
        new (view.element_) simdjson::dom::element(element);
        return view;
    }
};
