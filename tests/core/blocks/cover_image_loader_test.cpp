// The cover load on a driven clock: retries, the 30 s limit and overtaking.
#include "core/blocks/cover_image_loader.h"

#include <gtest/gtest.h>

namespace cover_image_loader_test {

using namespace std::chrono_literals;

struct Fixture {
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    CoverImageLoader loader{timers, timers->clock()};
    QList<std::pair<QString, qint64>> calls;  // id and time of each attempt
    int failuresLeft = 0;
    bool neverSucceeds = false;

    CoverImageLoader::Resolver resolver() {
        return [this](const QString& id, CoverImageLoader::Reply reply) {
            calls.append({id, timers->clock()->nowMs()});
            if (neverSucceeds || failuresLeft > 0) {
                --failuresLeft;
                reply(calls.size() % 2 ? std::nullopt : std::optional<QByteArray>(QByteArray()));
                return;
            }
            reply(QByteArray("png:" + id.toUtf8()));
        };
    }
    qint64 start() const { return timers->clock()->nowMs(); }
};

TEST(CoverImageLoaderTest, TwoFailuresThenThePictureAt370ms) {
    Fixture f;
    const qint64 t0 = f.start();
    f.failuresLeft = 2;
    f.loader.update(QStringLiteral("c1"), f.resolver());
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::pending);
    f.timers->advance(369ms);
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::pending);
    f.timers->advance(1ms);
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::loaded);
    EXPECT_EQ(f.loader.bytes(), QByteArray("png:c1"));
    ASSERT_EQ(f.calls.size(), 3);
    EXPECT_EQ(f.calls[1].second - t0, 120);
    EXPECT_EQ(f.calls[2].second - t0, 370);
}

TEST(CoverImageLoaderTest, NeverSucceedingStopsAfter30Seconds) {
    Fixture f;
    const qint64 t0 = f.start();
    f.neverSucceeds = true;
    f.loader.update(QStringLiteral("c1"), f.resolver());
    f.timers->advance(60s);
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::failed);
    EXPECT_EQ(f.timers->pendingCount(), 0);
    // Attempts at 0, 120, 370, 870, 1670, 2870, 4870, then every 3 s: the last starts at or after 30 s.
    ASSERT_GE(f.calls.size(), 2);
    EXPECT_GE(f.calls.last().second - t0, 30000);
    EXPECT_LT(f.calls[f.calls.size() - 2].second - t0, 30000);
    EXPECT_EQ(f.calls[6].second - t0, 4870);
}

TEST(CoverImageLoaderTest, NewIdEndsTheOldLoadAndSameIdIsNotReloaded) {
    Fixture f;
    f.neverSucceeds = true;
    f.loader.update(QStringLiteral("old"), f.resolver());
    f.timers->advance(200ms);
    f.neverSucceeds = false;
    f.loader.update(QStringLiteral("new"), f.resolver());
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::loaded);
    EXPECT_EQ(f.loader.bytes(), QByteArray("png:new"));
    const int calls = f.calls.size();
    f.timers->advance(10s);
    EXPECT_EQ(f.calls.size(), calls);  // the old id is not tried again
    f.loader.update(QStringLiteral("new"), f.resolver());
    EXPECT_EQ(f.calls.size(), calls);
    for (const auto& c : f.calls.mid(2)) EXPECT_EQ(c.first, QStringLiteral("new"));
}

TEST(CoverImageLoaderTest, NothingToLoad) {
    Fixture f;
    f.loader.update(QStringLiteral("c1"), {});
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::none);
    f.loader.update(QString(), f.resolver());
    EXPECT_EQ(f.loader.status(), CoverImageLoader::Status::none);
    EXPECT_TRUE(f.calls.isEmpty());
}

TEST(CoverImageLoaderTest, AReplyAfterTheLoaderIsGoneIsIgnored) {
    auto timers = std::make_shared<ManualTimerSource>();
    CoverImageLoader::Reply late;
    {
        CoverImageLoader loader(timers, timers->clock());
        loader.update(QStringLiteral("c1"), [&](const QString&, CoverImageLoader::Reply r) { late = std::move(r); });
    }
    ASSERT_TRUE(late);
    late(QByteArray("x"));  // must not touch the destroyed loader
    EXPECT_EQ(timers->pendingCount(), 0);
}

}  // namespace cover_image_loader_test
