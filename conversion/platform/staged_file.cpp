#include "platform/staged_file.h"

#include <cerrno>
#include <chrono>

#include "text/digits.h"
#include "platform/file_io_platform.h"

namespace flowarc {

std::string StagedTempPath(const std::string& finalPath, unsigned attempt) {
    const std::size_t slash = finalPath.find_last_of("/\\");
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // Process, time and attempt: a leftover of a killed run never blocks the next.
    const auto ticks = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char token[32];
    char* end = digits::Decimal(token, staged::ProcessId());
    *end++ = '-';
    end = digits::Decimal(end, ticks ^ (attempt * 2'654'435'761u));
    std::string name = finalPath.substr(nameAt);
    for (char& c : name) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '_';
    }
    return finalPath.substr(0, nameAt) + "." + name + "." + std::string(token, end) + ".tmp";
}

StagedFile::~StagedFile() { Discard(); }

std::optional<FileError> StagedFile::Create(const std::string& finalPath) {
    Discard();
    finalPath_ = finalPath;
    if (auto refused = staged::NotReplaceable(finalPath)) return refused;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = StagedTempPath(finalPath, attempt);
        fd_ = staged::CreateNew(tempPath_);
        if (fd_ >= 0) {
            pending_ = true;
            return std::nullopt;
        }
        if (errno != EEXIST) break;
    }
    return file_io::ErrnoError();
}

std::optional<FileError> StagedFile::Write(const char* data, std::size_t n) {
    return file_io::WriteAll(fd_, data, n);
}

std::optional<FileError> StagedFile::CloseHandle() {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && file_io::CloseFd(fd) != 0) return file_io::ErrnoError();
    return std::nullopt;
}

std::optional<FileError> StagedFile::Close() {
    std::optional<FileError> error = CloseHandle();
    if (!error && pending_) error = Rename();
    if (error) Discard();
    return error;
}

std::optional<FileError> StagedFile::Rename() {
    if (!staged::RenameOnto(tempPath_, finalPath_)) return file_io::ErrnoError();
    pending_ = false;
    return std::nullopt;
}

void StagedFile::Discard() {
    CloseHandle();
    if (pending_) staged::Remove(tempPath_);
    pending_ = false;
}

}  // namespace flowarc
