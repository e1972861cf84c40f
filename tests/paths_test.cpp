#include "platform/paths.h"

#include <gtest/gtest.h>

namespace flowarc {
namespace {

// This system's separators split the paths of files opened; every system's
// split the names made from a path, the same on Linux and Windows.
TEST(Paths, FolderAndNameSplitAtTheLastSeparator) {
    const struct {
        const char* path;
        const char* folder;  // of this system's rule
        const char* anySystemsFolder;
    } cases[] = {
        {"a.arc", "", ""},
        {"", "", ""},
        {"/", "/", "/"},
        {"/d/arch.arc", "/d/", "/d/"},
        {"d/", "d/", "d/"},
        {"/д/архив.arc", "/д/", "/д/"},
#ifdef _WIN32
        {"C:\\d\\arch.arc", "C:\\d\\", "C:\\d\\"},
        {"C:arch.arc", "C:", "C:"},
        {"\\\\srv\\share/d\\a", "\\\\srv\\share/d\\", "\\\\srv\\share/d\\"},
#else
        {"C:\\d\\arch.arc", "", "C:\\d\\"},
        {"C:arch.arc", "", "C:"},
        {"/d\\e/a\\b.arc", "/d\\e/", "/d\\e/a\\"},
#endif
    };
    for (const auto& c : cases) {
        const std::string path = c.path;
        EXPECT_EQ(FolderPart(path), c.folder) << path;
        EXPECT_EQ(FolderPart(path) + NamePart(path), path) << path;
        EXPECT_EQ(FolderPart(path, AnySystemsSeparators), c.anySystemsFolder) << path;
        EXPECT_EQ(FolderPart(path, AnySystemsSeparators) + NamePart(path, AnySystemsSeparators), path) << path;
    }
}

TEST(Paths, ANameInAFolderGetsOneSeparator) {
    const std::string s(1, PathSeparator);
    EXPECT_EQ(InFolder("out", "a.txt"), "out" + s + "a.txt");
    EXPECT_EQ(InFolder("out/", "a.txt"), "out/a.txt");
    EXPECT_EQ(InFolder("", "a.txt"), "a.txt");
#ifdef _WIN32
    EXPECT_EQ(InFolder("C:", "a.txt"), "C:a.txt");
    EXPECT_EQ(InFolder("out\\", "a.txt"), "out\\a.txt");
#else
    // Not a separator here, but a part of the folder's name.
    EXPECT_EQ(InFolder("out\\", "a.txt"), "out\\/a.txt");
#endif
}

}  // namespace
}  // namespace flowarc
