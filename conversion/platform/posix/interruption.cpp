#include "platform/interruption.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/staged_file.h"

namespace flowarc {
namespace {

sigset_t watched;
bool pipeIgnored = false;
std::atomic<void (*)(bool)> report{nullptr};

[[noreturn]] void EndAs(int signal) {
    void (*said)(bool) = report.exchange(nullptr);
    // The reader gone, nothing is to be told from now on: said before the
    // clean-up has the runs fail, whose lines would follow.
    if (said && signal == SIGPIPE) said(false);
    StagedFile::RemoveAllInProgress();
    if (said && signal != SIGPIPE) said(true);
    struct sigaction usual{};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    // A SIGPIPE of this thread's own write is pending: unblocked, it ends the
    // program at once. Otherwise the signal is sent again.
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

// The clean-up runs in a thread of its own, not in a signal handler: it may
// take the lock the staged files share and call what it needs.
void* Watch(void*) {
    for (;;) {
        int signal = 0;
        if (sigwait(&watched, &signal) == 0) EndAs(signal);
    }
}

}  // namespace

void CleanUpOnInterruption() {
    sigemptyset(&watched);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction current{};
        if (sigaction(signal, nullptr, &current) != 0) continue;
        // nohup, or a shell's trap '': the caller's choice stands.
        if (current.sa_handler == SIG_IGN) {
            if (signal == SIGPIPE) pipeIgnored = true;
            continue;
        }
        sigaddset(&watched, signal);
    }
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Small: it only removes files. Every thread's stack counts against an
    // address-space limit.
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t watcher;
    if (pthread_create(&watcher, &attributes, Watch, nullptr) != 0) {
        // Without it the signals keep their usual effect.
        pthread_sigmask(SIG_UNBLOCK, &watched, nullptr);
    }
    pthread_attr_destroy(&attributes);
}

void SetInterruptionReport(void (*said)(bool)) { report = said; }

bool Interrupted() { return StagedFile::Ending(); }

void AwaitInterruptionsEnd() {
    while (Interrupted()) pause();
}

void EndOnBrokenPipe() {
    if (!pipeIgnored) EndAs(SIGPIPE);
}

}  // namespace flowarc
