#pragma once
// Short texts (names of members, values of enumerations) compared as two
// machine words instead of byte by byte.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// a == b for texts of any size, inline: most compared here are ids of 36
// bytes (a block's key and its "id"), where a call of memcmp for each cost
// more than the comparison. Sixteen bytes a step, the last step ending at
// the end; words below that.
[[gnu::always_inline]] inline bool sameText(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* p = a.data();
    const char* q = b.data();
#if defined(__SSE2__)
    if (n >= 16) {
        auto same16 = [](const char* x, const char* y) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(u, v)) == 0xFFFF;
        };
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            if (!same16(p + i, q + i)) return false;
        }
        return same16(p + n - 16, q + n - 16);
    }
#endif
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (littleEndianWord(p + i, 8) != littleEndianWord(q + i, 8)) return false;
        }
        return littleEndianWord(p + n - 8, 8) == littleEndianWord(q + n - 8, 8);
    }
    if (n >= 4) return littleEndianWord(p, 4) == littleEndianWord(q, 4) && littleEndianWord(p + n - 4, 4) == littleEndianWord(q + n - 4, 4);
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] != q[i]) return false;
    }
    return true;
}
