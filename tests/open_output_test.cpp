// Every output through its writer: several formats in one run, names outside
// ASCII, what cannot be written in each output's words, and the same bytes
// under a comma-decimal locale.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "run/conversion_run.h"
#include "output/csv_writer.h"
#include "output/open_output.h"
#include "presenter/messages.h"
#include "csv_fixture.h"
#include "test_support.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::FrameBytes;
using test::FileNames;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::TempDir;
using test::WriteFileBytes;

using test::csv::ArchiveBytes;
using test::csv::Bytes;
using test::csv::CoreCsv;
using test::csv::Reading;

TEST(ConvertArchive, SeveralFormatsInOrderEachBesideTheArchive) {
    TempDir dir;
    WriteFileBytes(dir / "arch.bin", ArchiveBytes());
    ArchiveConverter converter;
    RecordingView view;
    const OutputFormat formats[] = {OutputFormat::Xlsx, OutputFormat::Csv, OutputFormat::Table};
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    const std::vector<std::string> calls = {"begin " + (dir / "arch.xlsx"), "progress", "end",
                                            "begin " + (dir / "arch.csv"),  "progress", "end",
                                            "begin " + (dir / "arch.txt"),  "progress", "end"};
    EXPECT_EQ(view.calls, calls);
    EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), CoreCsv(ArchiveBytes()));
    EXPECT_EQ(ReadFileBytes(dir / "arch.xlsx").substr(0, 2), "PK");
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"arch.bin", "arch.csv", "arch.txt", "arch.xlsx"}));
}

// libxlsxwriter's names are UTF-8; on Windows they must not go through the
// ANSI code page, nor the folder become the working folder. The longest
// name a folder takes still leaves room for the temporary file's, which is
// short whatever the output's; and the library packs the workbook through
// the name the staged file gives it.
TEST(ConvertArchive, WorkbookAndCsvInAFolderOutsideAsciiAndUnderTheLongestName) {
    const struct {
        const char* folder;
        std::string name;
    } cases[] = {
        {"папка", "журнал"},
        {"", std::string(250, 'n')},  // "nnn…n.xlsx": 255 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        TempDir dir;
        const std::string folder = *c.folder ? dir / c.folder : test::Utf8(dir.path());
        if (*c.folder) fs::create_directory(test::PathOf(folder));
        const std::string archive = folder + "/" + c.name + ".bin";
        WriteFileBytes(archive, ArchiveBytes());
        const fs::path cwd = fs::current_path();
        ArchiveConverter converter;
        RecordingView view;
        const OutputFormat formats[] = {OutputFormat::Xlsx, OutputFormat::Csv};
        converter.ConvertArchive(archive, view, formats);
        EXPECT_TRUE(view.failures.empty()) << view.failures.front();
        EXPECT_EQ(ReadFileBytes(OutputPathFor(archive, ".xlsx")).substr(0, 2), "PK");
        EXPECT_EQ(ReadFileBytes(OutputPathFor(archive, ".csv")), CoreCsv(ArchiveBytes()));
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(test::PathOf(folder))) ++files;
        EXPECT_EQ(files, 3u);
        EXPECT_EQ(fs::current_path(), cwd);
    }
}

TEST(ConvertArchive, OutputsThatCannotBeWrittenAreReportedInTheirOwnWords) {
    TempDir dir;
    WriteFileBytes(dir / "arch.bin", ArchiveBytes());
    WriteFileBytes(dir / "arch.csv", "previous");
    fs::create_directory(dir.path() / "arch.xlsx");
    ArchiveConverter converter;
    RecordingView view;
    const OutputFormat formats[] = {OutputFormat::Xlsx};
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_EQ(view.failures[0], "Не удалось записать файл Excel \"" + (dir / "arch.xlsx") + "\": это папка, а не файл");
    EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), "previous");

    // An archive named like the output is never written over.
    WriteFileBytes(dir / "named.csv", ArchiveBytes());
    RecordingView refused;
    const OutputFormat csv[] = {OutputFormat::Csv};
    converter.ConvertArchive(dir / "named.csv", refused, csv);
    EXPECT_EQ(refused.failures,
              std::vector<std::string>{"Файл CSV \"" + (dir / "named.csv") +
                                       "\" совпадает с архивным файлом: архив не перезаписан"});
    EXPECT_EQ(ReadFileBytes(dir / "named.csv"), ArchiveBytes());
}

// libxlsxwriter's own English never reaches the user: its failure to pack
// the workbook into a temporary file that has become a folder is the
// system's reason, and it prints nothing.
TEST(ConvertArchive, WorkbookTheLibraryCannotPackIsToldInTheSystemsWordsAndPrintsNothing) {
    TempDir dir;
    const std::string path = dir / "arch.xlsx";
    WriteFileBytes(path, "previous");
    FileError error;
    const auto writer = OpenOutput(OutputFormat::Xlsx, path, error, "arch.bin");
    ASSERT_TRUE(writer) << ReasonText(error);
    // The temporary file, wherever beside the workbook it is.
    fs::path temp;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (entry.is_regular_file() && entry.path().filename() != "arch.xlsx") temp = entry.path();
    }
    ASSERT_FALSE(temp.empty());
    fs::remove(temp);
    fs::create_directory(temp);
    ArchiveConverter converter;
    RecordingView view;
    testing::internal::CaptureStderr();
    converter.ConvertArchiveBytes(Bytes(ArchiveBytes()), *writer, view, path, OutputFormat::Xlsx);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
#ifdef _WIN32
    const char* reason = "доступ запрещён";
#else
    const char* reason = "это папка, а не файл";
#endif
    EXPECT_EQ(view.failures, std::vector<std::string>{OutputWriteFailedText(OutputFormat::Xlsx, path, reason)});
    EXPECT_EQ(ReadFileBytes(path), "previous");
}

#ifndef _WIN32
// Under a locale whose decimal point is ',', the outputs are as under "C":
// Qt sets the user's locale when a window starts.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU.UTF-8 locale (scripts/test makes it)";
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        // The C library does format with a comma now.
        ASSERT_STREQ(text, "1,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

    std::string previous_;
};

TEST_F(CommaLocale, TableCsvAndWorkbookAreTheSameAsUnderC) {
    TempDir dir;
    const std::string archive = MakeArchive(24, {Reading(0, 12.345678f), Reading(1, -0.000001f), Reading(2, 1e20f)});
    WriteFileBytes(dir / "arch.bin", archive);
    const OutputFormat formats[] = {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Xlsx};
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    ASSERT_TRUE(view.failures.empty());
    const std::string table = ReadFileBytes(dir / "arch.txt"), csv = ReadFileBytes(dir / "arch.csv");
    fs::rename(test::PathOf(dir / "arch.xlsx"), test::PathOf(dir / "comma.xlsx"));

    std::setlocale(LC_ALL, "C");
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    EXPECT_EQ(table, ReadFileBytes(dir / "arch.txt"));
    EXPECT_EQ(csv, ReadFileBytes(dir / "arch.csv"));
    EXPECT_NE(table.find("12.345678"), std::string::npos);
    const std::string compare = std::string(FLOWARC_PYTHON) + " " + FLOWARC_COMPARE_WORKBOOKS + " '" +
                                (dir / "arch.xlsx") + "' '" + (dir / "comma.xlsx") + "' >/dev/null";
    EXPECT_EQ(std::system(compare.c_str()), 0) << compare;
}
#endif

}  // namespace
}  // namespace flowarc
