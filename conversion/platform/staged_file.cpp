#include "platform/staged_file.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "text/digits.h"
#include "platform/file_io_platform.h"
#include "platform/paths.h"

namespace flowarc {
namespace {

// Guards the list of staged files in progress and every change of their
// temporary files, so that an interruption's clean-up sees each either
// before it was made or after it was renamed or removed. Never destroyed:
// an interruption may come while the program exits.
std::mutex& InProgressLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
StagedFile* inProgress = nullptr;
// Read without the lock by Ending.
std::atomic<bool> ending{false};


// The temporary file's name in its private folder: short whatever the
// output's name, with the output's extension when that is short too, so a
// leftover opens as what it was.
std::string NameInFolder(const std::string& finalPath) {
    const std::size_t dot = finalPath.rfind('.');
    std::string name = "part";
    if (dot == std::string::npos || dot < NameStart(finalPath)) return name;
    const std::string extension = finalPath.substr(dot);
    if (extension.size() > 8) return name;
    for (std::size_t i = 1; i < extension.size(); ++i) {
        const char c = extension[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return name;
    }
    return name + extension;
}

// Once per folder in a process: the leftovers of processes that ended there
// before it began.
void RemoveLeftoversOnce(const std::string& finalPath) {
    static std::mutex* const lock = new std::mutex;
    static std::set<std::string>* const cleared = new std::set<std::string>;
    std::string folder = FolderPart(finalPath);
    std::lock_guard<std::mutex> guard(*lock);
    if (!cleared->insert(std::move(folder)).second) return;
    staged::RemoveLeftovers(finalPath);
}

}  // namespace

std::string StagedTempPath(const std::string& finalPath, unsigned attempt) {
    // Process, time and attempt: a leftover of a killed run never blocks the next.
    const auto ticks = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    char token[32];
    char* end = digits::Decimal(token, staged::ProcessId());
    *end++ = '-';
    end = digits::Decimal(end, ticks ^ (attempt * 2'654'435'761u));
    return FolderPart(finalPath) + ".flowarc-" + std::string(token, end) + "." + NameInFolder(finalPath);
}

StagedFile::~StagedFile() { Discard(); }

void StagedFile::Enlist() {
    previous_ = nullptr;
    next_ = inProgress;
    if (next_) next_->previous_ = this;
    inProgress = this;
}

void StagedFile::Delist() {
    if (previous_) {
        previous_->next_ = next_;
    } else if (inProgress == this) {
        inProgress = next_;
    }
    if (next_) next_->previous_ = previous_;
    previous_ = next_ = nullptr;
}

std::optional<FileError> StagedFile::Create(const std::string& finalPath) {
    Discard();
    finalPath_ = finalPath;
    interrupted_ = false;
    if (auto refused = staged::NotReplaceable(finalPath)) return refused;
    RemoveLeftoversOnce(finalPath);
    std::lock_guard<std::mutex> guard(InProgressLock());
    if (ending) return SystemError(EINTR);
    std::string reach;
    folderFd_ = staged::MakePrivateFolder(finalPath, folder_, reach);
    if (folderFd_ >= 0) {
        const std::string name = NameInFolder(finalPath);
        tempPath_ = folder_ + PathSeparator + name;
        openPath_ = reach + PathSeparator + name;
        fd_ = staged::CreateNew(openPath_);
        if (fd_ < 0) {
            FileError error = file_io::ErrnoError();
            RemoveTemp();
            return error;
        }
        pending_ = true;
        Enlist();
        return std::nullopt;
    }
    if (errno != ENOSYS) return file_io::ErrnoError();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tempPath_ = openPath_ = StagedTempPath(finalPath, attempt);
        fd_ = staged::CreateNew(tempPath_);
        if (fd_ >= 0) {
            pending_ = true;
            Enlist();
            return std::nullopt;
        }
        if (errno != EEXIST) break;
    }
    return file_io::ErrnoError();
}

std::optional<FileError> StagedFile::Write(const char* data, std::size_t n) {
    if (interrupted_) return SystemError(EINTR);
    return file_io::WriteAll(fd_, data, n);
}

std::optional<FileError> StagedFile::CloseHandle() {
    const int fd = fd_.exchange(-1);
    if (fd >= 0 && file_io::CloseFd(fd) != 0) return file_io::ErrnoError();
    return std::nullopt;
}

std::optional<FileError> StagedFile::Close() {
    std::optional<FileError> error = CloseHandle();
    if (!error) {
        std::lock_guard<std::mutex> guard(InProgressLock());
        if (interrupted_) {
            error = SystemError(EINTR);
        } else if (pending_) {
            error = Rename();
        }
    }
    if (error) Discard();
    return error;
}

std::optional<FileError> StagedFile::Rename() {
    if (!staged::RenameOnto(openPath_, finalPath_)) return file_io::ErrnoError();
    pending_ = false;
    RemoveTemp();
    return std::nullopt;
}

void StagedFile::Discard() {
    CloseHandle();
    std::lock_guard<std::mutex> guard(InProgressLock());
    RemoveTemp();
}

// With the lock held: the temporary file unless renamed, its folder, and
// this file's place in the list.
void StagedFile::RemoveTemp() {
    if (pending_) staged::Remove(openPath_);
    pending_ = false;
    if (!folder_.empty()) {
        // Empty by now, unless a library's own temporary file, made in it and
        // removed at once, is there at this moment, or (when an interruption
        // removes it) the library has just opened the temporary file by name
        // again. Not emptied by name: what its path holds may no longer be
        // the folder we made.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (staged::RemoveFolder(folder_, folderFd_)) break;
            if (errno == ENOTEMPTY) {
                staged::Remove(openPath_);
                // Ending, a writer the grace period did not see out may still
                // hold its library's temporary file there: the program ends
                // before it would remove it.
                if (ending) staged::EmptyFolder(folderFd_);
                std::this_thread::yield();
            } else if (errno == EBUSY) {
                // On Windows another program may look into it for a moment:
                // a virus scanner, the search indexer.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                break;
            }
        }
        folder_.clear();
    }
    // Closed last: openPath_ goes through it.
    if (folderFd_ >= 0) file_io::CloseFd(folderFd_);
    folderFd_ = -1;
    Delist();
}

bool StagedFile::Ending() { return ending; }

void RunUninterrupted(const std::function<void()>& work) {
    std::lock_guard<std::mutex> guard(InProgressLock());
    if (!ending) work();
}

void StagedFile::RemoveAllInProgress(std::chrono::milliseconds grace) {
    const auto deadline = std::chrono::steady_clock::now() + grace;
    std::unique_lock<std::mutex> guard(InProgressLock());
    ending = true;
    for (StagedFile* file = inProgress; file; file = file->next_) file->interrupted_ = true;
    // Each writer, its writes failing, discards its own file, closing first
    // whatever its library holds open in the folder.
    while (inProgress && std::chrono::steady_clock::now() < deadline) {
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        guard.lock();
    }
    while (StagedFile* file = inProgress) {
#ifdef _WIN32
        // Windows removes no file while it is open.
        if (const int fd = file->fd_.exchange(-1); fd >= 0) file_io::CloseFd(fd);
#endif
        file->RemoveTemp();
    }
}

}  // namespace flowarc
