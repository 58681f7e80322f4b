#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

namespace tessik::detail_crash_report_test {

// What the report of a crash on `line` of this file must hold: the test's
// name, then a frame that names the file and the line.
std::string reportOf(const char* signalName, int line) {
    return std::string("\\*\\*\\* ") + signalName +
           " in CrashReportDeathTest\\.NamesTheTestAndTheFileAndLineOfTheCrash; stack:.*"
           "crash_report_test\\.cpp:" + std::to_string(line) + "\n";
}

}  // namespace tessik::detail_crash_report_test

// The crashing child is the test binary itself, started again, so the report
// comes from the handler every test executable installs at start. The files
// of a folder are compiled together, yet the report must name this file.
TEST(CrashReportDeathTest, NamesTheTestAndTheFileAndLineOfTheCrash) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int segfaultLine = __LINE__ + 1;
    EXPECT_DEATH(std::raise(SIGSEGV), tessik::detail_crash_report_test::reportOf("Segmentation fault", segfaultLine));
    const int abortLine = __LINE__ + 1;
    EXPECT_DEATH(std::abort(), tessik::detail_crash_report_test::reportOf("Aborted", abortLine));
}

// A heap broken by an earlier test makes the allocator abort with its own lock
// held. The report must still name the test and end the process: before, it
// asked for the signal's translated name, which allocates, and hung there.
TEST(CrashReportDeathTest, ACrashInsideTheAllocatorStillEndsWithAReport) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto freeTwice = [] {
        // A second thread makes the allocator lock its arena.
        std::thread sleeper([] { std::this_thread::sleep_for(std::chrono::hours(1)); });
        sleeper.detach();
        // Beyond the per-thread cache and the fast bins, so the second free is
        // checked under the arena's lock.
        void* volatile block = std::malloc(4000);
        void* volatile guard = std::malloc(16);
        std::free(block);
        std::free(block);
        std::free(guard);
    };
    // The child is this binary started again: it reads the shorter limit at start.
    setenv("TESSIK_CRASH_REPORT_SECONDS", "1", 1);
    EXPECT_DEATH(freeTwice(), "\\*\\*\\* Aborted in CrashReportDeathTest\\.ACrashInsideTheAllocatorStillEndsWithAReport; stack:");
    unsetenv("TESSIK_CRASH_REPORT_SECONDS");
}
