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
constexpr OutputFormat T = OutputFormat::Table, X = OutputFormat::Xlsx, C = OutputFormat::Csv;

struct PlanCase {
    const char* name;
    std::vector<std::string> archives;  // in the case's folder
    std::vector<OutputFormat> formats;
    std::function<void(const TempDir&)> prepare;
    std::vector<std::tuple<std::size_t, OutputFormat, std::size_t>> shared;  // archive, format, first archive
};
using Shared = decltype(PlanCase::shared);

#ifdef _WIN32
constexpr bool CaseBlind = true;
#else
constexpr bool CaseBlind = false;  // the test's folder tells "A" from "a"
#endif

void Folders(const TempDir& dir) {
    fs::create_directory(dir.path() / "x");
    fs::create_directory(dir.path() / "y");
}

TEST(FindSharedOutputs, LaterArchivesAreNamedForEachOutputAnEarlierOneWrites) {
    const PlanCase cases[] = {
        {"another extension", {"a.bin", "a.dat"}, {T}, nullptr, {{1, T, 0}}},
        {"names of a dot and an extension", {".hidden", ".other"}, {C, X}, nullptr, {{1, C, 0}, {1, X, 0}}},
        {"one archive twice", {"a.bin", "./a.bin"}, {T, X}, nullptr, {{1, T, 0}, {1, X, 0}}},
        {"the first is named, not another later one", {"a.bin", "a.dat", "b.bin", "a.x"}, {T}, nullptr,
         {{1, T, 0}, {3, T, 0}}},
        {"one name in two folders", {"x/a.bin", "y/a.bin"}, {T, C}, Folders, {}},
        {"a dot-dot path", {"x/a.bin", "y/../x/a.dat"}, {C}, Folders, {{1, C, 0}}},
        {"names in another case", {"A.bin", "a.dat"}, {T}, nullptr, CaseBlind ? Shared{{1, T, 0}} : Shared{}},
#ifndef _WIN32
        {"a linked folder",
         {"x/a.bin", "l/a.dat"},
         {T, C},
         [](const TempDir& dir) {
             Folders(dir);
             fs::create_directory_symlink("x", dir.path() / "l");
         },
         {{1, T, 0}, {1, C, 0}}},
        // The table is written into the file its path reaches; the other
        // outputs replace what their path holds, links included.
        {"hard-linked outputs",
         {"x.bin", "y.bin"},
         {T, C},
         [](const TempDir& dir) {
             WriteFileBytes(dir / "x.txt", "old");
             fs::create_hard_link(dir.path() / "x.txt", dir.path() / "y.txt");
             WriteFileBytes(dir / "x.csv", "old");
             fs::create_hard_link(dir.path() / "x.csv", dir.path() / "y.csv");
         },
         {{1, T, 0}}},
        {"a table linked to another's CSV file",
         {"b.bin", "a.bin"},
         {C, T},
         [](const TempDir& dir) {
             WriteFileBytes(dir / "b.csv", "old");
             fs::create_symlink("b.csv", dir.path() / "a.txt");
         },
         {{1, T, 0}}},
#endif
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.prepare) c.prepare(dir);
        std::vector<std::string> archives;
        for (const std::string& a : c.archives) archives.push_back(dir / a);
        Shared shared;
        for (const SharedOutput& s : FindSharedOutputs(archives, c.formats)) {
            shared.emplace_back(s.archive, s.format, s.firstArchive);
            EXPECT_EQ(s.path, OutputPathFor(archives[s.archive], OutputExtension(s.format)));
        }
        EXPECT_EQ(shared, c.shared);
    }
}

}  // namespace
}  // namespace flowarc
