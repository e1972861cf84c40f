#include "platform/interruption.h"

#include <windows.h>

#include "platform/staged_file.h"

namespace flowarc {
namespace {

// Called in a thread of its own. Returning FALSE passes the event on to the
// system's handler, which ends the program with its usual status.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: StagedFile::RemoveAllInProgress(); break;
        default: break;
    }
    return FALSE;
}

}  // namespace

void CleanUpOnInterruption() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

// Windows sends no signal for a broken pipe: the write fails, and the
// program goes on.
void EndOnBrokenPipe() {}

}  // namespace flowarc
