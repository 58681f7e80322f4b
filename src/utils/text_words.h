#pragma once
// Short texts (names of members, values of enumerations) compared as two
// machine words instead of byte by byte.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Two words that tell apart any two texts of one size up to 16 bytes, read
// within the text.
struct TextWords {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    bool operator==(const TextWords&) const = default;
};

inline constexpr std::size_t kWordedTextUpTo = 16;

// The `n` bytes at `p` (n is 4 or 8) as one little-endian word.
constexpr std::uint64_t littleEndianWord(const char* p, std::size_t n) {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little) {
        if (n == 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            return w;
        }
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        return w;
    }
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return w;
}

// The words of the `n` bytes at `p`: the first and last eight (or four)
// bytes, which overlap below 16; three bytes of a shorter text.
constexpr TextWords textWordsOf(const char* p, std::size_t n) {
    if (n >= 8) return {littleEndianWord(p, 8), littleEndianWord(p + n - 8, 8)};
    if (n >= 4) return {littleEndianWord(p, 4), littleEndianWord(p + n - 4, 4)};
    if (n == 0) return {};
    const auto byte = [&](std::size_t i) { return std::uint64_t(static_cast<unsigned char>(p[i])); };
    return {byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16, 0};
}

// Two texts of size `n` with their words: past 16 bytes the middle is compared too.
inline bool sameWordedText(const char* a, const TextWords& wa, const char* b, const TextWords& wb, std::size_t n) {
    return wa == wb && (n <= kWordedTextUpTo || std::memcmp(a + 8, b + 8, n - kWordedTextUpTo) == 0);
}

// A hash of a text of size `n` from its words, for small tables of such texts.
inline std::uint64_t textWordsHash(const TextWords& words, std::size_t n) {
    return (words.head ^ (std::uint64_t(n) << 56)) * 0x9E3779B97F4A7C15ull + words.tail * 0xC2B2AE3D27D4EB4Full;
}
