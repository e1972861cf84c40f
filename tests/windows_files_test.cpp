// Windows' own errors as the user reads them, and an output whose file
// another program holds, as Excel holds a workbook or a table it shows.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_io_platform.h"
#include "platform/staged_file.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::FileNames;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

constexpr const char* HeldReason = "файл открыт в другой программе";

TEST(WindowsErrors, EachReadsAsTheReasonTheUserIsGiven) {
    const struct {
        unsigned long code;
        const char* reason;
    } cases[] = {
        {ERROR_SHARING_VIOLATION, HeldReason},
        {ERROR_LOCK_VIOLATION, HeldReason},
        {ERROR_DISK_FULL, "на диске нет места"},
        {ERROR_HANDLE_DISK_FULL, "на диске нет места"},
        {ERROR_FILE_NOT_FOUND, "нет такого файла или папки"},
        {ERROR_PATH_NOT_FOUND, "нет такого файла или папки"},
        {ERROR_ACCESS_DENIED, "доступ запрещён"},
        {ERROR_WRITE_PROTECT, "файловая система доступна только для чтения"},
        {ERROR_FILENAME_EXCED_RANGE, "слишком длинное имя файла"},
        {ERROR_INVALID_NAME, "недопустимое имя файла"},
        {ERROR_TOO_MANY_OPEN_FILES, "открыто слишком много файлов"},
        // What no other reason fits.
        {ERROR_NOT_READY, "ошибка ввода-вывода"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(SystemErrorReason(file_io::ErrnoOfWindowsError(c.code)), c.reason);
    }
}

// Open as Excel keeps what it shows: no one else may read, write or rename it.
class HeldFile {
public:
    explicit HeldFile(const std::string& path)
        : handle_(CreateFileW(test::PathOf(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
    }
    ~HeldFile() { CloseHandle(handle_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    HANDLE handle_;
};

// Held from the start the output is refused before it is written; held only
// by the time it is complete, its rename fails: the same reason either way,
// the previous file kept and no temporary file left.
TEST(StagedFile, FileAnotherProgramHoldsIsReportedAsOpenThereAndKept) {
    TempDir dir;
    const std::string path = dir / "arch.xlsx";
    WriteFileBytes(path, "previous");
    {
        HeldFile held(path);
        StagedFile file;
        const auto error = file.Create(path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, HeldReason);
        EXPECT_EQ(FileNames(dir), std::vector<std::string>{"arch.xlsx"});
    }
    StagedFile file;
    ASSERT_FALSE(file.Create(path));
    ASSERT_FALSE(file.Write("new", 3));
    {
        HeldFile held(path);
        const auto error = file.Close();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, HeldReason);
    }
    EXPECT_EQ(ReadFileBytes(path), "previous");
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"arch.xlsx"});
}

}  // namespace
}  // namespace flowarc
