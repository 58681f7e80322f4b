// A journey's screenshots are held packed until it fails; unpacked they must
// be the very pixels taken, whatever mix of runs and stretches they hold.
#include "journeys/journey.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace journeys::held_shots_test {

using detail_journey::packPixels;
using detail_journey::unpackPixels;

std::vector<quint32> unpacked(const QByteArray& packed, qsizetype n) {
    const std::optional<QByteArray> bytes = unpackPixels(packed, n);
    if (!bytes) return {};
    std::vector<quint32> out(static_cast<size_t>(n));
    std::memcpy(out.data(), bytes->constData(), size_t(bytes->size()));
    return out;
}

TEST(HeldShots, PixelsComeBackAsTaken) {
    std::mt19937 random(7);
    std::vector<quint32> noise(300);
    for (quint32& p : noise) p = random();
    const struct {
        const char* name;
        std::vector<quint32> pixels;
    } cases[] = {
        {"one pixel", {5}},
        {"one colour", std::vector<quint32>(4000, 0xffeeddcc)},
        {"pairs are no runs", {1, 1, 2, 2, 3, 3, 1}},
        {"a run of three at the end", {9, 8, 7, 7, 7}},
        {"a stretch at the end", {7, 7, 7, 7, 1, 2}},
        {"noise", noise},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype n = qsizetype(c.pixels.size());
        EXPECT_EQ(unpacked(packPixels(c.pixels.data(), n), n), c.pixels);
    }
    // A screen-like mix: flat ground, text-like stretches, short runs.
    std::vector<quint32> screen;
    for (int row = 0; row < 200; ++row) {
        screen.insert(screen.end(), 50 + row % 7, 0xff202020);
        for (int k = 0; k < 40; ++k) screen.push_back(k % 3 == 0 ? 0xffffffff : quint32(random()));
        screen.insert(screen.end(), 2 + row % 3, 0xff000000 | quint32(row));
    }
    const QByteArray packed = packPixels(screen.data(), qsizetype(screen.size()));
    EXPECT_LT(packed.size(), qsizetype(screen.size() * sizeof(quint32)));
    EXPECT_EQ(unpacked(packed, qsizetype(screen.size())), screen);
}

TEST(HeldShots, PackedBytesThatDoNotMakeTheScreenGiveNothing) {
    const std::vector<quint32> pixels{1, 2, 3, 3, 3, 3, 4};
    const QByteArray packed = packPixels(pixels.data(), 7);
    EXPECT_TRUE(unpackPixels(packed, 7));
    EXPECT_FALSE(unpackPixels(packed, 6)) << "more pixels than the screen holds";
    EXPECT_FALSE(unpackPixels(packed, 8)) << "fewer pixels than the screen holds";
    EXPECT_FALSE(unpackPixels(packed.left(packed.size() - 2), 7)) << "cut short";
}

}  // namespace journeys::held_shots_test
