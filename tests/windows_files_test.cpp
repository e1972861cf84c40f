// Windows' own errors as the user reads them, and an output whose file
// another program holds, as Excel holds a workbook or a table it shows.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/file_io_platform.h"
#include "platform/staged_file.h"
#include "platform/utf16.h"
#include "presenter/messages.h"
#include "presenter/summary_text.h"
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
        {ERROR_NOT_ENOUGH_MEMORY, "недостаточно памяти"},
        {ERROR_OUTOFMEMORY, "недостаточно памяти"},
        {ERROR_NO_SYSTEM_RESOURCES, "недостаточно памяти"},
        // A USB stick pulled out part way.
        {ERROR_NOT_READY, "устройство не готово или отключено"},
        {ERROR_DEVICE_REMOVED, "устройство не готово или отключено"},
        {ERROR_INVALID_HANDLE, "файловая система потеряла открытый файл"},
        {ERROR_CRC, "ошибка ввода-вывода"},
        {ERROR_FILE_TOO_LARGE, "превышен допустимый размер файла"},
        {ERROR_ALREADY_EXISTS, "файл уже существует"},
        {ERROR_DIR_NOT_EMPTY, "папка не пуста"},
        {ERROR_NOT_SUPPORTED, "операция не поддерживается файловой системой"},
        // A network share.
        {ERROR_BAD_NETPATH, "сервер недоступен по сети"},
        {ERROR_NETNAME_DELETED, "связь с сервером прервана"},
        {ERROR_NETWORK_ACCESS_DENIED, "доступ запрещён"},
        {ERROR_SEM_TIMEOUT, "истекло время ожидания ответа"},
        {ERROR_OPERATION_ABORTED, "операция отменена"},
        // What no errno stands for: Windows' own, by its code.
        {ERROR_INVALID_PARAMETER, "неизвестная ошибка Windows (код 87)"},
        {ERROR_FILE_CORRUPT, "неизвестная ошибка Windows (код 1392)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ReasonText(SystemError(file_io::ErrnoOfWindowsError(c.code))), c.reason);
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
        EXPECT_EQ(ReasonText(*error), HeldReason);
        // The word --summary=json gives a script for it.
        EXPECT_STREQ(ReasonToken(error->reason), "file_in_use");
        EXPECT_EQ(FileNames(dir), std::vector<std::string>{"arch.xlsx"});
    }
    StagedFile file;
    ASSERT_FALSE(file.Create(path));
    ASSERT_FALSE(file.Write("new", 3));
    {
        HeldFile held(path);
        const auto error = file.Close();
        ASSERT_TRUE(error);
        EXPECT_EQ(ReasonText(*error), HeldReason);
    }
    EXPECT_EQ(ReadFileBytes(path), "previous");
    EXPECT_EQ(FileNames(dir), std::vector<std::string>{"arch.xlsx"});
}

// The "\\?\" form, which the system takes at any length only as it stands:
// nothing in it is resolved any more, so it must already be the full path.
TEST(ExtendedLengthPath, FullPathsOfDrivesSharesRelativeNamesAndDotDot) {
    TempDir dir;
    wchar_t before[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    const std::wstring cwd = here;
    const std::wstring drive = cwd.substr(0, 2);
    const struct {
        std::wstring in, out;
    } cases[] = {
        {L"C:\\Данные\\a.bin", L"\\\\?\\C:\\Данные\\a.bin"},
        {L"C:/Данные/x/../a.bin", L"\\\\?\\C:\\Данные\\a.bin"},
        {L"C:\\Данные\\.\\.\\a.bin", L"\\\\?\\C:\\Данные\\a.bin"},
        {L"C:\\a\\..\\..\\b.bin", L"\\\\?\\C:\\b.bin"},  // not above the root
        {L"\\\\server\\share\\d\\a.bin", L"\\\\?\\UNC\\server\\share\\d\\a.bin"},
        {L"//server/share/d/../a.bin", L"\\\\?\\UNC\\server\\share\\a.bin"},
        {L"a.bin", L"\\\\?\\" + cwd + L"\\a.bin"},
        {L"d\\..\\e\\a.bin", L"\\\\?\\" + cwd + L"\\e\\a.bin"},
        {L"..\\a.bin", L"\\\\?\\" + cwd.substr(0, cwd.find_last_of(L'\\')) + L"\\a.bin"},
        {L"\\a.bin", L"\\\\?\\" + drive + L"\\a.bin"},  // the working folder's drive
        // As they stand: already in the form, or a device.
        {L"\\\\?\\C:\\x\\..\\a.bin", L"\\\\?\\C:\\x\\..\\a.bin"},
        {L"\\\\?\\UNC\\server\\share\\a.bin", L"\\\\?\\UNC\\server\\share\\a.bin"},
        {L"\\\\.\\COM1", L"\\\\.\\COM1"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtendedLengthPath(c.in), c.out) << Utf8(c.in);
    // Short, a path stays as the user named it; long, it takes the form.
    EXPECT_EQ(SystemPath("d\\a.bin"), L"d\\a.bin");
    const std::string longName = std::string(250, 'x') + ".bin";
    EXPECT_EQ(SystemPath(longName), L"\\\\?\\" + cwd + L"\\" + Wide(longName));
    SetCurrentDirectoryW(before);
}

}  // namespace
}  // namespace flowarc
