// Every allocation of a run may fail: a run whose nth allocation fails (or
// every one from the nth on, as a memory limit does), for every n, converts
// each output or says "недостаточно памяти" of it, never crashes, never
// replaces a previous workbook or CSV file with a part of one, and leaves
// nothing behind. The allocator is tests/failing_allocator.h's; the
// end-to-end runs under a real memory limit are cli_bad_input_test.cpp's
// (CliOutOfMemory) and scripts/memory-sweep.

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <optional>

#include "failing_allocator.h"
#include "output/zip_check.h"
#include "test_support.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::FailAllocations;
using test::FrameBytes;
using test::ReadFileBytes;
using test::RecordingView;
using test::StopFailingAllocations;
using test::TempDir;
using test::WriteFileBytes;

constexpr const char* OutOfMemory = "недостаточно памяти";

// A few hours of readings over two days, one frame without a valid time, two
// units: every sheet of the workbook has rows.
std::string SmallArchive() {
    std::vector<FrameBytes> frames;
    for (std::uint8_t k = 0; k < 12; ++k) {
        FrameBytes f;
        f.year = 2024;
        f.month = 3;
        f.day = static_cast<std::uint8_t>(9 + k / 6);
        f.hour = static_cast<std::uint8_t>(k * 4 % 24);
        f.min = k;
        f.sec = static_cast<std::uint8_t>(k * 5);
        f.flowBits = 0x3F800000u + k * 0x1234u;  // 1.0 and on
        f.errorHigh = k == 3 ? 0x0100 : 0;
        f.unit = k < 8 ? 1 : 2;
        frames.push_back(f);
    }
    frames[5].month = 13;
    return test::MakeArchive(32, frames);
}

// What a test compares of an output: the bytes of the table and of the CSV
// file; a workbook's entries and their sizes, as its bytes carry the time it
// was made. Nothing when there is no file.
std::optional<std::string> Content(OutputFormat format, const std::string& path) {
    if (!fs::exists(path)) return std::nullopt;
    if (format != OutputFormat::Xlsx) return ReadFileBytes(path);
    std::optional<FileError> error;
    const auto entries = ReadZipDirectory(path, error);
    if (!entries) return ReadFileBytes(path);
    std::string listed;
    for (const ZipEntry& e : *entries) listed += e.name + " " + std::to_string(e.size) + "\n";
    return listed;
}

// Each output alone, so that the table's 131,071 lines are written only in
// the runs of its own allocations.
class AllocationFailure : public testing::TestWithParam<OutputFormat> {};

TEST_P(AllocationFailure, OutputIsWrittenOrToldOutOfMemoryWhicheverAllocationFails) {
    const OutputFormat format = GetParam();
    const OutputFormat formats[] = {format};
    ArchiveConverter converter;
    ASSERT_TRUE(converter.HasImage());
    TempDir dir;
    const std::string archive = dir / "arch.arc";
    const std::string output = OutputPathFor(archive, OutputExtension(format));
    const std::string name = fs::path(output).filename();
    WriteFileBytes(archive, SmallArchive());
    // The table is written in place: no previous one stays (a failed one
    // holds the table's first bytes at most); a staged output keeps the
    // previous file.
    const bool staged = format != OutputFormat::Table;
    const std::string previous = "the previous output";
    const auto setUp = [&] {
        fs::remove(output);
        if (staged) WriteFileBytes(output, previous);
    };

    // The output as it should be; then, from the same start as every run
    // below (what is done once in a process done by now), how many
    // allocations a run makes.
    std::optional<std::string> whole;
    std::size_t total = 0;
    for (int run = 0; run < 2; ++run) {
        setUp();
        RecordingView view;
        FailAllocations(0, false);
        converter.ConvertArchive(archive, view, formats);
        total = StopFailingAllocations();
        ASSERT_TRUE(view.failures.empty()) << view.failures[0];
        whole = Content(format, output);
        ASSERT_TRUE(whole && *whole != previous);
    }
    ASSERT_GT(total, 10u) << "the allocator counts nothing";
    std::cout << "a run of this output allocates " << total << " times\n";

    for (const bool onward : {false, true}) {
        for (std::size_t n = 1; n <= total + 1 && !HasFailure(); ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + (onward ? " and every one after it" : " alone") +
                         " fails");
            setUp();
            RecordingView view;
            bool thrown = false;
            FailAllocations(n, onward);
            try {
                converter.ConvertArchive(archive, view, formats);
            } catch (const std::bad_alloc&) {
                // flowarc-cli and the windows say "недостаточно памяти" of the archive.
                thrown = true;
            }
            const std::size_t asked = StopFailingAllocations();

            for (const std::string& failure : view.failures) {
                EXPECT_NE(failure.find(std::string(": ") + OutOfMemory), std::string::npos) << failure;
            }
            ASSERT_LE(view.outcomes.size(), 1u);
            const bool told = !view.outcomes.empty();
            const bool written = told && view.outcomes[0].result == OutputOutcome::Result::Written;
            if (told && !written) {
                EXPECT_EQ(view.outcomes[0].result, OutputOutcome::Result::Failed);
                EXPECT_EQ(ReasonText(view.outcomes[0].error), OutOfMemory);
            }
            const std::optional<std::string> now = Content(format, output);
            if (written) {
                EXPECT_TRUE(now == whole) << "told written, not whole";
            } else if (!staged) {
                EXPECT_TRUE(!now || whole->compare(0, now->size(), *now) == 0) << "a table of other bytes";
            } else if (thrown && !told) {
                // Ended by std::bad_alloc, perhaps just after it was put in place.
                EXPECT_TRUE(now == previous || now == whole) << "the previous file replaced by a part";
            } else {
                EXPECT_TRUE(now == previous) << "the previous file replaced";
            }
            std::vector<std::string> expected = {"arch.arc"};
            if (now) expected.push_back(name);
            EXPECT_EQ(test::FileNames(dir), expected);
            if (n > total) {
                EXPECT_TRUE(written && !thrown);
                EXPECT_EQ(asked, total);
            }
        }
    }

    // Whatever failed before, the converter writes it in full again.
    setUp();
    RecordingView view;
    converter.ConvertArchive(archive, view, formats);
    EXPECT_TRUE(view.failures.empty());
    EXPECT_TRUE(Content(format, output) == whole);
}

INSTANTIATE_TEST_SUITE_P(EachOutput, AllocationFailure,
                         testing::Values(OutputFormat::Table, OutputFormat::Csv, OutputFormat::Xlsx),
                         [](const testing::TestParamInfo<OutputFormat>& format) {
                             return std::string(OutputFormatName(format.param));
                         });

}  // namespace
}  // namespace flowarc
