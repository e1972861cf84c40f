// The PDF writer and the report, read back with poppler's tools: the texts
// as pdftotext extracts them, the fonts as pdffonts lists them, the page as
// pdftoppm paints it at the scene's own 96 dots per inch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <regex>
#include <sstream>

#include "platform/file_io.h"
#include "report/pdf_document.h"
#include "report/report.h"
#include "view/archive_view.h"
#include "view/view_screen.h"
#include "text/calendar.h"
#include "text/time_text.h"
#include "view/view_style.h"
#include "demo_archive.h"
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
#ifdef _WIN32
    const char* Separator = "\\";
#else
    const char* Separator = "/";
#endif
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
    EXPECT_EQ(ReasonText(error),
              "нет шрифта " + (dir / "fonts") + Separator + "LiberationSans-Regular.ttf: " + ReasonText(SystemError(ENOENT)));
    // A file that is no font, or a font cut short, is told as such, never
    // handed to the library, which reads its tables unchecked.
    const std::string font = ReadFileBytes(PdfFontFolder() + "/LiberationSans-Regular.ttf");
    ASSERT_GT(font.size(), 100'000u);
    for (const std::string& bytes : {std::string("not a font"), font.substr(0, 12), font.substr(0, font.size() / 2)}) {
        test::WriteFileBytes(dir / "LiberationSans-Regular.ttf", bytes);
        EXPECT_EQ(PdfDocument::Create(test::Utf8(dir.path()), error), nullptr);
        EXPECT_EQ(ReasonText(error), "нет шрифта " + (dir / "LiberationSans-Regular.ttf") + ": не файл шрифта");
    }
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

// The demo archive, a day and a half that ends just past a tick (00:07
// after midnight): kept within the plot, the last time label would fall on
// the one before it. On page 1, in the font the report draws, no two labels
// of the time axis meet.
TEST(Report, TimeLabelsOfPageOneNeverMeet) {
    const std::vector<std::uint8_t> demo = sample::DemoArchiveBytes(32, 129'600);
    const std::string archive(demo.begin(), demo.end());
    FileError error;
    const auto document = PdfDocument::Create(PdfFontFolder(), error);
    ASSERT_NE(document, nullptr) << ReasonText(error);
    ViewScreen screen(*document);
    screen.OpenBytes("/data/a.arc", {reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()});
    const Scene page = screen.Page(PdfPageWidth, PdfPageHeight, 0, document.get());
    static const std::regex time(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)");
    std::vector<std::pair<double, double>> labels;
    for (const SceneItem& item : page.items) {
        const auto* t = std::get_if<TextItem>(&item);
        if (t && std::regex_match(t->text, time)) labels.emplace_back(t->x, t->x + document->Width(t->text, t->font));
    }
    ASSERT_GE(labels.size(), 3u);
    std::sort(labels.begin(), labels.end());
    for (std::size_t k = 1; k < labels.size(); ++k) EXPECT_LE(labels[k - 1].second, labels[k].first) << k;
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

// The lines of pdftotext's layout whose first word is this, their runs of
// blanks made one space.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& first) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = std::regex_replace(line, std::regex("\\s+"), " ");
        line = std::regex_replace(line, std::regex("^ | $"), "");
        if (line.rfind(first + " ", 0) == 0) lines.push_back(line);
    }
    return lines;
}

// One frame a minute from the hour and minute given, n of them.
void AddMinutes(std::vector<FrameBytes>& frames, std::uint8_t day, std::uint8_t hour, int n, std::uint32_t flowBits,
                std::uint16_t unit) {
    for (int k = 0; k < n; ++k) {
        frames.push_back(Frame(static_cast<std::uint8_t>(day + (hour * 60 + k) / 1440),
                               static_cast<std::uint8_t>((hour * 60 + k) / 60 % 24),
                               static_cast<std::uint8_t>(k % 60), flowBits, unit));
    }
}

constexpr std::uint32_t Ten = 0x41200000, Five = 0x40A00000, Six = 0x40C00000;

// The pages after the plot, read back: each day's row per code with a unit,
// worked out by hand (a frame stands for the minute to the next; the part of
// a gap past the step is time without data), the totals, the days without
// data; none without units or without a plottable frame.
TEST(Report, DaysTableHoldsEveryDaysVolumesPerCodeWithAUnit) {
    SKIP_WITHOUT_POPPLER();
    TempDir dir;
    const VolumeSettings m3h{{{3, {"м3", "ч", 3600}}}, 0};
    const VolumeSettings both{{{3, {"м3", "ч", 3600}}, {4, {"л", "мин", 60}}}, 0};
    std::vector<FrameBytes> normal, codes, gap;
    // 01.03 08:00–08:59 at 10 m3/h, 02.03 00:00–00:29 at 5 m3/h, one frame a minute.
    AddMinutes(normal, 1, 8, 60, Ten, 3);
    AddMinutes(normal, 2, 0, 30, Five, 3);
    // Code 3 then code 4 (6 l/min for 20 minutes: 120 l), the same day.
    AddMinutes(codes, 1, 8, 60, Ten, 3);
    AddMinutes(codes, 1, 9, 20, Six, 4);
    // Frames on 01.03 and 03.03: the 2nd has none.
    AddMinutes(gap, 1, 23, 60, Ten, 3);
    AddMinutes(gap, 3, 0, 60, Ten, 3);
    const struct {
        const char* name;
        std::vector<FrameBytes> frames;
        VolumeSettings settings;
        int pages;
        std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    } cases[] = {
        {"normal", normal, m3h, 2,
         {{"01.03.2021",
           {"01.03.2021 3, м3/ч 10,000 м3 10,000 0,000 1:00 15:00 10,000000 01.03.2021 08:00:00 10,000000 01.03.2021 08:00:00"}},
          {"02.03.2021",
           {"02.03.2021 3, м3/ч 2,500 м3 2,500 0,000 0:30 0:00 5,000000 02.03.2021 00:00:00 5,000000 02.03.2021 00:00:00"}},
          {"Итого",
           {"Итого 3, м3/ч 12,500 м3 12,500 0,000 1:30 15:00 5,000000 02.03.2021 00:00:00 10,000000 01.03.2021 08:00:00"}}}},
        {"several codes", codes, both, 2,
         {{"01.03.2021",
           {"01.03.2021 3, м3/ч 10,000 м3 10,000 0,000 1:00 0:00 10,000000 01.03.2021 08:00:00 10,000000 01.03.2021 08:00:00",
            "01.03.2021 4, л/мин 120,000 л 120,000 0,000 0:20 0:00 6,000000 01.03.2021 09:00:00 6,000000 01.03.2021 09:00:00"}},
          {"Итого",
           {"Итого 3, м3/ч 10,000 м3 10,000 0,000 1:00 0:00 10,000000 01.03.2021 08:00:00 10,000000 01.03.2021 08:00:00",
            "Итого 4, л/мин 120,000 л 120,000 0,000 0:20 0:00 6,000000 01.03.2021 09:00:00 6,000000 01.03.2021 09:00:00"}}}},
        {"a day without data", gap, m3h, 2,
         {{"01.03.2021",
           {"01.03.2021 3, м3/ч 10,000 м3 10,000 0,000 1:00 0:00 10,000000 01.03.2021 23:00:00 10,000000 01.03.2021 23:00:00"}},
          {"02.03.2021", {"02.03.2021 3, м3/ч 0,000 м3 0,000 0,000 0:00 24:00 нет данных"}},
          {"03.03.2021",
           {"03.03.2021 3, м3/ч 10,000 м3 10,000 0,000 1:00 0:00 10,000000 03.03.2021 00:00:00 10,000000 03.03.2021 00:00:00"}}}},
        {"no unit", normal, {}, 1, {}},
        {"no plottable frame", {}, m3h, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = MakeArchive(24, c.frames);
        std::vector<std::uint8_t> pdf;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(archive.data());
        ASSERT_EQ(MakeReport(dir / "a.arc", {bytes, archive.size()}, Created, PdfFontFolder(), pdf, &c.settings),
                  std::nullopt);
        const ReadBack r = ReadPdf(dir, pdf);
        EXPECT_NE(r.info.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos) << r.info;
        EXPECT_EQ(r.warnings, "");
        ExpectEveryFontEmbedded(r.fonts);
        // The pages after the plot's: pdftotext ends each with a form feed.
        const std::string table = r.text.substr(std::min(r.text.find('\f'), r.text.size()));
        for (const auto& [first, lines] : c.rows) {
            EXPECT_EQ(LinesStartingWith(table, first), lines) << table;
        }
        if (c.pages > 1) {
            EXPECT_NE(r.text.find("Страница 2 из " + std::to_string(c.pages)), std::string::npos) << r.text;
        }
    }
}

// Many days: the header on every page, each day once and in order, the
// totals last, the days without data shaded and no other row; a table wider
// than A4 on a page of A4's shape.
TEST(Report, DaysTableIsPaginatedWithItsHeaderOnEveryPage) {
    auto document = Document();
    ASSERT_TRUE(document);
    Volumes days;
    days.codes.push_back({3, {"м3", "ч", 3600}, {}});
    const int dayCount = 100;
    for (int d = 0; d < dayCount; ++d) {
        PeriodVolume p;
        p.start = 1614556800 + d * SecondsPerDay;  // from 01.03.2021
        p.unit = 3;
        // Every seventh day without data; a wide figure on the last.
        if (d % 7 != 3) {
            p.figures.forward = d == dayCount - 1 ? 1e12 : d;
            p.figures.framesWithData = 1;
            p.figures.secondsWithData = SecondsPerDay;
        } else {
            p.figures.secondsWithoutData = SecondsPerDay;
        }
        days.periods.push_back(p);
        days.codes[0].figures.forward += p.figures.forward;
        days.codes[0].figures.framesWithData += p.figures.framesWithData;
    }
    const std::vector<Scene> pages = DayTablePages("a.arc", days, 8, *document);
    ASSERT_GT(pages.size(), 2u);
    std::vector<std::string> dates;
    std::size_t shaded = 0, totals = 0;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        SCOPED_TRACE(k);
        const Scene& page = pages[k];
        EXPECT_NEAR(page.height / page.width, PdfPageHeight / PdfPageWidth, 1e-9);
        std::vector<std::string> texts;
        for (const SceneItem& item : page.items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                texts.push_back(t->text);
                EXPECT_LE(t->x + document->Width(t->text, t->font), page.width) << t->text;
                EXPECT_LE(t->top + document->LineHeight(t->font), page.height) << t->text;
            }
            if (const auto* f = std::get_if<FillItem>(&item); f && f->colour == style::GapShade) shaded += f->boxes.size();
        }
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Сутки"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Время максимума"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Объемы по суткам, сутки с 8:00; сутки без данных выделены серым"),
                  texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(),
                            "Страница " + std::to_string(k + 2) + " из " + std::to_string(pages.size() + 1)),
                  texts.end());
        for (const std::string& t : texts) {
            if (std::regex_match(t, std::regex("\\d\\d\\.\\d\\d\\.2021"))) dates.push_back(t);
            totals += t == "Итого";
        }
    }
    std::vector<std::string> expected;
    for (int d = 0; d < dayCount; ++d) expected.push_back(DateTimeText(1614556800 + d * SecondsPerDay, ClockDetail::Day));
    EXPECT_EQ(dates, expected);
    EXPECT_EQ(totals, 1u);
    EXPECT_EQ(shaded, static_cast<std::size_t>((dayCount + 3) / 7));
    EXPECT_GT(pages.back().width, PdfPageWidth);
    EXPECT_TRUE(DayTablePages("a.arc", Volumes{}, 0, *document).empty());

    // Days too many to list, as the workbook's day sheet says: the totals alone, and why.
    Volumes omitted;
    omitted.codes = days.codes;
    omitted.periodsOmitted = true;
    omitted.periodCount = 1'000'000;
    const std::vector<Scene> one = DayTablePages("a.arc", omitted, 0, *document);
    ASSERT_EQ(one.size(), 1u);
    std::vector<std::string> texts;
    for (const SceneItem& item : one[0].items) {
        if (const auto* t = std::get_if<TextItem>(&item)) texts.push_back(t->text);
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Объемы по суткам не перечислены: суток 1\u2009000\u2009000 на каждый код единиц"),
              texts.end());
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Итого"), 1);
}

}  // namespace
}  // namespace flowarc
