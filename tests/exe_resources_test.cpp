// What Windows reads from the two .exe files themselves, read back as it does:
// the version information of Explorer's Details tab, the icon's images, and
// the manifest.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/utf16.h"

namespace {

// Each entry pairs a built executable's path with the file name and the FileDescription text that
// its version information and manifest must carry; all four tests loop over both entries.
struct Program {
    const char* path;
    const char* fileName;
    const char* description;
};

const Program Programs[] = {
    {FLOWARC_WINDOW_EXE, "flowarc.exe", FLOWARC_WINDOW_DESCRIPTION},
    {FLOWARC_CLI_EXE, "flowarc-cli.exe", FLOWARC_CLI_DESCRIPTION},
};

// Splits a dotted version into four numbers, padding missing parts with zero: "1.2.3" reads 1 at
// 0, 2 at 2, 3 at 4, then `at` becomes 6, past the size of 5, and the result is {1,2,3,0}.
std::vector<unsigned> VersionParts(std::string text) {
    std::vector<unsigned> parts;
    std::size_t at = 0;
    // The `<=` lets the text after the last dot be read as the final part.
    while (at <= text.size()) {
        // find returns npos after the last dot, and min turns that into the end of the text.
        const std::size_t dot = std::min(text.find('.', at), text.size());
        parts.push_back(static_cast<unsigned>(std::stoul(text.substr(at, dot - at))));
        at = dot + 1;
    }
    // Also drops any parts past four, to match the four 16-bit fields of VS_FIXEDFILEINFO.
    parts.resize(4, 0);
    return parts;
}

class VersionInfo {
public:
    // When GetFileVersionInfoSizeW returns 0 (no version resource, or an unreadable file), data_
    // stays empty, so Present is false and every query returns null.
    explicit VersionInfo(const std::wstring& path) {
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
        if (size == 0) return;
        data_.resize(size);
        if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
    }
    bool Present() const { return !data_.empty(); }
    // The root path "\\" yields the fixed-size block with the numeric versions, type and flags.
    const VS_FIXEDFILEINFO* Fixed() const {
        return static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
    }
    // Each DWORD holds a language in its low word and a code page in its high word; the query's
    // length is in bytes, hence the division.
    std::vector<DWORD> Translations() const {
        UINT length = 0;
        const void* value = Query(L"\\VarFileInfo\\Translation", &length);
        std::vector<DWORD> result(length / sizeof(DWORD));
        if (value) std::memcpy(result.data(), value, result.size() * sizeof(DWORD));
        return result;
    }
    // The value as UTF-8; "<none>" when there is none.
    std::string String(const wchar_t* block, const wchar_t* name) const {
        // The block name is the language and code page in hex, as one Translations entry gives
        // them.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\") + block + L"\\" + name;
        UINT length = 0;
        const auto* value = static_cast<const wchar_t*>(Query(path.c_str(), &length));
        if (!value) return "<none>";
        // wcsnlen keeps the terminating null out of the string and never reads past the reported
        // length.
        return flowarc::Utf8(std::wstring(value, wcsnlen(value, length)));
    }

private:
    // Returned pointers point into data_, so they stay valid only while this object lives; the
    // const_cast is there because VerQueryValueW takes a non-const buffer.
    const void* Query(const wchar_t* path, UINT* length = nullptr) const {
        if (data_.empty()) return nullptr;
        void* value = nullptr;
        UINT size = 0;
        if (!VerQueryValueW(const_cast<BYTE*>(data_.data()), path, &value, &size)) return nullptr;
        if (length) *length = size;
        return value;
    }
    std::vector<BYTE> data_;
};

TEST(ExeResources, VersionInformationNamesTheProjectsVersionAndTheProgram) {
    const std::vector<unsigned> version = VersionParts(FLOWARC_VERSION);
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.fileName);
        const VersionInfo info(flowarc::Wide(program.path));
        ASSERT_TRUE(info.Present()) << "no version information";
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        ASSERT_NE(fixed, nullptr);
        // A fixed-info block that really is one carries this signature value.
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        // The MS word holds the major and minor numbers, high and low; the LS word holds the third
        // and fourth.
        const unsigned got[4] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                 HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
        const unsigned product[4] = {HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                                     HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
        EXPECT_EQ(std::vector<unsigned>(got, got + 4), version);
        EXPECT_EQ(std::vector<unsigned>(product, product + 4), version);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
        // A flag counts only when the mask marks it valid, so a debug or prerelease build fails
        // here.
        EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask & (VS_FF_DEBUG | VS_FF_PRERELEASE), 0u);

        // Russian, in UTF-16: the one string table, the one Explorer picks.
        ASSERT_EQ(info.Translations(), std::vector<DWORD>{MAKELONG(0x0419, 1200)});
        const struct {
            const wchar_t* name;
            std::string expected;
        } strings[] = {
            {L"ProductName", "flowarc"},
            {L"ProductVersion", FLOWARC_VERSION},
            {L"FileVersion", FLOWARC_VERSION},
            {L"FileDescription", program.description},
            {L"CompanyName", FLOWARC_COMPANY},
            {L"LegalCopyright", FLOWARC_COPYRIGHT},
            {L"OriginalFilename", program.fileName},
        };
        for (const auto& s : strings) {
            // "041904B0" is 0x0419 and 1200 (0x04B0) written in hex, naming the one table allowed
            // by the translation check above.
            EXPECT_EQ(info.String(L"041904B0", s.name), s.expected) << flowarc::Utf8(s.name);
        }
    }
}

// A module loaded for its resources only.
class Resources {
public:
    // Loading as a data file and image resource runs none of the program's code, yet the handle
    // works with FindResourceW and LoadImageW; on failure module_ is null, which each test asserts
    // against.
    explicit Resources(const char* path)
        : module_(LoadLibraryExW(flowarc::Wide(path).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Resources() {
        if (module_) FreeLibrary(module_);
    }
    // Copies are disabled so that the handle is freed only once.
    Resources(const Resources&) = delete;
    Resources& operator=(const Resources&) = delete;
    HMODULE Module() const { return module_; }
    // Returns an empty string when the resource is missing or cannot be loaded or locked;
    // otherwise it copies the bytes out of the mapped module.
    std::string Bytes(LPCWSTR type, LPCWSTR name) const {
        HRSRC found = FindResourceW(module_, name, type);
        HGLOBAL loaded = found ? LoadResource(module_, found) : nullptr;
        const void* bytes = loaded ? LockResource(loaded) : nullptr;
        return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(module_, found)) : std::string();
    }
    // The first icon group, the one Explorer shows for the file.
    std::wstring FirstIconGroup() const {
        std::wstring first;
        EnumResourceNamesW(module_, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, Take, reinterpret_cast<LONG_PTR>(&first));
        return first;
    }

private:
    // Integer IDs come back as "#n", the form the icon test parses back; returning FALSE stops the
    // enumeration after the first name.
    static BOOL CALLBACK Take(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR result) {
        auto* first = reinterpret_cast<std::wstring*>(result);
        *first = IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name)) : name;
        return FALSE;
    }
    HMODULE module_;
};

// The cast to unsigned char keeps bytes above 0x7F from being sign-extended.
unsigned Byte(const std::string& bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
// Little-endian: bytes 0x34, 0x12 read as 0x1234.
unsigned Le16(const std::string& bytes, std::size_t at) { return Byte(bytes, at) | Byte(bytes, at + 1) << 8; }
// An icon directory's one-byte width or height: 0 stands for 256.
int IconSide(unsigned byte) { return byte ? static_cast<int>(byte) : 256; }
std::uint32_t Le32(const std::string& bytes, std::size_t at) { return Le16(bytes, at) | Le16(bytes, at + 2) << 16; }

namespace {

// Every resource's language in the module: type, name and language of each.
BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR result) {
    // The set keeps each language only once, however many resources carry it.
    reinterpret_cast<std::set<WORD>*>(result)->insert(language);
    return TRUE;
}
// Types, then names, then languages: the same set pointer is passed down each level, and TRUE
// keeps every enumeration going.
BOOL CALLBACK TakeName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR result) {
    EnumResourceLanguagesW(module, type, name, TakeLanguage, result);
    return TRUE;
}
BOOL CALLBACK TakeType(HMODULE module, LPWSTR type, LONG_PTR result) {
    EnumResourceNamesW(module, type, TakeName, result);
    return TRUE;
}

}  // namespace

// Russian texts under a Russian tag: the menu, the icons, the photograph,
// the version information and the manifest alike, none left at English (1033).
TEST(ExeResources, EveryResourceIsTaggedRussian) {
    for (const Program& p : Programs) {
        SCOPED_TRACE(p.fileName);
        Resources resources(p.path);
        ASSERT_NE(resources.Module(), nullptr);
        std::set<WORD> languages;
        // If the set equals {Russian} after the walk, no resource of any type is tagged with any
        // other language.
        EnumResourceTypesW(resources.Module(), TakeType, reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, (std::set<WORD>{MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT)}));
    }
}

TEST(ExeResources, IconHasItsImagesOf16To256PixelsAndWindowsLoadsEach) {
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.fileName);
        const Resources resources(program.path);
        ASSERT_NE(resources.Module(), nullptr);
        const std::wstring groupName = resources.FirstIconGroup();
        ASSERT_FALSE(groupName.empty()) << "no icon";
        // "#n" becomes an integer ID again; otherwise the pointer into groupName is used, and it
        // stays valid while groupName lives.
        const LPCWSTR group = groupName[0] == L'#'
                                  ? MAKEINTRESOURCEW(std::stoi(groupName.substr(1)))
                                  : groupName.c_str();
        // GRPICONDIR: reserved, type 1, count, then 14-byte entries naming the images.
        const std::string directory = resources.Bytes(MAKEINTRESOURCEW(14), group);
        ASSERT_GE(directory.size(), 6u);
        // Type 1 marks an icon directory rather than a cursor one.
        ASSERT_EQ(Le16(directory, 2), 1u);
        const unsigned count = Le16(directory, 4);
        // The directory must hold exactly `count` entries: four images make 6 + 14·4 = 62 bytes.
        ASSERT_EQ(directory.size(), 6u + 14u * count);
        std::set<int> sizes;
        for (unsigned i = 0; i < count; ++i) {
            // In each entry the width sits at byte 0, the height at 1, bits per pixel at 6, the
            // image's byte size at 8 and its RT_ICON ID at 12; the third entry (i = 2) starts at
            // byte 34.
            const std::size_t entry = 6 + 14 * i;
            const int width = IconSide(Byte(directory, entry));
            const int height = IconSide(Byte(directory, entry + 1));
            SCOPED_TRACE(width);
            EXPECT_EQ(width, height);
            EXPECT_EQ(Le16(directory, entry + 6), 32u) << "bits per pixel";
            sizes.insert(width);
            const std::string image = resources.Bytes(MAKEINTRESOURCEW(3) /* RT_ICON */,
                                                      MAKEINTRESOURCEW(Le16(directory, entry + 12)));
            // The byte size recorded in the directory must match the size of the image resource it
            // names.
            ASSERT_EQ(image.size(), Le32(directory, entry + 8));
            if (width == 256) {
                // The 256-pixel image is expected as PNG, recognised by the eight-byte PNG
                // signature.
                EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            } else {
                ASSERT_GE(image.size(), 40u);
                EXPECT_EQ(Le32(image, 0), 40u) << "a BITMAPINFOHEADER";
                EXPECT_EQ(Le32(image, 4), static_cast<std::uint32_t>(width));
                // A DIB icon's header height covers the colour image and the mask stacked
                // together, so it is twice the width.
                EXPECT_EQ(Le32(image, 8), static_cast<std::uint32_t>(2 * width));
            }
            // Asking for the group at one exact size makes Windows choose and decode that entry,
            // so each size is checked as Windows itself would load it.
            HICON icon = static_cast<HICON>(LoadImageW(resources.Module(), group, IMAGE_ICON, width, width, 0));
            ASSERT_NE(icon, nullptr) << "Windows does not load the image";
            ICONINFO iconInfo{};
            ASSERT_TRUE(GetIconInfo(icon, &iconInfo));
            BITMAP bitmap{};
            // An icon with no colour bitmap has only its mask, whose width still matches.
            GetObjectW(iconInfo.hbmColor ? iconInfo.hbmColor : iconInfo.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, width);
            // GetIconInfo hands over new bitmaps that the caller must delete, as well as the icon.
            if (iconInfo.hbmColor) DeleteObject(iconInfo.hbmColor);
            if (iconInfo.hbmMask) DeleteObject(iconInfo.hbmMask);
            DestroyIcon(icon);
        }
        // Exactly these four sizes, with no duplicates or extras.
        EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
    }
}

TEST(ExeResources, ManifestNamesWindows10And11TakesLongPathsAndAsksForNoElevation) {
    const struct {
        const char* what;
        const char* text;
        bool present;
    } cases[] = {
        {"Windows 10 and 11 supported", "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>", true},
        {"runs as its invoker", "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>", true},
        {"paths past 260 characters", "<ws2:longPathAware>true</ws2:longPathAware>", true},
        {"the long paths' namespace", "xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\"", true},
        // Either would change the look of the window and its boxes.
        {"no common controls 6", "Microsoft.Windows.Common-Controls", false},
        {"no DPI awareness", "dpiAware", false},
    };
    for (const Program& program : Programs) {
        SCOPED_TRACE(program.fileName);
        const Resources resources(program.path);
        ASSERT_NE(resources.Module(), nullptr);
        const std::string manifest = resources.Bytes(MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
        ASSERT_FALSE(manifest.empty()) << "no manifest";
        for (const auto& c : cases) {
            // A plain substring search, so spelling, quoting and attribute order must match
            // exactly.
            EXPECT_EQ(manifest.find(c.text) != std::string::npos, c.present) << c.what;
        }
        // Drops the four characters ".exe": "flowarc-cli.exe" gives "flowarc-cli".
        const std::string stem(program.fileName, std::strlen(program.fileName) - 4);
        const std::string name = "name=\"" + stem + "\"";
        EXPECT_NE(manifest.find(name), std::string::npos) << "the program's own name";
    }
}

}  // namespace
