#include "utils/perf_harness.h"

#include <gtest/gtest.h>

namespace {

TEST(PerfHarness, RecordsNothingWhileOff) {
    PerfHarness& perf = PerfHarness::instance();
    perf.reset();
    perf.setEnabled(false);
    perf.start("resolve");
    perf.stop("resolve");
    EXPECT_TRUE(perf.records().isEmpty());

    perf.setEnabled(true);
    perf.start("resolve");
    perf.stop("resolve");
    perf.stop("never started");
    const auto records = perf.records();
    perf.setEnabled(false);
    perf.reset();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.value("resolve").count, 1);
}

}  // namespace
