#include "support/test_progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tessik::detail_test_progress {

class Progress : public ::testing::EmptyTestEventListener {
public:
    explicit Progress(int fd) : fd_(fd) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        current_ = &test;
        failedOnce_ = false;
        line("start", test, {});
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
    void OnTestEnd(const ::testing::TestInfo& test) override {
        line("end", test, {});
        current_ = nullptr;
    }

private:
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
