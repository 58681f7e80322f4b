#include "utils/thread_hand_over.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QThread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs `post` on a thread of its own; waitPosted() waits for it with a relaxed
// flag, which orders nothing, so under the thread sanitiser the only order
// between what the thread made and what this one reads of it is the post's.
class Poster {
public:
    template <typename Post>
    explicit Poster(Post post)
        : thread_([this, post] {
              post();
              posted_.store(true, std::memory_order_relaxed);
          }) {}
    ~Poster() { thread_.join(); }
    void waitPosted() const {
        while (!posted_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }

private:
    std::atomic<bool> posted_{false};
    std::thread thread_;
};

// Made on the posting thread; says when its last holder lets it go.
struct Payload {
    bool* gone = nullptr;
    std::vector<std::string> words;
    Payload(bool* g, std::vector<std::string> w) : gone(g), words(std::move(w)) {}
    Payload(Payload&& other) noexcept : gone(std::exchange(other.gone, nullptr)), words(std::move(other.words)) {}
    ~Payload() {
        if (gone) *gone = true;
    }
};

const std::vector<std::string> kWords{"first", std::string(64, 'x')};

}  // namespace

TEST(ThreadHandOver, APostedCallRunsOnItsTargetsThreadWithWhatThePosterMade) {
    QObject target;
    std::vector<std::string> seen;
    Qt::HANDLE ranOn = nullptr;
    bool gone = false;
    Poster poster([&target, &seen, &ranOn, &gone] {
        thread_hand_over::post(&target, [&seen, &ranOn, payload = Payload(&gone, kWords)] {
            seen = payload.words;
            ranOn = QThread::currentThreadId();
        });
    });
    poster.waitPosted();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(gone);

    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(seen, kWords);
    EXPECT_EQ(ranOn, QThread::currentThreadId());
    EXPECT_TRUE(gone);
}

TEST(ThreadHandOver, ACallPostedToATargetThatGoesFirstLetsGoOfWhatItHoldsUnrun) {
    auto target = std::make_unique<QObject>();
    bool ran = false;
    bool gone = false;
    Poster poster([at = target.get(), &ran, &gone] {
        thread_hand_over::post(at, [&ran, payload = Payload(&gone, kWords)] { ran = !payload.words.empty(); });
    });
    poster.waitPosted();
    EXPECT_FALSE(gone);

    target.reset();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(gone);
}

// The call may run and be let go by its target before the posting thread's
// own hold on Qt's record goes: that thread then frees the copy the target
// read. Posted from a thread of its own while this one runs each call as it
// comes, some of the calls end that way (most runs report it unmarked).
TEST(ThreadHandOver, APostedCallTheTargetRanFirstIsFreedByThePosterAfterItsReads) {
    constexpr int kCalls = 5000;
    QObject target;
    int ran = 0;
    std::vector<std::string> seen;
    std::atomic<bool> posting{true};
    std::thread poster([&target, &ran, &seen, &posting] {
        for (int i = 0; i < kCalls; ++i) {
            thread_hand_over::post(&target, [&ran, &seen, words = kWords] {
                seen = words;
                ++ran;
            });
        }
        posting.store(false, std::memory_order_relaxed);
    });
    while (posting.load(std::memory_order_relaxed)) QCoreApplication::sendPostedEvents(&target);
    poster.join();
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(ran, kCalls);
    EXPECT_EQ(seen, kWords);
}
