// The staged file that replaces an output only when complete.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "run/conversion_run.h"
#include "presenter/messages.h"
#include "platform/staged_file.h"
#include "test_support.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::FileNames;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

#ifdef _WIN32
// The accounts the folder's access entries let in, as SID texts.
std::vector<std::string> AllowedIn(const fs::path& folder) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<std::string> allowed;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        ADD_FAILURE() << "no access entries for " << test::Utf8(folder);
        return allowed;
    }
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        char* text = nullptr;
        if (ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
            allowed.emplace_back(text);
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    return allowed;
}

std::string ThisUser() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> info(size);
    GetTokenInformation(token, TokenUser, info.data(), size, &size);
    CloseHandle(token);
    char* text = nullptr;
    if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid, &text)) return {};
    std::string sid = text;
    LocalFree(text);
    return sid;
}
#endif

TEST(StagedFile, ReplacesThePreviousFileOnlyWhenClosed) {
    TempDir dir;
    const std::string path = dir / "arch.csv";
    WriteFileBytes(path, "previous");
    {
        StagedFile file;
        ASSERT_FALSE(file.Create(path));
        // In a folder of its own beside the output, which only its owner may enter.
        const fs::path folder = fs::path(test::PathOf(file.TempPath())).parent_path();
        EXPECT_EQ(folder.parent_path(), dir.path());
        EXPECT_EQ(test::Utf8(folder.filename()).rfind(".flowarc-", 0), 0u);
        EXPECT_EQ(test::Utf8(fs::path(test::PathOf(file.TempPath())).filename()), "part.csv");
#ifdef _WIN32
        EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
        // Under wine the system's own account shows besides, from the
        // folder's mode the entries became.
        const std::string user = ThisUser();
        const std::vector<std::string> allowed = AllowedIn(folder);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), user), allowed.end());
        for (const std::string& sid : allowed) EXPECT_TRUE(sid == user || sid == "S-1-5-18") << sid;
#else
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
#endif
        ASSERT_FALSE(file.Write("new ", 4));
        ASSERT_FALSE(file.Write("content", 7));
        EXPECT_EQ(ReadFileBytes(path), "previous") << "replaced before it was complete";
        EXPECT_EQ(FileNames(dir).size(), 2u);
        ASSERT_FALSE(file.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), "new content");
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"arch.csv"});
}

TEST(StagedFile, AbandonedOrDiscardedLeavesThePreviousFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir / "arch.xlsx";
    WriteFileBytes(path, "previous");
    {
        StagedFile abandoned;
        ASSERT_FALSE(abandoned.Create(path));
        ASSERT_FALSE(abandoned.Write("half", 4));
    }
    StagedFile discarded;
    ASSERT_FALSE(discarded.Create(path));
    ASSERT_FALSE(discarded.Write("half", 4));
    discarded.Discard();
    EXPECT_EQ(ReadFileBytes(path), "previous");
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"arch.xlsx"});
}

// Private folders that no process holds, as a killed program leaves them,
// are removed by the first staging in their folder; one in use is not.
TEST(StagedFile, LeftoverFoldersAreRemovedButNotOneInUse) {
    TempDir dir;
    const auto leftover = [&](const char* name) {
        fs::create_directory(dir.path() / name);
        WriteFileBytes((dir / name) + "/part.xlsx", "cut short");
        WriteFileBytes((dir / name) + "/xlsx_temp", "the library's");
    };
    leftover(".flowarc-Ab12cd");
    WriteFileBytes(dir / ".flowarc-notafolder", "someone's");
    StagedFile live;
    ASSERT_FALSE(live.Create(dir / "a.csv"));
    ASSERT_FALSE(live.Write("a", 1));
    EXPECT_FALSE(fs::exists(dir.path() / ".flowarc-Ab12cd"));
    ASSERT_EQ(FileNames(dir).size(), 2u);
    // Another folder string for the same folder: looked into again, as by
    // another program, while the first file's folder is in use.
    leftover(".flowarc-Ef34gh");
    StagedFile other;
    ASSERT_FALSE(other.Create((dir / ".") + "/b.csv"));
    EXPECT_EQ(FileNames(dir).size(), 3u) << "the folder in use was removed, or the leftover stays";
    EXPECT_FALSE(fs::exists(dir.path() / ".flowarc-Ef34gh"));
    ASSERT_FALSE(live.Close());
    ASSERT_FALSE(other.Close());
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{".flowarc-notafolder", "a.csv", "b.csv"}));
}

#ifdef _WIN32
// Where no private folder could be made the temporary file lies beside its
// output: one a process that has ended left, and that no one has open, goes
// as its folder would; one of a live process, one held open and others'
// files stay.
TEST(StagedFile, LeftoverFilesBesideTheOutputAreRemovedButNotOneInUse) {
    TempDir dir;
    const std::string live = std::to_string(GetCurrentProcessId());
    // Windows gives process ids in multiples of four, and never this one.
    const std::string gone = "4294967292";
    for (const std::string& name : {".flowarc-" + gone + "-7.a.xlsx", ".flowarc-" + gone + "-8.b.xlsx",
                                    ".flowarc-" + live + "-9.c.xlsx", ".flowarc-" + gone + "-x.d.xlsx",
                                    ".flowarc-" + gone + "-10"}) {
        WriteFileBytes(dir / name, "cut short");
    }
    const std::wstring held = (dir.path() / (".flowarc-" + gone + "-8.b.xlsx")).wstring();
    const HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    StagedFile file;
    ASSERT_FALSE(file.Create(dir / "e.csv"));
    ASSERT_FALSE(file.Close());
    CloseHandle(h);
    std::vector<std::string> kept = {".flowarc-" + gone + "-10", ".flowarc-" + gone + "-8.b.xlsx",
                                     ".flowarc-" + gone + "-x.d.xlsx", ".flowarc-" + live + "-9.c.xlsx", "e.csv"};
    std::vector<std::string> names = FileNames(dir);
    std::sort(kept.begin(), kept.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, kept);
}
#endif

// Interrupted while a library holds the temporary file open by its name, as
// libxlsxwriter holds the workbook it packs: Windows removes no file while
// it is open, so the clean-up waits for the writer, which, its file
// interrupted, closes and discards it; the clean-up returns with nothing
// left, and the output is not committed. What it says goes to standard
// error, and its exit status is 0 when all was as it should be.
[[noreturn]] void InterruptWhileAWriterHoldsItsFile() {
    std::vector<std::string> problems;
    {
        TempDir dir;
        const std::string path = dir / "arch.xlsx";
        WriteFileBytes(path, "previous");
        StagedFile file;
        if (file.Create(path) || file.CloseHandle()) {
            std::fputs("not staged\n", stderr);
            std::exit(1);
        }
        std::atomic<bool> held{false};
        std::optional<FileError> closed;
        std::thread writer([&] {
            std::ofstream byName(test::PathOf(file.OpenPath()), std::ios::binary);
            byName << "the workbook";
            byName.flush();
            held = true;
            // Its library packs on a while before it sees the interruption.
            while (!file.Interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            byName.close();
            closed = file.Close();
        });
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        StagedFile::RemoveAllInProgress(std::chrono::seconds(20));
        if (FileNames(dir) != std::vector<std::string>{"arch.xlsx"}) {
            problems.push_back("left when the clean-up returned: " + std::to_string(FileNames(dir).size()) + " names");
        }
        writer.join();
        if (!closed || closed->reason != SystemErrorReason(EINTR)) {
            problems.push_back("the writer's close said: " + (closed ? closed->reason : std::string("nothing")));
        }
        if (ReadFileBytes(path) != "previous") problems.push_back("the output was replaced");
        StagedFile after;
        const auto refused = after.Create(dir / "later.csv");
        if (!refused || refused->reason != SystemErrorReason(EINTR)) problems.push_back("a file was staged after it");
        if (FileNames(dir) != std::vector<std::string>{"arch.xlsx"}) problems.push_back("left at the end");
    }
    for (const std::string& problem : problems) std::fprintf(stderr, "%s\n", problem.c_str());
    std::exit(problems.empty() ? 0 : 1);
}

// In a process of its own: after the clean-up no file can be staged.
TEST(StagedFileDeathTest, InterruptionWaitsForAWriterThatHoldsItsFileOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InterruptWhileAWriterHoldsItsFile(), testing::ExitedWithCode(0), "");
}

#ifndef _WIN32
// Interrupted while a writer, not yet aware of it, has its library's own
// temporary file in the folder: the program ends before the writer could
// remove it, so the clean-up empties the folder itself.
[[noreturn]] void InterruptWhileALibraryFileLiesInTheFolder() {
    TempDir dir;
    const std::string path = dir / "arch.xlsx";
    WriteFileBytes(path, "previous");
    StagedFile file;
    if (file.Create(path) || file.Write("half", 4)) std::exit(2);
    const std::string folder = fs::path(file.TempPath()).parent_path();
    WriteFileBytes(folder + "/xlsx_temp", "the library's");
    StagedFile::RemoveAllInProgress();
    const std::vector<std::string> left = FileNames(dir);
    for (const std::string& name : left) std::fprintf(stderr, "left: %s\n", name.c_str());
    std::exit(left == std::vector<std::string>{"arch.xlsx"} && ReadFileBytes(path) == "previous" ? 0 : 1);
}

TEST(StagedFileDeathTest, InterruptionEmptiesTheFolderOfALibrarysFile) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(InterruptWhileALibraryFileLiesInTheFolder(), testing::ExitedWithCode(0), "");
}
#endif

TEST(StagedFile, WhatCannotBeReplacedIsRefusedWithTheReason) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.csv");
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir / "folder.csv", "это папка, а не файл"},
        {dir / "missing/arch.csv", "нет такого файла или папки"},
#ifndef _WIN32
        {"/dev/null", "это не обычный файл (канал, устройство или сокет)"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StagedFile file;
        const auto error = file.Create(c.path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, c.reason);
    }
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"folder.csv"});
}

#ifndef _WIN32
// The rename replaces a link at the output's path, whatever it points to;
// the file or folder it pointed to is left as it was.
TEST(StagedFile, LinkAtTheOutputPathIsReplacedNotWrittenThrough) {
    const struct {
        const char* name;
        void (*make)(const TempDir& dir);  // dir/target, if anything
    } cases[] = {
        {"to a file", [](const TempDir& dir) { WriteFileBytes(dir / "target", "someone else's"); }},
        {"to a folder", [](const TempDir& dir) { fs::create_directory(dir.path() / "target"); }},
        {"dangling", [](const TempDir&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        const fs::file_type before = fs::symlink_status(dir.path() / "target").type();
        fs::create_symlink("target", dir.path() / "arch.csv");
        StagedFile file;
        ASSERT_FALSE(file.Create(dir / "arch.csv"));
        ASSERT_FALSE(file.Write("new", 3));
        ASSERT_FALSE(file.Close());
        EXPECT_EQ(fs::symlink_status(dir.path() / "arch.csv").type(), fs::file_type::regular);
        EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), "new");
        EXPECT_EQ(fs::symlink_status(dir.path() / "target").type(), before);
        if (before == fs::file_type::regular) {
            EXPECT_EQ(ReadFileBytes(dir / "target"), "someone else's");
        }
    }
}

// Another user who may write to the output's folder (here it is open to all,
// without the sticky bit) replaces whatever temporary entry appears there
// with a link to a file of ours, before the temporary file is opened again by
// name, as a library that writes by file name does: the link must not be
// followed. Needs root, to act as that other user.
TEST(StagedFile, AnotherUserCannotRedirectTheTemporaryFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string victim = dir / "victim", output = dir / "arch.xlsx";
    WriteFileBytes(victim, "ours");
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    StagedFile file;
    ASSERT_FALSE(file.Create(output));
    ASSERT_FALSE(file.CloseHandle());

    const pid_t attacker = fork();
    if (attacker == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            if (name.empty() || name[0] != '.') continue;
            const std::string path = entry.path();
            std::error_code ignored;
            if (entry.is_directory(ignored)) {
                // Into the folder; else the folder itself moved away, and one
                // of the attacker's own in its place.
                for (const char* inner : {"part.xlsx", "part", "arch.xlsx"}) {
                    symlink(victim.c_str(), (path + "/" + inner).c_str());
                }
                if (rename(path.c_str(), (path + "-moved").c_str()) == 0 && mkdir(path.c_str(), 0777) == 0) {
                    for (const char* inner : {"part.xlsx", "part", "arch.xlsx"}) {
                        symlink(victim.c_str(), (path + "/" + inner).c_str());
                    }
                }
            } else if (unlink(path.c_str()) == 0) {
                symlink(victim.c_str(), path.c_str());
            }
        }
        _exit(0);
    }
    ASSERT_GT(attacker, 0);
    int status = 0;
    ASSERT_EQ(waitpid(attacker, &status, 0), attacker);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not be taken on";

    std::FILE* byName = std::fopen(file.OpenPath().c_str(), "wb");
    ASSERT_NE(byName, nullptr);
    std::fputs("the workbook", byName);
    ASSERT_EQ(std::fclose(byName), 0);
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(ReadFileBytes(victim), "ours") << "the temporary file was redirected";
    EXPECT_EQ(fs::symlink_status(output).type(), fs::file_type::regular);
    EXPECT_EQ(ReadFileBytes(output), "the workbook");
}
#endif

}  // namespace
}  // namespace flowarc
