#pragma once

// A new output that replaces its file only once complete: written to a
// temporary file on the same volume (so that the rename stays on one file
// system) and renamed onto the final path at the end. A failed or abandoned
// output leaves the previous file as it was and no temporary file behind.
// The temporary file lies in a folder of its own beside the output, made for
// it so that only this user may enter it (".flowarc-XXXXXX", the file inside
// "part" and the output's extension, short whatever the output's name): no
// other user can put a link where it is opened by name. On POSIX the folder
// has mode 0700; on Windows it is hidden, its one access entry is this
// user's, and it is held open without sharing its deletion, so no one can
// rename or remove it meanwhile. The rename replaces whatever the final path
// holds, a link included, and the folder goes with the file. On Windows a
// folder that lets its users add files but not folders, or a volume that
// refuses the folder's access entry, has the temporary file lie beside the
// output instead (StagedTempPath). The system's side is in
// posix/staged_file.cpp or windows/staged_file.cpp.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_io.h"
#include "platform/sink.h"

namespace flowarc {

class StagedFile final : public TableSink {
public:
    StagedFile() = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Removes the temporary file unless it was committed.
    ~StagedFile() override;

    // Creates the temporary file beside finalPath, open for writing. Fails
    // when finalPath is a folder or not a regular file, or the folder cannot
    // take a new file.
    std::optional<FileError> Create(const std::string& finalPath);
    const std::string& TempPath() const { return tempPath_; }
    const std::string& FinalPath() const { return finalPath_; }
    // The temporary file's path for a library that opens it by name: on
    // Linux through this process's handle of its folder, which a rename of
    // the folder cannot redirect; elsewhere TempPath.
    const std::string& OpenPath() const { return openPath_; }

    // Fails once the file is interrupted.
    std::optional<FileError> Write(const char* data, std::size_t size) override;
    // Closes the temporary file's handle and leaves the file, for a writer
    // that opens it by name.
    std::optional<FileError> CloseHandle();
    // Closes, then renames the temporary file onto the final path; on
    // failure removes it. The output's only commit point.
    std::optional<FileError> Close() override;
    void Discard();
    // RemoveAllInProgress has begun: the file will not be committed, and its
    // writer may as well stop.
    bool Interrupted() const { return interrupted_; }

    // For a program about to end on an interruption, in any thread: marks
    // every staged file not yet committed or discarded as interrupted, gives
    // their writers up to grace to notice and discard them, then removes the
    // temporary files of those still in progress. None can be created after
    // it, nor committed. A grace is for Windows, which removes no file while
    // it is open: a writer's library may hold its temporary files open.
    static void RemoveAllInProgress(std::chrono::milliseconds grace = {});
    // RemoveAllInProgress has begun: no output is to begin.
    static bool Ending();

private:
    std::optional<FileError> Rename();
    void RemoveTemp();
    void Enlist();
    void Delist();

    std::string finalPath_;
    std::string tempPath_;
    std::string openPath_;
    // The private folder holding the temporary file, and a handle of it;
    // none where the file lies beside the output.
    std::string folder_;
    int folderFd_ = -1;
    // Atomic: on Windows an interruption closes it from another thread.
    std::atomic<int> fd_{-1};
    // The temporary file exists and is ours to rename or remove.
    bool pending_ = false;
    // Marked by RemoveAllInProgress: never to be committed.
    std::atomic<bool> interrupted_{false};
    // The staged files in progress, for RemoveAllInProgress.
    StagedFile* previous_ = nullptr;
    StagedFile* next_ = nullptr;
};

// Runs work with no interruption's clean-up in the middle of it, for a file
// that lives a moment (a probe of a folder) and that an interruption must
// not leave behind; not once the program is ending.
void RunUninterrupted(const std::function<void()>& work);

namespace staged {
// In posix/ or windows/staged_file.cpp; -1 or false with errno set.
int CreateNew(const std::string& path);
// On Windows the file then takes the access entries its new folder gives a
// file made in it, not those of the private folder it was made in.
bool RenameOnto(const std::string& from, const std::string& to);
void Remove(const std::string& path);
// The path names a folder, a FIFO, a device or a socket: nothing to replace.
std::optional<FileError> NotReplaceable(const std::string& path);
unsigned ProcessId();
// A new folder beside path that only this user may enter, for its temporary
// file: its path, a path through which it is reached (see OpenPath), and an
// open handle of it; -1 with errno on failure, ENOSYS where none can be made
// there (Windows only: the temporary file then lies beside the output).
int MakePrivateFolder(const std::string& path, std::string& folder, std::string& reach);
// Removes the private folders beside path that a process which has ended
// left (killed, or the power cut), never one in use: on POSIX a live
// process holds its folder locked; on Windows, open without sharing its
// deletion.
void RemoveLeftovers(const std::string& path);
// Removes the empty private folder; true once it is gone, else false with
// errno (ENOTEMPTY while something is in it). handle is its handle, which on
// Windows keeps it from being removed and so is closed first.
bool RemoveFolder(const std::string& folder, int& handle);
// Removes what the private folder holds, through its handle, not its path:
// what the path names may no longer be the folder made. On Windows, where no
// open file can be removed, nothing: a later run removes the folder.
void EmptyFolder(int handle);
}  // namespace staged

// The name of the temporary file for finalPath, attempt n, where no private
// folder can be made (Windows only): beside it, ".flowarc-", a token and then
// the name a private folder's file would have, so that a leftover opens as
// what it was, and the name stays short whatever the output's.
std::string StagedTempPath(const std::string& finalPath, unsigned attempt);

}  // namespace flowarc
