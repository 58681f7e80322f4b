#include "support/test_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessik::detail_test_progress {

class Progress : public ::testing::EmptyTestEventListener {
public:
    explicit Progress(int fd) : fd_(fd) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        current_ = &test;
        failedOnce_ = false;
        line("start", test, {});
        startCpu_ = processorSeconds();
    }
    // Not current_test_info(): the framework holds the lock it takes while
    // it reports a result.
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!current_) return;
        if (result.skipped()) line("skip", *current_, result.message());
        // One line for a test however many of its checks fail.
        else if (result.failed() && !failedOnce_) {
            failedOnce_ = true;
            line("fail", *current_, {});
        }
    }
    // The processor seconds the test took: the framework's times are the
    // clock's, which a loaded machine stretches and a wait fills.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        char cpu[32];
        std::snprintf(cpu, sizeof cpu, "%.3f", processorSeconds() - startCpu_);
        line("end", test, cpu);
        current_ = nullptr;
    }

private:
    // User and system time of the process's threads and of the children it
    // waited for (helpers it started and killed).
    static double processorSeconds() {
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        rusage self{}, children{};
        ::getrusage(RUSAGE_SELF, &self);
        ::getrusage(RUSAGE_CHILDREN, &children);
        return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
    }

    void line(const char* what, const ::testing::TestInfo& test, const std::string& reason) {
        std::string out = std::string(what) + '\t' + test.test_suite_name() + '.' + test.name();
        if (!reason.empty()) {
            out += '\t';
            for (char c : reason) {
                if (c == '\n') break;
                out += c == '\t' ? ' ' : c;
            }
        }
        out += '\n';
        // One write: O_APPEND keeps each line whole.
        if (::write(fd_, out.data(), out.size()) < 0) return;
    }

    int fd_;
    const ::testing::TestInfo* current_ = nullptr;
    bool failedOnce_ = false;
    double startCpu_ = 0;
};

}  // namespace tessik::detail_test_progress

void installTestProgress() {
    const char* path = std::getenv("TESSIK_TEST_PROGRESS");
    if (!path || !*path) return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // Its test runs in a child process must not write the parent's lines.
    ::unsetenv("TESSIK_TEST_PROGRESS");
    ::testing::UnitTest::GetInstance()->listeners().Append(new tessik::detail_test_progress::Progress(fd));
}
