#include "platform/interruption.h"

#include <windows.h>

#include <atomic>
#include <chrono>

#include "platform/staged_file.h"

namespace flowarc {
namespace {

// Called in a thread of its own, while the others write on. Their writers,
// told so, discard their staged files within moments: a workbook whose
// library packs it at this moment, holding it open, is done in well under a
// second. Within the five seconds Windows leaves a console being closed.
constexpr std::chrono::milliseconds Grace{3000};

std::atomic<void (*)(bool)> report{nullptr};

void CleanUpAndSay() {
    StagedFile::RemoveAllInProgress(Grace);
    if (void (*said)(bool) = report.exchange(nullptr)) said(true);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            CleanUpAndSay();
            // As the system's own handler ends the program; wine's would end
            // it with 0.
            ExitProcess(STATUS_CONTROL_C_EXIT);
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: CleanUpAndSay(); break;
        default: break;
    }
    // The system's handler ends the program.
    return FALSE;
}

}  // namespace

void CleanUpOnInterruption() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void SetInterruptionReport(void (*said)(bool)) { report = said; }

bool Interrupted() { return StagedFile::Ending(); }

void AwaitInterruptionsEnd() {
    while (Interrupted()) Sleep(INFINITE);
}

// Windows sends no signal for a broken pipe: the write fails, and the
// program goes on.
void EndOnBrokenPipe() {}

}  // namespace flowarc
