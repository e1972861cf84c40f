// The PDF writer and the report, read back with poppler's tools: the texts
// as pdftotext extracts them, the fonts as pdffonts lists them, the page as
// pdftoppm paints it at the scene's own 96 dots per inch.

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "report/pdf_document.h"
#include "report/report.h"
#include "view/archive_view.h"
#include "text/time_text.h"
#include "view/view_style.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::FrameBytes;
using test::MakeArchive;
using test::ReadFileBytes;
using test::TempDir;

#ifdef _WIN32
#define SKIP_WITHOUT_POPPLER() GTEST_SKIP() << "poppler-utils runs on the build machine only"
#else
#define SKIP_WITHOUT_POPPLER() (void)0
#endif

// The output of a command of ours on a file of the test's folder; its
// standard error into err.
std::string Run(const TempDir& dir, const std::string& command, std::string* err = nullptr) {
    const std::string errPath = dir / ".stderr";
    std::string out;
    if (FILE* p = popen((command + " 2>'" + errPath + "'").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) != 0;) out.append(buf, n);
        pclose(p);
    }
    if (err) *err = ReadFileBytes(errPath);
    return out;
}

struct ReadBack {
    std::string text, fonts, info, warnings;
};

ReadBack ReadPdf(const TempDir& dir, const std::vector<std::uint8_t>& pdf) {
    const std::string path = dir / "read.pdf";
    test::WriteFileBytes(path, std::string(pdf.begin(), pdf.end()));
    ReadBack r;
    r.text = Run(dir, "pdftotext -layout '" + path + "' -", &r.warnings);
    r.fonts = Run(dir, "pdffonts '" + path + "'");
    r.info = Run(dir, "pdfinfo '" + path + "'");
    return r;
}

// Every font pdffonts lists is embedded, and there is at least one.
void ExpectEveryFontEmbedded(const std::string& fonts) {
    std::size_t listed = 0;
    std::size_t at = fonts.find("---\n");
    ASSERT_NE(at, std::string::npos) << fonts;
    std::istringstream lines(fonts.substr(at + 4));
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        ++listed;
        // name, type, encoding, then emb sub uni: "yes yes yes".
        EXPECT_TRUE(std::regex_search(line, std::regex(" yes +(yes|no) +yes "))) << line;
    }
    EXPECT_GT(listed, 0u) << fonts;
}

// The page painted at 96 dots per inch, as a binary PPM's pixels.
struct Picture {
    int width = 0, height = 0;
    std::string pixels;
    Rgb At(double x, double y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return {static_cast<std::uint8_t>(pixels[i]), static_cast<std::uint8_t>(pixels[i + 1]),
                static_cast<std::uint8_t>(pixels[i + 2])};
    }
};

Picture Paint(const TempDir& dir, const std::vector<std::uint8_t>& pdf) {
    const std::string path = dir / "paint.pdf";
    test::WriteFileBytes(path, std::string(pdf.begin(), pdf.end()));
    Run(dir, "pdftoppm -r 96 -aa no -aaVector no '" + path + "' '" + (dir / "paint") + "'");
    const std::string ppm = ReadFileBytes(dir / "paint-1.ppm");
    Picture p;
    int depth = 0, consumed = 0;
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &depth, &consumed) != 3) return {};
    p.pixels = ppm.substr(static_cast<std::size_t>(consumed) + 1);
    return p;
}

std::unique_ptr<PdfDocument> Document() {
    FileError error;
    auto document = PdfDocument::Create(PdfFontFolder(), error);
    EXPECT_TRUE(document) << ReasonText(error);
    return document;
}

TEST(PdfDocument, DrawsTheSceneWhereItLiesOnAnA4LandscapePage) {
    SKIP_WITHOUT_POPPLER();
    TempDir dir;
    auto document = Document();
    ASSERT_TRUE(document);
    Scene scene;
    scene.width = PdfPageWidth;
    scene.height = PdfPageHeight;
    scene.ground = {250, 250, 240};
    const Rgb red{200, 0, 0}, blue{0, 0, 200}, green{0, 160, 0};
    scene.items.emplace_back(FillItem{red, {{100, 100, 200, 50}, {600, 500, 40, 40}}});
    scene.items.emplace_back(LineItem{blue, 6, Stroke::Solid, {{100, 300, 500, 300}}});
    scene.items.emplace_back(LineItem{green, 6, Stroke::Dashed, {{100, 400, 500, 400}}});
    scene.items.emplace_back(RingItem{blue, 800, 200, 30});
    AddText(scene, 100, 600, "Создано: 17.12.2026 20:14 — объём 1\u2009234,5 м³");
    AddText(scene, 100, 650, "Архив demo.arc", style::Text, FontRole::Title);
    document->AddPage(scene);
    std::vector<std::uint8_t> pdf;
    ASSERT_EQ(document->Bytes(pdf), std::nullopt);

    const ReadBack r = ReadPdf(dir, pdf);
    EXPECT_NE(r.info.find("Page size:       841.89 x 595.276 pts (A4)"), std::string::npos) << r.info;
    EXPECT_NE(r.info.find("Pages:           1\n"), std::string::npos) << r.info;
    // The thin space of the digit groups becomes the font's no-break space,
    // which pdftotext gives as a space.
    EXPECT_NE(r.text.find("Создано: 17.12.2026 20:14 — объём 1 234,5 м³"), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("Архив demo.arc"), std::string::npos) << r.text;
    EXPECT_EQ(r.warnings, "");
    ExpectEveryFontEmbedded(r.fonts);
    EXPECT_NE(r.fonts.find("LiberationSans-Bold"), std::string::npos) << r.fonts;

    const Picture p = Paint(dir, pdf);
    ASSERT_EQ(p.width, 1123);
    ASSERT_EQ(p.height, 794);
    const struct {
        double x, y;
        Rgb colour;
    } points[] = {
        {200, 125, red}, {620, 520, red}, {50, 50, scene.ground}, {200, 160, scene.ground},
        {300, 300, blue}, {300, 310, scene.ground}, {830, 200, blue}, {800, 200, scene.ground},
    };
    for (const auto& c : points) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const Rgb got = p.At(c.x, c.y);
        EXPECT_NEAR(got.r, c.colour.r, 2);
        EXPECT_NEAR(got.g, c.colour.g, 2);
        EXPECT_NEAR(got.b, c.colour.b, 2);
    }
    // A dashed line leaves gaps along it; a solid one none.
    int ground = 0;
    for (double x = 100; x < 500; ++x) ground += p.At(x, 400) == scene.ground;
    EXPECT_GT(ground, 40);
    for (double x = 102; x < 498; ++x) ASSERT_EQ(p.At(x, 300), blue) << x;
}

TEST(PdfDocument, MeasuresInTheFontItDrawsAndNamesAMissingFont) {
    auto document = Document();
    ASSERT_TRUE(document);
    const double text = document->Width("Создано", FontRole::Text);
    // Liberation Sans's advances: not a count of bytes or characters.
    EXPECT_GT(text, 7 * 5.0);
    EXPECT_LT(text, 7 * 12.0);
    EXPECT_GT(document->Width("Создано", FontRole::Title), text * 16 / 12);
    EXPECT_EQ(document->Width("", FontRole::Text), 0);
    EXPECT_EQ(document->Width("1\u20092", FontRole::Text), document->Width("1\u00A02", FontRole::Text));
    EXPECT_GE(document->LineHeight(FontRole::Text), style::TextPixels);
    EXPECT_GT(document->LineHeight(FontRole::Title), document->LineHeight(FontRole::Text));

    TempDir dir;
    FileError error;
    EXPECT_EQ(PdfDocument::Create(dir / "fonts", error), nullptr);
    EXPECT_EQ(ReasonText(error), "нет шрифта " + (dir / "fonts") + "/LiberationSans-Regular.ttf");
}

FrameBytes Frame(std::uint8_t day, std::uint8_t hour, std::uint8_t min, std::uint32_t flowBits, std::uint16_t unit) {
    FrameBytes f;
    f.year = 2021;
    f.month = 3;
    f.day = day;
    f.hour = hour;
    f.min = min;
    f.flowBits = flowBits;
    f.unit = unit;
    return f;
}

// 01.03.2021 12:00 as the local clock's seconds.
constexpr std::int64_t Created = 1614600000;

TEST(Report, PageOneHoldsTheArchiveItsRangeItsSummaryAndWhenMade) {
    SKIP_WITHOUT_POPPLER();
    TempDir dir;
    std::vector<FrameBytes> frames;
    for (std::uint8_t m = 0; m < 60; ++m) frames.push_back(Frame(1, 8, m, 0x41200000, 3));  // 10.0
    // A gap of two hours, then another unit code.
    for (std::uint8_t m = 0; m < 30; ++m) frames.push_back(Frame(1, 11, m, 0x40A00000, 4));  // 5.0
    const std::string archive = MakeArchive(24, frames);
    const std::string bad = MakeArchive(24, {});
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::string> texts;
    } cases[] = {
        {"normal", archive,
         {"Показано: 01.03.2021 08:00:00 – 01.03.2021 11:29:00", "Кадров: 90", "Код единицы 3: кадров 60",
          "Код единицы 4: кадров 30", "Расход, код единицы 3", "Расход, код единицы 4"}},
        {"no frame", bad, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".arc");
        std::vector<std::uint8_t> pdf;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        ASSERT_EQ(MakeReport(path, {bytes, c.bytes.size()}, Created, PdfFontFolder(), pdf), std::nullopt);
        const ReadBack r = ReadPdf(dir, pdf);
        // What the view says of an archive it cannot plot, in its place.
        ArchiveView view;
        view.OpenBytes(path, {bytes, c.bytes.size()});
        if (view.Problem()) {
            EXPECT_NE(r.text.find(*view.Problem()), std::string::npos) << *view.Problem() << "\n" << r.text;
            EXPECT_EQ(r.text.find("Показано"), std::string::npos);
        }
        EXPECT_EQ(view.Plottable(), !c.texts.empty());
        EXPECT_NE(r.text.find(std::string(c.name) + ".arc"), std::string::npos) << r.text;
        EXPECT_NE(r.text.find(path), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("Создано: " + DateTimeText(Created, ClockDetail::Minute)), std::string::npos) << r.text;
        EXPECT_EQ(r.text.find("Напечатано"), std::string::npos);
        for (const std::string& t : c.texts) EXPECT_NE(r.text.find(t), std::string::npos) << t << "\n" << r.text;
        EXPECT_EQ(r.warnings, "");
        ExpectEveryFontEmbedded(r.fonts);
    }
}

}  // namespace
}  // namespace flowarc
