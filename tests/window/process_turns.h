// For the end-to-end runs: a process run in short turns from outside
// (SIGCONT, a pause, SIGSTOP), so that what it does between two looks is
// small and known.
#pragma once

#include <glob.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <cstring>

namespace process_turns {

// Waits, 1 s at most, until every thread of the process has stopped: a
// SIGSTOP is on its way when kill returns, not yet arrived.
inline void AwaitStopped(pid_t pid) {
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

inline void Stop(pid_t pid) {
    kill(pid, SIGSTOP);
    AwaitStopped(pid);
}

// So that a turn is not drawn out on a loaded machine, the caller asks to be
// scheduled first (real-time, or the highest priority; as root, where the
// system allows it).
inline void AskToBeScheduledFirst() {
    const sched_param first{sched_get_priority_min(SCHED_FIFO)};
    if (sched_setscheduler(0, SCHED_FIFO, &first) != 0) setpriority(PRIO_PROCESS, 0, -20);
}

// One turn of the stopped process; it is stopped again on return.
inline void GiveTurn(pid_t pid, long nanoseconds) {
    kill(pid, SIGCONT);
    const timespec turn{nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000};
    nanosleep(&turn, nullptr);
    Stop(pid);
}

}  // namespace process_turns
