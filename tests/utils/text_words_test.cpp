#include "utils/text_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Texts of every size up to past three steps of sixteen bytes: equal ones
// are the same, and a text with any one byte changed, or one byte shorter,
// is not, wherever that byte is (the last step overlaps the one before).
TEST(TextWords, SameTextTellsEveryPlaceOfEverySize) {
    for (std::size_t n = 0; n <= 50; ++n) {
        std::string a;
        for (std::size_t i = 0; i < n; ++i) a += char('a' + i % 26);
        // Copies in buffers of their own, so that equal views do not share memory.
        const std::string b = a;
        EXPECT_TRUE(sameText(a, b)) << n;
        for (std::size_t at = 0; at < n; ++at) {
            std::string c = a;
            c[at] = char(c[at] ^ 0x80);
            EXPECT_FALSE(sameText(a, c)) << n << " at " << at;
            EXPECT_FALSE(sameText(c, a)) << n << " at " << at;
        }
        if (n > 0) {
            EXPECT_FALSE(sameText(std::string_view(a), std::string_view(b).substr(0, n - 1))) << n;
        }
    }
    // Bytes past a view's end are not looked at.
    for (std::size_t n : {3u, 7u, 15u, 33u}) {
        const std::string x = std::string(n, 'q') + "YYYYYYYYYYYYYYYY";
        const std::string y = std::string(n, 'q') + "ZZZZZZZZZZZZZZZZ";
        EXPECT_TRUE(sameText(std::string_view(x).substr(0, n), std::string_view(y).substr(0, n))) << n;
    }
}

}  // namespace
