// For the end-to-end runs: stops a process (SIGSTOP) the moment a file it
// writes has grown to at least MIN bytes but not yet to MAX. A shell loop
// that spawns stat looks a few times a second, and an export slowed from
// outside still passes its half way within one turn now and then.
// Exits 0 with the process stopped; 1 when the file reached MAX first or the
// time ran out (the process then left running).
// Usage: stop_at_size PID FILE MIN MAX SECONDS

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: stop_at_size PID FILE MIN MAX SECONDS\n");
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    const char* file = argv[2];
    const long long min = std::atoll(argv[3]), max = std::atoll(argv[4]);
    const long long polls = std::atoll(argv[5]) * 5000;  // every 200 µs
    const timespec pause{0, 200'000};
    for (long long n = 0; n < polls; ++n) {
        struct stat st;
        if (stat(file, &st) == 0) {
            if (st.st_size >= max) break;
            if (st.st_size >= min) {
                kill(pid, SIGSTOP);
                // Written between the look and the stop: too late after all.
                if (stat(file, &st) == 0 && st.st_size >= max) {
                    kill(pid, SIGCONT);
                    break;
                }
                return 0;
            }
        }
        nanosleep(&pause, nullptr);
    }
    std::fprintf(stderr, "stop_at_size: %s did not stand between %lld and %lld bytes\n", file, min, max);
    return 1;
}
