#include "support/crash_report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// clang's sanitiser builds have no libbacktrace; their runtime symbolises.
#define TESSIK_SANITIZER_SYMBOLIZE 1
#endif
#endif

#ifdef TESSIK_HAVE_LIBBACKTRACE
#include <backtrace.h>
#else
#include <execinfo.h>
#endif
#ifdef TESSIK_SANITIZER_SYMBOLIZE
#include <sanitizer/common_interface_defs.h>
#endif

namespace tessik::detail_crash_report {

// The process is about to die: formatting and demangling may allocate, which
// is acceptable here and makes the report readable.
void say(const char* text) {
    const size_t size = std::strlen(text);
    if (::write(STDERR_FILENO, text, size) < 0) return;
}

#ifdef TESSIK_HAVE_LIBBACKTRACE
backtrace_state* state = nullptr;

int printFrame(void*, uintptr_t pc, const char* file, int line, const char* function) {
    if (!file && !function) return 0;
    int status = 0;
    char* readable = function ? abi::__cxa_demangle(function, nullptr, nullptr, &status) : nullptr;
    char text[2048];
    std::snprintf(text, sizeof text, "  #%p %s at %s:%d\n", reinterpret_cast<void*>(pc),
                  readable ? readable : (function ? function : "??"), file ? file : "??", line);
    std::free(readable);
    say(text);
    return 0;
}

void printError(void*, const char* message, int) {
    say("  (stack unavailable: ");
    say(message);
    say(")\n");
}
#endif

std::atomic<bool> ended{false};
// How long a report may take; TESSIK_CRASH_REPORT_SECONDS shortens it for the
// test of a report that cannot finish.
unsigned reportSeconds = 10;

// Not strsignal(): it may translate, and translating allocates.
const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "Segmentation fault";
    case SIGBUS: return "Bus error";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    default: return "Fatal signal";
    }
}

void onCrash(int signal) {
    // A crash inside the allocator leaves its lock held, and the stack below
    // allocates: the alarm ends such a report rather than letting the test
    // hang until its time-out. The header is written before anything allocates.
    std::signal(SIGALRM, SIG_DFL);
    alarm(reportSeconds);
    const ::testing::TestInfo* test =
        ended.load() ? nullptr : ::testing::UnitTest::GetInstance()->current_test_info();
    char head[512];
    std::snprintf(head, sizeof head, "\n*** %s in %s.%s; stack:\n", signalName(signal),
                  test ? test->test_suite_name() : "(no test running)", test ? test->name() : "");
    say(head);
#ifdef TESSIK_HAVE_LIBBACKTRACE
    if (state) backtrace_full(state, 1, printFrame, printError, nullptr);
#elif defined(TESSIK_SANITIZER_SYMBOLIZE)
    void* frames[64];
    const int count = backtrace(frames, 64);
    for (int i = 1; i < count; ++i) {
        char text[2048];
        // A return address: the call itself is the instruction before it.
        __sanitizer_symbolize_pc(static_cast<char*>(frames[i]) - 1, "  #%p %F at %s:%l\n", text, sizeof text);
        say(text);
    }
#else
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
#endif
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace tessik::detail_crash_report

void installCrashReport() {
    using namespace tessik::detail_crash_report;
    if (const char* seconds = std::getenv("TESSIK_CRASH_REPORT_SECONDS")) {
        const long value = std::strtol(seconds, nullptr, 10);
        if (value > 0 && value <= 60) reportSeconds = static_cast<unsigned>(value);
    }
#ifdef TESSIK_HAVE_LIBBACKTRACE
    state = backtrace_create_state(nullptr, /*threaded=*/1, printError, nullptr);
#endif
    // Its own stack, so that a stack overflow is reported as well.
    static char altStack[1 << 16];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction action{};
    action.sa_handler = onCrash;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
}

void testsEnded() { tessik::detail_crash_report::ended = true; }
