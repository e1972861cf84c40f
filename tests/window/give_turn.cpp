// For the end-to-end runs: gives a stopped process one turn of 1 ms (or of
// MICROSECONDS) and returns once each of its threads has stopped again.
// Usage: give_turn PID [MICROSECONDS]

#include <cstdio>
#include <cstdlib>

#include "process_turns.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: give_turn PID [MICROSECONDS]\n");
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    const long microseconds = argc == 3 ? std::atol(argv[2]) : 1000;
    if (pid <= 0 || microseconds <= 0 || kill(pid, 0) != 0) {
        std::fprintf(stderr, "give_turn: no process %s, or no turn of %s µs\n", argv[1], argc == 3 ? argv[2] : "1000");
        return 2;
    }
    process_turns::AskToBeScheduledFirst();
    process_turns::GiveTurn(pid, microseconds * 1000);
    return 0;
}
