#pragma once

// A new output that replaces its file only once complete: written to a
// temporary file in the same folder (so that the rename stays on one file
// system) and renamed onto the final path at the end. A failed or abandoned
// output leaves the previous file as it was and no temporary file behind.
// The system's side is in posix/staged_file.cpp or windows/staged_file.cpp.

#include <cstddef>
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

    std::optional<FileError> Write(const char* data, std::size_t size) override;
    // Closes the temporary file's handle and leaves the file, for a writer
    // that opens it by name.
    std::optional<FileError> CloseHandle();
    // Closes, then renames the temporary file onto the final path; on
    // failure removes it. The output's only commit point.
    std::optional<FileError> Close() override;
    void Discard();

private:
    std::optional<FileError> Rename();
    void RemoveTemp();

    std::string finalPath_;
    std::string tempPath_;
    int fd_ = -1;
    // The temporary file exists and is ours to rename or remove.
    bool pending_ = false;
};

namespace staged {
// In posix/ or windows/staged_file.cpp; -1 or false with errno set.
int CreateNew(const std::string& path);
bool RenameOnto(const std::string& from, const std::string& to);
void Remove(const std::string& path);
// The path names a folder, a FIFO, a device or a socket: nothing to replace.
std::optional<FileError> NotReplaceable(const std::string& path);
unsigned ProcessId();
}  // namespace staged

// The name of the temporary file for finalPath, attempt n: beside it, hidden
// on POSIX, with the final name in it (its bytes outside ASCII as '_') so a
// leftover says what it was.
std::string StagedTempPath(const std::string& finalPath, unsigned attempt);

}  // namespace flowarc
