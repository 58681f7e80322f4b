#include <gtest/gtest.h>

#include "app/raster_fills.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <atomic>

namespace {

// What the pool answers for the thread running a job on it.
bool answeredOnPoolThread(QThreadPool& pool) {
    std::atomic<bool> answer{false};
    QSemaphore done;
    pool.start([&] {
        answer = raster_fills::poolContains(&pool, QThread::currentThread());
        done.release();
    });
    done.acquire();
    return answer;
}

TEST(RasterFills, HeldThreadCountsAsEveryPoolsUntilReleased) {
    QThreadPool pool;
    QThread other;
    const QThread* self = QThread::currentThread();
    EXPECT_FALSE(raster_fills::poolContains(&pool, self));

    raster_fills::fillInPlaceOn(self);
    EXPECT_TRUE(raster_fills::poolContains(&pool, self));
    EXPECT_TRUE(raster_fills::poolContains(QThreadPool::globalInstance(), self));
    EXPECT_FALSE(raster_fills::poolContains(&pool, &other));
    EXPECT_FALSE(raster_fills::poolContains(&pool, nullptr));

    raster_fills::release();
    EXPECT_FALSE(raster_fills::poolContains(&pool, self));
    EXPECT_FALSE(raster_fills::poolContains(QThreadPool::globalInstance(), self));
}

// The pool's own threads must stay its own: one that was not would hand its
// fill's pieces to the pool it runs on and wait for them.
TEST(RasterFills, PoolThreadsStayThePoolsWhileAnotherIsHeld) {
    QThreadPool pool;
    EXPECT_TRUE(answeredOnPoolThread(pool));
    raster_fills::fillInPlaceOn(QThread::currentThread());
    EXPECT_TRUE(answeredOnPoolThread(pool));
    raster_fills::release();
    pool.waitForDone();
}

}  // namespace
