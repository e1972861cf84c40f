#define _CRT_RAND_S

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/file_io_platform.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "platform/utf16.h"

namespace flowarc::staged {
namespace {

// Another program has the file open and lets no one rename or delete it,
// as Excel holds a workbook it shows.
bool Held(const std::wstring& path) {
    const HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// What a private folder is made with: a descriptor whose one access entry,
// inherited by all made in it, is this user's, and no other's from the
// folder around it. None when the process's user cannot be told.
PSECURITY_DESCRIPTOR MakeDescriptor() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool known = size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    wchar_t* text = nullptr;
    if (!known || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        return nullptr;
    }
    const std::wstring sddl = std::wstring(L"D:P(A;OICI;FA;;;") + text + L")";
    LocalFree(text);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    return descriptor;
}

// Kept for the process's life.
PSECURITY_DESCRIPTOR PrivateDescriptor() {
    static const PSECURITY_DESCRIPTOR descriptor = MakeDescriptor();
    return descriptor;
}

// The folder held is a folder, not a junction someone who may remove what
// the output's folder holds put in its place, to send the file into a
// folder of their choosing: the one link Windows lets any user make. (Not
// told by its owner: on a share the server may name the owner otherwise.)
bool PlainFolder(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(folder, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Six letters or digits, as mkdtemp's, in one case: Windows' names ignore it.
std::string RandomName() {
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name(6, 'a');
    for (char& c : name) {
        unsigned int r = 0;
        if (rand_s(&r) != 0) r = static_cast<unsigned int>(GetTickCount64() * 2'654'435'761u);
        c = Letters[r % 36];
    }
    return name;
}

// A file moved keeps the access entries it was made with, here the private
// folder's; an empty list that is not protected has it inherit its new
// folder's instead, as a file made there would. Should the volume refuse,
// the output is complete all the same, open to this user.
void InheritFromFolder(const std::wstring& path) {
    ACL empty;
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return;
    std::wstring name = path;
    SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                          &empty, nullptr);
}

// A temporary file laid beside its output (StagedTempPath) by a process
// that has ended and that no one holds open: ".flowarc-PID-N.NAME".
bool LeftoverBeside(const wchar_t* name) {
    const wchar_t* at = name + 9;
    DWORD pid = 0;
    const wchar_t* digits = at;
    while (*at >= L'0' && *at <= L'9') pid = pid * 10 + static_cast<DWORD>(*at++ - L'0');
    if (at == digits || at - digits > 10 || *at++ != L'-') return false;
    digits = at;
    while (*at >= L'0' && *at <= L'9') ++at;
    if (at == digits || *at++ != L'.' || *at == L'\0') return false;
    // A process id Windows may have given anew since is taken as alive: the
    // file stays, never one of a live run.
    if (const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
        const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
        CloseHandle(process);
        return ended;
    }
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

}  // namespace

int CreateNew(const std::string& path) {
    return _wopen(SystemPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

bool RenameOnto(const std::string& from, const std::string& to) {
    const std::wstring target = SystemPath(to);
    if (MoveFileExW(SystemPath(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        InheritFromFolder(target);
        return true;
    }
    DWORD error = GetLastError();
    // Replacing a file another program holds, wine says "access denied" (and
    // Windows may): the file itself then says which it is.
    if (error == ERROR_ACCESS_DENIED && Held(target)) error = ERROR_SHARING_VIOLATION;
    errno = file_io::ErrnoOfWindowsError(error);
    return false;
}

void Remove(const std::string& path) { DeleteFileW(SystemPath(path).c_str()); }

std::optional<FileError> NotReplaceable(const std::string& path) {
    const std::wstring wide = SystemPath(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return SystemError(EISDIR);
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return SystemError(ENXIO);
    // Said before the output is written, not after, when its rename fails.
    if (Held(wide)) return FileError{Reason::HeldByAnotherProgram};
    return std::nullopt;
}

unsigned ProcessId() { return static_cast<unsigned>(GetCurrentProcessId()); }

int MakePrivateFolder(const std::string& path, std::string& folder, std::string& reach) {
    const PSECURITY_DESCRIPTOR descriptor = PrivateDescriptor();
    if (!descriptor) {
        errno = ENOSYS;
        return -1;
    }
    const std::string prefix = FolderPart(path);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string made = prefix + ".flowarc-" + RandomName();
        const std::wstring wide = SystemPath(made);
        if (!CreateDirectoryW(wide.c_str(), &attributes)) {
            const DWORD error = GetLastError();
            if (error == ERROR_ALREADY_EXISTS) continue;
            // A folder its users may add files to but not folders, or a
            // volume that takes no access entries: beside the output.
            if (error == ERROR_ACCESS_DENIED || error == ERROR_NOT_SUPPORTED ||
                error == ERROR_INVALID_SECURITY_DESCR || error == ERROR_INVALID_PARAMETER) {
                errno = ENOSYS;
            } else {
                errno = file_io::ErrnoOfWindowsError(error);
            }
            return -1;
        }
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN);
        // Held without its deletion shared, it can be neither renamed nor
        // removed while the output is written, so its path keeps reaching it.
        // (A handle that may only read attributes would hold nothing.)
        const HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        int error = 0;
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD failure = GetLastError();
            // Another run, before it was held, took it for a leftover
            // (RemoveLeftovers) and is removing it: another folder.
            if (failure == ERROR_SHARING_VIOLATION || failure == ERROR_FILE_NOT_FOUND ||
                failure == ERROR_ACCESS_DENIED) {
                RemoveDirectoryW(wide.c_str());
                continue;
            }
            error = file_io::ErrnoOfWindowsError(failure);
        } else if (!PlainFolder(h)) {
            error = EEXIST;
        }
        const int fd = error != 0 ? -1 : _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDONLY);
        if (fd < 0) {
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            // Not a junction's target: RemoveDirectoryW takes away the link.
            RemoveDirectoryW(wide.c_str());
            errno = error != 0 ? error : EMFILE;
            return -1;
        }
        // Out of memory here, the folder is not left behind. Named so to the
        // libraries that open the file inside, which take the name as it stands.
        try {
            folder = made;
            reach = Utf8(SystemPath(made));
        } catch (...) {
            _close(fd);
            RemoveDirectoryW(wide.c_str());
            folder.clear();
            throw;
        }
        return fd;
    }
    errno = EEXIST;
    return -1;
}

void RemoveLeftovers(const std::string& path) {
    const std::wstring prefix = Wide(FolderPart(path));
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        FindFirstFileExW((prefix + L".flowarc-*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (!LeftoverBeside(found.cFileName)) continue;
            // Opened sharing nothing: refused while anyone has it open.
            const std::wstring file = prefix + found.cFileName;
            const HANDLE h = CreateFileW(file.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (h == INVALID_HANDLE_VALUE) continue;
            BY_HANDLE_FILE_INFORMATION info{};
            const bool plain = GetFileInformationByHandle(h, &info) &&
                               (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
            FILE_DISPOSITION_INFO disposition{TRUE};
            const bool marked =
                plain && SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
            CloseHandle(h);
            // Where its handle's deletion did not take it (wine), by its name.
            if (plain && !marked) DeleteFileW(file.c_str());
            continue;
        }
        if (wcslen(found.cFileName) != 15) continue;
        const std::wstring folder = prefix + found.cFileName;
        // What it holds, listed before the folder is held: a search opens
        // the folder without sharing the deletion the hold asks for.
        std::vector<std::wstring> files;
        WIN32_FIND_DATAW file{};
        if (const HANDLE inside = FindFirstFileW((folder + L"\\*").c_str(), &file); inside != INVALID_HANDLE_VALUE) {
            do {
                if ((file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) files.push_back(folder + L"\\" + file.cFileName);
            } while (FindNextFileW(inside, &file));
            FindClose(inside);
        }
        // A live process holds its folder open without sharing its deletion:
        // the folder opened for deletion is one no process holds. (A folder
        // made but not yet held is no longer made: its process, refused it,
        // makes another.)
        const HANDLE h = CreateFileW(folder.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) continue;
        if (PlainFolder(h)) {
            for (const std::wstring& name : files) DeleteFileW(name.c_str());
            FILE_DISPOSITION_INFO disposition{TRUE};
            SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
            CloseHandle(h);
            // Where its handle's deletion did not take it (wine), by its name.
            RemoveDirectoryW(folder.c_str());
            continue;
        }
        CloseHandle(h);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void EmptyFolder(int) {}

bool RemoveFolder(const std::string& folder, int& handle) {
    if (handle >= 0) _close(handle);
    handle = -1;
    if (RemoveDirectoryW(SystemPath(folder).c_str())) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    errno = error == ERROR_DIR_NOT_EMPTY ? ENOTEMPTY : file_io::ErrnoOfWindowsError(error);
    return false;
}

}  // namespace flowarc::staged
