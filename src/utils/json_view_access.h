#pragma once
// The parser's element behind a JsonView, for code built with simdjson that
// looks at many values of a document: each look is then a few inline
// instructions instead of a call.
#include "utils/json_view.h"

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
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

// Steps on the parser's tape, for code that reads it in place: a word for
// each value (its type in the top byte), a second word for a number, and a
// container's first word the place just past its end.
struct JsonTape {
    using Word = std::uint64_t;
    static constexpr Word kPayload = (Word(1) << 56) - 1;

    static char type(Word w) { return static_cast<char>(w >> 56); }
    static std::size_t afterScalar(std::size_t i, char type) {
        return i + (type == 'l' || type == 'u' || type == 'd' ? 2 : 1);
    }
    // The place just past the value at `i`.
    static std::size_t after(const Word* tape, std::size_t i) {
        const char t = type(tape[i]);
        return t == '{' || t == '[' ? std::size_t(std::uint32_t(tape[i])) : afterScalar(i, t);
    }
    // The closing word of the container at `i`.
    static std::size_t endOf(const Word* tape, std::size_t i) { return std::size_t(std::uint32_t(tape[i])) - 1; }
    // A container's count as its first word holds it (it stops at 0xFFFFFF).
    static std::size_t count(Word open) { return std::size_t((open >> 32) & 0xFFFFFF); }
    // The string at `i`: its size, its bytes and a closing zero in the string buffer.
    static std::string_view text(const Word* tape, const std::uint8_t* strings, std::size_t i) {
        const std::uint8_t* at = strings + (tape[i] & kPayload);
        std::uint32_t size = 0;
        std::memcpy(&size, at, sizeof size);
        return {reinterpret_cast<const char*>(at + sizeof size), size};
    }

    // A small object's keys are told apart by a filter of one word: each
    // key marks a bit picked by its size and first four bytes, and only a
    // key whose bit is set already is compared with the keys before it.
    // Keeping every key and comparing each with those before it cost a third
    // more. Larger objects hash their keys (ownKeysOnce).
    static constexpr std::size_t kFilteredKeysUpTo = 16;
    // The bit of the key at `i`. The size and the first four bytes are one
    // read (the buffer has room past its last string): of a shorter key, its
    // closing zero and what follows are masked off.
    static std::uint64_t keyBit(const Word* tape, const std::uint8_t* strings, std::size_t i) {
        const std::uint8_t* key = strings + (tape[i] & kPayload);
        std::uint64_t head = 0;
        std::memcpy(&head, key, sizeof head);
        const std::uint32_t size = std::uint32_t(head);
        if (size < 4) head &= (std::uint64_t(1) << (32 + 8 * size)) - 1;
        return bitOfHead(head);
    }
    // The bit keyBit gives a key of these bytes, for names known when compiled.
    static constexpr std::uint64_t keyBitOf(std::string_view name) {
        std::uint64_t head = std::uint32_t(name.size());
        for (std::size_t j = 0; j < name.size() && j < 4; ++j) {
            head |= std::uint64_t(static_cast<unsigned char>(name[j])) << (32 + 8 * j);
        }
        return bitOfHead(head);
    }
    static constexpr std::uint64_t bitOfHead(std::uint64_t head) {
        return std::uint64_t(1) << ((head * 0x9E3779B97F4A7C15ull) >> 58);
    }
    // Whether the key at `i` of the object at `at` is one of the keys before
    // it. Out of line: the filter sends only a few keys here.
    static bool repeatsEarlierKey(const Word* tape, const std::uint8_t* strings, std::size_t at, std::size_t i);
    // Whether no key of the object at `at` is there twice; its values are
    // not looked into.
    static bool ownKeysOnce(const Word* tape, const std::uint8_t* strings, std::size_t at);
};
