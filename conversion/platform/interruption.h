#pragma once

// An interrupted program leaves no temporary file behind: it removes those of
// every staged output in progress before it ends. The system's side is in
// posix/interruption.cpp or windows/interruption.cpp.

namespace flowarc {

// From now on SIGINT, SIGTERM, SIGHUP and SIGPIPE (on Windows Ctrl+C,
// Ctrl+Break, closing the console, logging off and shutting down) remove the
// temporary files of the staged outputs in progress (on Windows, where the
// other threads run on meanwhile, once their writers have stopped and closed
// them, within a few seconds), then end the program as that interruption
// ends it by default: the same exit status a shell sees. An
// interruption ignored when the program started stays ignored. To be called
// first in main, before any other thread starts: on POSIX the signals are
// then blocked in every thread and taken by one of their own.
void CleanUpOnInterruption();

// What the program says as it ends on SIGINT, SIGTERM or SIGHUP (on Windows
// on any of its console events): called once, in the thread that cleans up,
// once the temporary files are removed and before the program ends. The
// other threads run on meanwhile. On SIGPIPE, whose reader is gone, called
// with tell false, before the clean-up, in whichever thread met the closed
// pipe: nothing more is to be said, by any thread. None by default.
void SetInterruptionReport(void (*report)(bool tell));

// The clean-up of an interruption has begun: what fails from now on fails
// because of it.
bool Interrupted();

// Once an interruption's clean-up has begun, waits for it to end the
// program, its report told; else returns at once. For a program that would
// otherwise end first, its work refused meanwhile.
void AwaitInterruptionsEnd();

// For a write that failed because the reading end of its pipe is closed: on
// POSIX the end SIGPIPE gives, after the same clean-up, unless SIGPIPE was
// ignored when the program started; then, and on Windows, returns, and the
// program goes on without that output.
void EndOnBrokenPipe();

}  // namespace flowarc
