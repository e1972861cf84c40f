// The staged file that replaces an output only when complete.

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
#include "output_reference.h"
#include "presenter/messages.h"
#include "text/spreadsheet_text.h"
#include "platform/staged_file.h"
#include "test_support.h"
#include "output/xlsx_writer.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::FrameBytes;
using test::FileNames;
using test::FullDiskSink;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::TempDir;
using test::WriteFileBytes;

TEST(StagedFile, ReplacesThePreviousFileOnlyWhenClosed) {
    TempDir dir;
    const std::string path = dir / "arch.csv";
    WriteFileBytes(path, "previous");
    {
        StagedFile file;
        ASSERT_FALSE(file.Create(path));
        EXPECT_EQ(fs::path(test::PathOf(file.TempPath())).parent_path(), dir.path());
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

}  // namespace
}  // namespace flowarc
