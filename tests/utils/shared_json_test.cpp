#include "utils/shared_json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> made{0};
std::atomic<int> failuresLeft{0};

Json makeCounted(std::string_view source) {
    made.fetch_add(1);
    if (failuresLeft.load() > 0) {
        failuresLeft.fetch_sub(1);
        throw std::runtime_error("not now");
    }
    return json::parseObject(QByteArray(source.data(), static_cast<qsizetype>(source.size()))).value();
}

SharedJson deferredWraps() {
    return SharedJson::deferred(&makeCounted, R"({"mk":{"ct":"a"},"np":{"ct":"b","iter":3}})", {"mk", "np"});
}

// What the members' names answer is the same before and after the value is
// made, and answering it makes nothing.
TEST(SharedJson, ADeferredValueAnswersItsNamesWithoutBeingMade) {
    made = 0;
    const SharedJson wraps = deferredWraps();
    const SharedJson none = SharedJson::deferred(&makeCounted, "{}", {});
    for (const bool afterMaking : {false, true}) {
        SCOPED_TRACE(afterMaking ? "made" : "not made");
        EXPECT_TRUE(wraps.is_object());
        EXPECT_FALSE(wraps.empty());
        EXPECT_TRUE(wraps.contains("mk"));
        EXPECT_TRUE(wraps.contains("np"));
        EXPECT_FALSE(wraps.contains("m"));
        EXPECT_FALSE(wraps.contains("mknp"));
        EXPECT_FALSE(wraps.contains(""));
        EXPECT_TRUE(none.empty());
        EXPECT_FALSE(none.contains("mk"));
        EXPECT_EQ(wraps.isMade(), afterMaking);
        EXPECT_EQ(made.load(), afterMaking ? 2 : 0);
        (void)wraps.get();
        (void)none.get();
    }
    EXPECT_EQ(wraps.at("np").at("iter"), 3);
}

// Copies on several threads reading it first at once make it once, and all
// see the one value.
TEST(SharedJson, ADeferredValueIsMadeOnceForCopiesReadOnManyThreads) {
    made = 0;
    const SharedJson first = deferredWraps();
    std::vector<SharedJson> copies(8, first);
    std::vector<std::string> seen(copies.size());
    std::atomic<bool> go{false};
    std::vector<std::thread> readers;
    for (size_t i = 0; i < copies.size(); ++i) {
        readers.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = copies[i].at("mk").at("ct").get<std::string>();
        });
    }
    go = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(made.load(), 1);
    for (const std::string& s : seen) EXPECT_EQ(s, "a");
    EXPECT_TRUE(first.sharesWith(copies.front()));
}

// A change to one copy leaves the others with the value as it was made; a
// failing first read leaves the value to the next one.
TEST(SharedJson, ADeferredValueChangedOrFailingKeepsItsOtherCopiesWhole) {
    made = 0;
    failuresLeft = 1;
    SharedJson changed = deferredWraps();
    const SharedJson kept = changed;
    EXPECT_THROW((void)kept.get(), std::runtime_error);
    EXPECT_FALSE(kept.isMade());
    EXPECT_TRUE(kept.contains("np"));

    changed.erase("np");
    changed["mk"]["ct"] = "changed";
    EXPECT_EQ(made.load(), 2);
    EXPECT_FALSE(changed.sharesWith(kept));
    EXPECT_FALSE(changed.contains("np"));
    EXPECT_TRUE(kept.contains("np"));
    EXPECT_EQ(kept.at("mk").at("ct"), "a");
    EXPECT_EQ(kept, json::parseObject(R"({"mk":{"ct":"a"},"np":{"ct":"b","iter":3}})").value());
    EXPECT_FALSE(changed == kept);
}

// A holder made through a caller's allocator reads its lent text when first
// read, with every copy sharing it, and goes back to that allocator with
// the last copy.
template <class T>
struct CountingAllocator {
    using value_type = T;
    explicit CountingAllocator(int* live) : live(live) {}
    template <class U>
    CountingAllocator(const CountingAllocator<U>& o) : live(o.live) {}
    T* allocate(std::size_t n) {
        ++*live;
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) {
        --*live;
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>& o) const {
        return live == o.live;
    }
    int* live;
};

TEST(SharedJson, ALentValueIsReadFromItsTextAndFreedThroughItsAllocator) {
    made = 0;
    int live = 0;
    std::string lent = R"({"mk":{"ct":"a"},"np":{"ct":"b","iter":3}})";
    {
        const SharedJson wraps = SharedJson::deferredLent(CountingAllocator<char>(&live), &makeCounted, lent,
                                                          std::string("mk\0np\0", 6));
        EXPECT_EQ(live, 1);
        SharedJson copy = wraps;
        EXPECT_TRUE(copy.contains("np"));
        EXPECT_FALSE(copy.contains("n"));
        EXPECT_FALSE(wraps.isMade());
        EXPECT_EQ(made.load(), 0);
        EXPECT_EQ(copy.at("np").at("iter"), 3);
        EXPECT_EQ(made.load(), 1);
        // Made, the value no longer reads the text.
        lent.assign(lent.size(), ' ');
        EXPECT_EQ(wraps.at("mk").at("ct"), "a");
        copy["mk"]["ct"] = "changed";
        EXPECT_EQ(wraps.at("mk").at("ct"), "a");
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
    EXPECT_EQ(made.load(), 1);
}

// A default value reads as an empty object; changing one copy gives it a
// value of its own and leaves every other default empty.
TEST(SharedJson, ADefaultValueIsAnEmptyObjectEachCopyChangesAlone) {
    SharedJson changed;
    const SharedJson copy = changed;
    const SharedJson other;
    for (const SharedJson* v : {static_cast<const SharedJson*>(&changed), &copy, &other}) {
        EXPECT_TRUE(v->is_object());
        EXPECT_TRUE(v->empty());
        EXPECT_TRUE(v->isMade());
        EXPECT_FALSE(v->contains("mk"));
        EXPECT_EQ(v->get(), Json::object());
    }
    EXPECT_TRUE(copy.sharesWith(other));
    EXPECT_EQ(copy, other);

    changed["mk"]["ct"] = "a";
    EXPECT_EQ(changed.at("mk").at("ct"), "a");
    EXPECT_FALSE(changed.sharesWith(copy));
    EXPECT_FALSE(changed == copy);
    EXPECT_TRUE(copy.empty());
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(SharedJson().get(), Json::object());

    SharedJson moved = std::move(changed);
    EXPECT_EQ(moved.at("mk").at("ct"), "a");
    SharedJson emptied = SharedJson();
    EXPECT_EQ(emptied.erase("mk"), 0u);
    EXPECT_TRUE(emptied.empty());
}

}  // namespace
