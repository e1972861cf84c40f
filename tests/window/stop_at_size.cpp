// For the end-to-end runs: stops a process (SIGSTOP) once a file it writes
// has grown to at least MIN bytes but not yet to MAX. The process runs in
// turns of 1 ms this program gives it (SIGCONT, a pause, SIGSTOP), and the
// file is looked at between turns, once each of its threads has stopped: the
// size cannot run past the window between a look and the stop, and a turn
// writes a small part of the window. So that a turn is not drawn out on a
// loaded machine, this program asks to be scheduled first (real-time, or
// the highest priority; as root, where the system allows it). FILE may be a
// pattern (glob), for a file staged under a name of its own: the largest
// match counts; with AFTER, only once the file AFTER exists (the table of an
// earlier archive of the run, put in place).
// Exits 0 with the process stopped; 1 when the file reached MAX first or the
// time ran out (the process then left running).
// Usage: stop_at_size PID FILE MIN MAX SECONDS [AFTER]

#include <glob.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "process_turns.h"

namespace {

// The size of the largest file matching the pattern, -1 when none does.
long long LargestMatch(const char* pattern) {
    glob_t found{};
    long long largest = -1;
    if (glob(pattern, GLOB_NOSORT, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) {
            struct stat st;
            if (stat(found.gl_pathv[i], &st) == 0 && S_ISREG(st.st_mode) && st.st_size > largest) largest = st.st_size;
        }
    }
    globfree(&found);
    return largest;
}

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: stop_at_size PID FILE MIN MAX SECONDS [AFTER]\n");
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    const char* file = argv[2];
    const char* after = argc == 7 ? argv[6] : nullptr;
    const long long min = std::atoll(argv[3]), max = std::atoll(argv[4]);
    const double deadline = Now() + std::atof(argv[5]);
    process_turns::AskToBeScheduledFirst();
    long long size = -1;
    process_turns::Stop(pid);
    while (Now() < deadline) {
        struct stat st;
        size = after && stat(after, &st) != 0 ? -1 : LargestMatch(file);
        if (size >= max) break;
        if (size >= min) return 0;
        process_turns::GiveTurn(pid, 1'000'000);
    }
    kill(pid, SIGCONT);
    std::fprintf(stderr, "stop_at_size: %s did not stand between %lld and %lld bytes (last seen: %lld)\n", file, min,
                 max, size);
    return 1;
}
