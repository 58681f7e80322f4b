#include "core/tags/tag_domains.h"
#include "core/tags/tag_service.h"
#include "core/tags/tag_style_presets.h"
#include "models/tag_clock.h"
#include "support/coro.h"
#include "widgets/tags/tag_chip_cache.h"

#include <gtest/gtest.h>

namespace {

constexpr qint64 kSecond = 1000;

// Tag files that exist only in memory.
TagFiles memoryFiles() {
    TagFiles f;
    f.read = [](QString) -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    f.write = [](QString, QByteArray) -> QCoro::Task<void> { co_return; };
    f.setAside = [](QString, QByteArray) {};
    f.readLegacyStyles = []() -> QCoro::Task<std::optional<QByteArray>> { co_return std::nullopt; };
    return f;
}

class ChipCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.setDomainService(&domains);
        TagServiceV2::setInstance(&store);
        runSync(store.loadWithFiles(memoryFiles()));
        TagChipCache::clear();
    }
    void TearDown() override {
        TagChipCache::clear();
        TagServiceV2::setInstance(nullptr);
    }

    tag_clock::ManualClock clock{1'000'000 * kSecond};
    TagDomainService domains;
    TagServiceV2 store;
};

}  // namespace

TEST_F(ChipCacheTest, FreshForFiveMinutesThenResolvedAgain) {
    runSync(store.setStyle("t", TagStyle::fromSemantic(SemanticColor::danger)));
    EXPECT_EQ(TagChipCache::getStyle("t").semantic, SemanticColor::danger);
    runSync(store.setStyle("t", TagStyle::fromSemantic(SemanticColor::success)));
    clock.advance(300 * kSecond);
    EXPECT_EQ(TagChipCache::getStyle("t").semantic, SemanticColor::danger) << "still fresh";
    clock.advance(1 * kSecond);
    EXPECT_EQ(TagChipCache::getStyle("t").semantic, SemanticColor::success);

    runSync(store.setStyle("t", TagStyle::fromSemantic(SemanticColor::info)));
    TagChipCache::invalidate("t");
    EXPECT_EQ(TagChipCache::getStyle("t").semantic, SemanticColor::info);
}

TEST_F(ChipCacheTest, EvictsTheOldestFifthPastFiveHundred) {
    for (int i = 0; i < 501; ++i) {
        TagChipCache::getStyle(QStringLiteral("t%1").arg(i));
        clock.advance(1);
    }
    EXPECT_EQ(TagChipCache::size(), 501);
    TagChipCache::getStyle("new");
    EXPECT_EQ(TagChipCache::size(), 402);
    runSync(store.setStyle("t99", TagStyle::fromSemantic(SemanticColor::finance)));
    runSync(store.setStyle("t100", TagStyle::fromSemantic(SemanticColor::finance)));
    EXPECT_EQ(TagChipCache::getStyle("t99").semantic, SemanticColor::finance) << "t99 was evicted";
    EXPECT_NE(TagChipCache::getStyle("t100").semantic, SemanticColor::finance) << "t100 was kept";
}

TEST_F(ChipCacheTest, SwitchingVaultsEmptiesTheCache) {
    runSync(store.setStyle("t", TagStyle::fromSemantic(SemanticColor::danger)));
    EXPECT_EQ(TagChipCache::getStyle("t").semantic, SemanticColor::danger);
    runSync(store.loadWithFiles(memoryFiles()));
    EXPECT_EQ(TagChipCache::size(), 0);
    EXPECT_EQ(TagChipCache::getStyle("t"), SmartPresets::suggestForName("t"));
}

TEST_F(ChipCacheTest, CachedChipColoursLabelAndIcon) {
    CachedTagChipModel m;
    m.setTagId("Urgent stuff");
    EXPECT_EQ(m.label(), "Urgent stuff") << "an unknown id is its own label";
    EXPECT_EQ(m.foreground().rgba(), 0xFFDC2626u) << "in the style suggested for the id";
    EXPECT_NEAR(m.background().alphaF(), 0.15, 0.01);
    EXPECT_NEAR(m.borderColor().alphaF(), 0.3, 0.01);
    EXPECT_FALSE(m.iconGlyph().isEmpty());

    runSync(store.createTag("Journal", "j"));
    runSync(store.setStyle("j", TagStyle::fromSemantic(SemanticColor::warning, TagIcon::emoji("📝"))));
    CachedTagChipModel j;
    j.setVariant(CachedTagChipModel::Variant::filled);
    j.setTagId("j");
    EXPECT_EQ(j.label(), "Journal");
    EXPECT_TRUE(j.iconGlyph().isEmpty()) << "emoji icons are not drawn by the cached chip";
    EXPECT_EQ(j.background().rgba(), 0xFFD97706u);
    j.setVariant(CachedTagChipModel::Variant::outlined);
    EXPECT_EQ(j.background().alpha(), 0);
    EXPECT_EQ(j.borderColor().rgba(), 0xFFD97706u);
}
