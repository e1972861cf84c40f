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
#include <sched.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// Waits, 1 s at most, until every thread of the process has stopped: a
// SIGSTOP is on its way when kill returns, not yet arrived.
void AwaitStopped(pid_t pid) {
    char pattern[64];
    std::snprintf(pattern, sizeof pattern, "/proc/%d/task/*/stat", static_cast<int>(pid));
    const timespec pause{0, 20'000};
    for (int attempt = 0; attempt < 50'000; ++attempt) {
        glob_t threads{};
        bool stopped = glob(pattern, GLOB_NOSORT, nullptr, &threads) == 0;
        for (size_t i = 0; stopped && i < threads.gl_pathc; ++i) {
            char text[512] = "";
            if (FILE* f = std::fopen(threads.gl_pathv[i], "r")) {
                text[std::fread(text, 1, sizeof text - 1, f)] = '\0';
                std::fclose(f);
            }
            // The state follows the name's closing parenthesis.
            const char* end = std::strrchr(text, ')');
            stopped = end && end[1] == ' ' && (end[2] == 'T' || end[2] == 't' || end[2] == 'Z');
        }
        globfree(&threads);
        if (stopped) return;
        nanosleep(&pause, nullptr);
    }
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
    const sched_param first{sched_get_priority_min(SCHED_FIFO)};
    if (sched_setscheduler(0, SCHED_FIFO, &first) != 0) setpriority(PRIO_PROCESS, 0, -20);
    const timespec turn{0, 1'000'000};
    long long size = -1;
    while (Now() < deadline) {
        kill(pid, SIGSTOP);
        AwaitStopped(pid);
        struct stat st;
        size = after && stat(after, &st) != 0 ? -1 : LargestMatch(file);
        if (size >= max) break;
        if (size >= min) return 0;
        kill(pid, SIGCONT);
        nanosleep(&turn, nullptr);
    }
    kill(pid, SIGCONT);
    std::fprintf(stderr, "stop_at_size: %s did not stand between %lld and %lld bytes (last seen: %lld)\n", file, min,
                 max, size);
    return 1;
}
