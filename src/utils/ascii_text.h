#pragma once
// Bytes that are all ASCII read the same in UTF-8, Latin-1 and every locale's
// encoding, so they widen straight into a QString of their size
// (QString::fromLatin1), without a decoder's room for the longest result.
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline bool isAsciiText(const char* p, std::size_t n) {
    const auto* in = reinterpret_cast<const unsigned char*>(p);
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)))) return false;
    }
#endif
    for (; i < n; ++i) {
        if (in[i] & 0x80) return false;
    }
    return true;
}
