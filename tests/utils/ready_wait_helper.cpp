// Child process of the ready wait's test: "busy <ms>" works for that much of
// its own processor time and then prints "READY"; "idle" waits for input that
// never comes and prints "READY" only after it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double processorMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "busy") == 0) {
        const double until = std::atof(argv[2]);
        while (processorMs() < until) {
        }
    } else if (argc == 2 && std::strcmp(argv[1], "idle") == 0) {
        while (std::getchar() != EOF) {
        }
    } else {
        std::fprintf(stderr, "usage: ready_wait_helper busy <ms> | idle\n");
        return 2;
    }
    std::printf("READY\n");
    std::fflush(stdout);
    return 0;
}
