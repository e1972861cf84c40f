/*
 * Tests the planning of a batch's outputs. FindSharedOutputs reports each archive and format whose
 * output path an earlier archive already writes (Out), or whose output is another archive of the
 * batch (Arc), with that other archive's index. FirstNamings keeps only the first path that names
 * each archive. Each case builds its files in a fresh temporary folder and compares the reported
 * tuples, in order, with the expected ones. Dot-dot and dot segments and, off Windows, linked
 * folders all reach one file, and case is ignored only on Windows.
 */
#include "run/output_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <tuple>

#include "test_support.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFileBytes;
// One-letter aliases keep each case row on a single line.
constexpr OutputFormat T = OutputFormat::Table, X = OutputFormat::Xlsx, C = OutputFormat::Csv;
// Out: the same output as another archive's; Arc: the output path is another archive of the batch.
constexpr SharedOutput::Kind Out = SharedOutput::Kind::Output, Arc = SharedOutput::Kind::Archive;

// One case: archive paths relative to the temporary folder, the formats asked for, an optional
// hook run before the archives are written, and the expected tuples in the order FindSharedOutputs
// gives them.
struct PlanCase {
    const char* name;
    std::vector<std::string> archives;  // in the case's folder
    std::vector<OutputFormat> formats;
    // May make folders, links or files; an archive path it has already made is left as it is.
    std::function<void(const TempDir&)> prepare;
    // Archive, format, why, the other archive.
    std::vector<std::tuple<std::size_t, OutputFormat, SharedOutput::Kind, std::size_t>> shared;
    // Empty means each output goes beside its archive, and Check then passes an empty folder.
    const char* outputFolder = "";  // in the case's folder; none: beside the archives
};
using Shared = decltype(PlanCase::shared);

#ifdef _WIN32
// Names that differ only in case reach one file here, so the cases' expectations branch on this.
constexpr bool CaseBlind = true;
#else
constexpr bool CaseBlind = false;  // the test's folder tells "A" from "a"
#endif

void Folders(const TempDir& dir) {
    fs::create_directory(dir.path() / "x");
    fs::create_directory(dir.path() / "y");
}

// The archives the case names exist, as a batch's archives do.
void Check(const PlanCase& c) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.prepare) c.prepare(dir);
    std::vector<std::string> archives;
    for (const std::string& a : c.archives) {
        archives.push_back(dir / a);
        // symlink_status sees a link made by the hook even when its target is missing, so the link
        // is never written through or replaced.
        if (!fs::exists(fs::symlink_status(test::PathOf(archives.back())))) WriteFileBytes(archives.back(), "archive");
    }
    const std::string folder = *c.outputFolder ? dir / c.outputFolder : std::string();
    Shared shared;
    for (const SharedOutput& s : FindSharedOutputs(archives, c.formats, folder)) {
        shared.emplace_back(s.archive, s.format, s.kind, s.otherArchive);
        // The reported path must be exactly what OutputPathIn builds for that archive and format
        // in the folder.
        EXPECT_EQ(s.path, OutputPathIn(folder, archives[s.archive], OutputExtension(s.format)));
    }
    // The vectors are compared in order, so the order of the reports is checked too.
    EXPECT_EQ(shared, c.shared);
}

// Each Out tuple names the earliest writer. For example, a.bin, a.dat, b.bin and a.x with the
// table all give a.txt at indices 0, 1 and 3, so both 1 and 3 point to 0, and 3 does not point to
// 1.
TEST(FindSharedOutputs, LaterArchivesAreNamedForEachOutputAnEarlierOneWrites) {
    const PlanCase cases[] = {
        {"another extension", {"a.bin", "a.dat"}, {T}, nullptr, {{1, T, Out, 0}}},
        {"names of a dot and an extension", {".hidden", ".other"}, {C, X}, nullptr, {{1, C, Out, 0}, {1, X, Out, 0}}},
        {"one archive twice", {"a.bin", "./a.bin"}, {T, X}, nullptr, {{1, T, Out, 0}, {1, X, Out, 0}}},
        {"the first is named, not another later one", {"a.bin", "a.dat", "b.bin", "a.x"}, {T}, nullptr,
         {{1, T, Out, 0}, {3, T, Out, 0}}},
        {"one name in two folders", {"x/a.bin", "y/a.bin"}, {T, C}, Folders, {}},
        {"a dot-dot path", {"x/a.bin", "y/../x/a.dat"}, {C}, Folders, {{1, C, Out, 0}}},
        {"names in another case", {"A.bin", "a.dat"}, {T}, nullptr, CaseBlind ? Shared{{1, T, Out, 0}} : Shared{}},
        {"one output folder for two folders' archives", {"x/a.bin", "y/a.dat", "y/b.bin"}, {T, C}, Folders,
         {{1, T, Out, 0}, {1, C, Out, 0}}, "x"},
#ifndef _WIN32
        {"a linked folder",
         {"x/a.bin", "l/a.dat"},
         {T, C},
         [](const TempDir& dir) {
             Folders(dir);
             // The relative target x makes l/a.dat's outputs the same files as x/a.bin's.
             fs::create_directory_symlink("x", dir.path() / "l");
         },
         {{1, T, Out, 0}, {1, C, Out, 0}}},
        // Every output replaces what its path holds, links included: two
        // paths that reach one existing file are two outputs.
        {"hard-linked outputs",
         {"x.bin", "y.bin"},
         {T, C},
         [](const TempDir& dir) {
             // Both table paths and both CSV paths reach one existing file, yet nothing is
             // reported.
             WriteFileBytes(dir / "x.txt", "old");
             fs::create_hard_link(dir.path() / "x.txt", dir.path() / "y.txt");
             WriteFileBytes(dir / "x.csv", "old");
             fs::create_hard_link(dir.path() / "x.csv", dir.path() / "y.csv");
         },
         {}},
        {"a table linked to another's CSV file",
         {"b.bin", "a.bin"},
         {C, T},
         [](const TempDir& dir) {
             WriteFileBytes(dir / "b.csv", "old");
             // b's CSV file and a's table reach one file through the link, still with no report.
             fs::create_symlink("b.csv", dir.path() / "a.txt");
         },
         {}},
#endif
    };
    for (const PlanCase& c : cases) Check(c);
}

// Converting an archive whose output is another archive of the batch would
// destroy that one, before or after it is read: the output is refused,
// whichever comes first; its own archive as an output is the run's to refuse.
TEST(FindSharedOutputs, AnOutputThatIsAnotherArchiveOfTheBatchIsRefusedNamingIt) {
    // For a.bin and a.txt with T and C, a.bin's table a.txt is archive 1, giving {0,T,Arc,1}, and
    // a.txt's CSV a.csv is a.bin's CSV, giving {1,C,Out,0}.
    const PlanCase cases[] = {
        {"a later archive", {"a.bin", "a.txt"}, {T, C}, nullptr, {{0, T, Arc, 1}, {1, C, Out, 0}}},
        {"an earlier archive", {"a.csv", "a.bin"}, {T, C}, nullptr, {{1, T, Out, 0}, {1, C, Arc, 0}}},
        {"each format", {"a.bin", "a.txt", "a.xlsx", "a.csv"}, {T, X, C}, nullptr,
         {{0, T, Arc, 1}, {0, X, Arc, 2}, {0, C, Arc, 3}, {1, X, Arc, 2}, {1, C, Arc, 3}, {2, T, Arc, 1},
          {2, C, Arc, 3}, {3, T, Arc, 1}, {3, X, Arc, 2}}},
        // Written by neither, it is no one's shared output.
        {"the output of two archives", {"a.bin", "a.dat", "a.txt"}, {T}, nullptr, {{0, T, Arc, 2}, {1, T, Arc, 2}}},
        {"an archive twice, as itself", {"a.txt", "./a.txt"}, {T}, nullptr, {}},
        {"a dot-dot path", {"x/a.bin", "y/../x/a.txt"}, {T}, Folders, {{0, T, Arc, 1}}},
        {"names in another case", {"a.bin", "A.TXT"}, {T}, nullptr, CaseBlind ? Shared{{0, T, Arc, 1}} : Shared{}},
        {"in the output folder", {"x/a.bin", "y/a.txt", "y/b.bin"}, {T}, Folders, {{0, T, Arc, 1}}, "y"},
#ifndef _WIN32
        {"through a linked folder", {"x/a.bin", "l/a.txt"}, {T}, [](const TempDir& dir) {
             Folders(dir);
             // l points to y, so l/a.txt is y/a.txt and x/a.bin's table x/a.txt is not it.
             fs::create_directory_symlink("y", dir.path() / "l");
         },
         {}},
        {"an archive through a linked folder", {"x/a.bin", "l/a.csv"}, {C}, [](const TempDir& dir) {
             Folders(dir);
             // l points to x, so l/a.csv is the CSV file x/a.bin would write.
             fs::create_directory_symlink("x", dir.path() / "l");
         },
         {{0, C, Arc, 1}}},
        // The same file by another name: the run's own check of an output
        // against its archive goes by the file too.
        {"hard-linked to an archive",
         {"a.bin", "b.arc"},
         {T, C},
         [](const TempDir& dir) {
             // Written here first, so Check leaves it as it is; the two outputs below are this
             // same file.
             WriteFileBytes(dir / "b.arc", "archive");
             fs::create_hard_link(dir.path() / "b.arc", dir.path() / "a.txt");
             fs::create_hard_link(dir.path() / "b.arc", dir.path() / "a.csv");
         },
         {{0, T, Arc, 1}, {0, C, Arc, 1}}},
        {"a link to an archive", {"a.bin", "b.arc"}, {X}, [](const TempDir& dir) {
             // A link named as a.bin's workbook, pointing at archive 1.
             fs::create_symlink("b.arc", dir.path() / "a.xlsx");
         },
         {{0, X, Arc, 1}}},
#endif
    };
    for (const PlanCase& c : cases) Check(c);
}

// FirstNamings returns the indices of the paths that first name each file, keeping their order.
TEST(FirstNamings, AnArchiveNamedAgainByAnotherPathIsLeftOut) {
    TempDir dir;
    Folders(dir);
    for (const char* name : {"x/a.bin", "x/b.bin", "y/a.bin"}) WriteFileBytes(dir / name, "archive");
#ifndef _WIN32
    // Made once for every case below; link.bin is a link to a file, yet it counts as an archive of
    // its own.
    fs::create_directory_symlink("x", dir.path() / "l");
    fs::create_symlink("a.bin", dir.path() / "x" / "link.bin");
#endif
    const struct {
        const char* name;
        std::vector<std::string> archives;  // in the case's folder
        std::vector<std::size_t> first;
    } cases[] = {
        {"each once", {"x/a.bin", "x/b.bin", "y/a.bin"}, {0, 1, 2}},
        {"dots and doubled separators", {"x/a.bin", "./x//a.bin", "y/../x/a.bin", "x/b.bin"}, {0, 3}},
        {"a later naming first", {"x/b.bin", "x/a.bin", "x/./b.bin"}, {0, 1}},
        {"another case", {"x/a.bin", "x/A.BIN"}, CaseBlind ? std::vector<std::size_t>{0} : std::vector<std::size_t>{0, 1}},
        {"a missing archive twice", {"x/c.bin", "x/./c.bin"}, {0}},
#ifndef _WIN32
        {"through a linked folder", {"l/a.bin", "x/a.bin"}, {0}},
        // Another name, so other outputs: a link is an archive of its own.
        {"a link to it", {"x/a.bin", "x/link.bin"}, {0, 1}},
#endif
    };
    // The paths need not exist: the missing x/c.bin and x/./c.bin still reduce to the first one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> archives;
        for (const std::string& a : c.archives) archives.push_back(dir / a);
        EXPECT_EQ(FirstNamings(archives), c.first);
    }
}

}  // namespace
}  // namespace flowarc
