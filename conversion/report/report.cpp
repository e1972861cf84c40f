/*
 * Builds the PDF report of an archive and the PDF page of a view window. MakeReport opens the
 * bytes in a ViewScreen and adds that screen's page first. When settings give units and the view
 * can be plotted, it computes the day volumes and appends the pages that DayTablePages lays out.
 * SaveViewPage lays out an existing screen's page and writes it through a StagedFile, discarding
 * the staged file on any failure. ReportWriter fits the report into the run's OutputWriter
 * interface: it takes no frames, keeps the image given to Begin and builds the whole report in
 * Finish.
 */
#include "report/report.h"

#include <algorithm>
#include <cmath>

#include "archive/volumes.h"
#include "output/output_formats.h"
#include "platform/local_clock.h"
#include "platform/staged_file.h"
#include "report/pdf_document.h"
#include "text/local_figures.h"
#include "text/time_text.h"
#include "view/view_screen.h"
#include "view/view_style.h"

namespace flowarc {

namespace {

// How a column's cells sit within its width: Left starts them one pad in, Right ends them one pad
// before the column's right edge.
enum class Align : std::uint8_t { Left, Right };

struct Column {
    const char* header;
    Align align;
};

// The table's columns in order. RowOf fills cells by these same indices, so a column added here
// needs its cell in RowOf too.
constexpr Column DayColumns[] = {
    {"Сутки", Align::Left},          {"Код", Align::Left},
    {"Объем", Align::Right},         {"Прямой объем", Align::Right},
    {"Обратный объем", Align::Right}, {"С данными, ч:мм", Align::Right},
    {"Без данных, ч:мм", Align::Right}, {"Минимум", Align::Right},
    {"Время минимума", Align::Left},  {"Максимум", Align::Right},
    {"Время максимума", Align::Left},
};
constexpr std::size_t ColumnCount = std::size(DayColumns);

// withoutData marks a row that is shaded. total marks a per-code total row, which decides where
// the rule above the totals is drawn.
struct TableRow {
    std::string cells[ColumnCount];
    bool withoutData = false, total = false;
};

// Hours and minutes, to the nearest minute, as a duration cell of the workbook.
std::string HoursMinutes(std::int64_t seconds) {
    // Negative durations count as zero and the seconds are rounded to the nearest minute: 5429 s
    // gives (5429 + 30) / 60 = 90 min, so "1:30"; 89 s gives 1 min, so "0:01".
    const std::int64_t minutes = (std::max<std::int64_t>(seconds, 0) + 30) / 60;
    const std::int64_t m = minutes % 60;
    return std::to_string(minutes / 60) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// One table row: the given first cell, the code as unit and flow-unit name, three-decimal volumes
// with the unit on the net volume only, and the two durations. Without data, only column 7 gets a
// note and columns 8–10 stay empty, which the cell drawer skips.
TableRow RowOf(std::string first, const CodeVolume& code, const VolumeFigures& v, const LocalFigures& figures) {
    TableRow row;
    row.cells[0] = std::move(first);
    row.cells[1] = std::to_string(code.unit) + ", " + code.flowUnit.Name();
    row.cells[2] = figures.Fixed(v.Net(), 3) + " " + code.flowUnit.volume;
    row.cells[3] = figures.Fixed(v.forward, 3);
    row.cells[4] = figures.Fixed(v.reverse, 3);
    row.cells[5] = HoursMinutes(v.secondsWithData);
    row.cells[6] = HoursMinutes(v.secondsWithoutData);
    // Whether a row is shaded depends on the frame count with data, not on the seconds.
    row.withoutData = v.framesWithData == 0;
    if (row.withoutData) {
        row.cells[7] = "нет данных";
    } else {
        row.cells[7] = figures.Flow(v.min);
        row.cells[8] = DateTimeText(v.minTime);
        row.cells[9] = figures.Flow(v.max);
        row.cells[10] = DateTimeText(v.maxTime);
    }
    return row;
}

}  // namespace

std::vector<Scene> DayTablePages(const std::string& archiveName, const Volumes& days, int dayStartHour,
                                 const TextMeasure& measure) {
    std::vector<Scene> pages;
    // With no code there are no rows, so no page is made.
    if (days.codes.empty()) return pages;
    const LocalFigures figures(",");
    std::vector<TableRow> rows;
    // One row per listed day plus one total per code.
    rows.reserve(days.periods.size() + days.codes.size());
    for (const PeriodVolume& p : days.periods) {
        // A day whose unit has no code in days is left out of the table.
        if (const CodeVolume* code = days.Code(p.unit)) {
            rows.push_back(RowOf(DateTimeText(p.start, ClockDetail::Day), *code, p.figures, figures));
        }
    }
    // The totals follow all the day rows, in the order of days.codes.
    for (const CodeVolume& code : days.codes) {
        rows.push_back(RowOf("Итого", code, code.figures, figures));
        rows.back().total = true;
    }

    const double margin = 16, pad = style::Pad;
    const double line = measure.LineHeight(FontRole::Text), titleLine = measure.LineHeight(FontRole::Title);
    const double rowHeight = std::ceil(line + 4);
    double widths[ColumnCount];
    // Each width is the widest of its header and every cell of every row, not of one page, so the
    // columns line up from page to page.
    for (std::size_t c = 0; c < ColumnCount; ++c) widths[c] = measure.Width(DayColumns[c].header, FontRole::Text);
    for (const TableRow& r : rows) {
        for (std::size_t c = 0; c < ColumnCount; ++c) widths[c] = std::max(widths[c], measure.Width(r.cells[c], FontRole::Text));
    }
    double tableWidth = 0;
    // Each width gets a pad on both sides and is rounded up; the rounded width is stored back and
    // summed into tableWidth.
    for (double& w : widths) tableWidth += (w = std::ceil(w + 2 * pad));
    // A table wider than the page is drawn smaller: the scene keeps the
    // page's shape and the document scales it to the page's width.
    const double width = std::max(PdfPageWidth, tableWidth + 2 * margin);
    // The height follows the width so the scene keeps the page's proportions.
    const double height = width * PdfPageHeight / PdfPageWidth;

    // The day start is named only when the days do not start at hour 0.
    std::string subtitle = std::string("Объемы по суткам") + (dayStartHour != 0 ? ", сутки с " + std::to_string(dayStartHour) + ":00" : "") +
                           "; сутки без данных выделены серым";
    // When the days were not listed, the subtitle says so and gives the day count instead.
    if (days.periodsOmitted) {
        subtitle = "Объемы по суткам не перечислены: суток " + figures.Count(days.periodCount) + " на каждый код единиц";
    }
    // The table starts below the title line, a 2-unit gap, the subtitle line and one pad.
    const double tableTop = margin + titleLine + 2 + line + pad;
    const double footTop = height - margin - line;
    // Rows that fit between the table top and one pad above the footer, less one for the header
    // row, and at least one. For example, 700 units of room with rowHeight 20 gives floor(35) − 1
    // = 34.
    const auto perPage = static_cast<std::size_t>(std::max(1.0, std::floor((footTop - pad - tableTop) / rowHeight) - 1));
    // Rounds up. Every code adds a total row, so there is at least one page here.
    const std::size_t pageCount = (rows.size() + perPage - 1) / perPage;
    for (std::size_t k = 0; k < pageCount; ++k) {
        Scene& scene = pages.emplace_back();
        scene.width = width;
        scene.height = height;
        scene.ground = style::Ground;
        AddText(scene, margin, margin, archiveName, style::Text, FontRole::Title);
        AddText(scene, margin, margin + titleLine + 2, subtitle);
        // Numbering counts the view's page as page 1: the first table page reads 2 of pageCount +
        // 1.
        const std::string sheet = "Страница " + std::to_string(k + 2) + " из " + std::to_string(pageCount + 1);
        AddText(scene, width - margin - measure.Width(sheet, FontRole::Text), footTop, sheet, style::Hint);

        // This page's slice of rows, [first, last).
        const std::size_t first = k * perPage, last = std::min(rows.size(), first + perPage);
        // The header row's background box, filled separately from the shading of rows without
        // data.
        FillItem header{style::Grid, {{margin, tableTop, tableWidth, rowHeight}}};
        FillItem shaded{style::GapShade, {}};
        LineItem rules{style::Frame, style::LineWidth, Stroke::Solid, {}};
        for (std::size_t i = first; i < last; ++i) {
            // Row i sits one row below the header, counted from the page's first row.
            const double top = tableTop + static_cast<double>(i - first + 1) * rowHeight;
            if (rows[i].withoutData) shaded.boxes.push_back({margin, top, tableWidth, rowHeight});
            // The totals set apart from the days above them.
            if (rows[i].total && (i == first || !rows[i - 1].total)) {
                // A rule is drawn above a page's first total row, whether the totals begin on this
                // page or go on from the last one.
                rules.segments.push_back({margin, top, margin + tableWidth, top});
            }
        }
        // The bottom edge of the page's last row, which gets the closing rule.
        const double bottom = tableTop + static_cast<double>(last - first + 1) * rowHeight;
        rules.segments.push_back({margin, tableTop, margin + tableWidth, tableTop});
        rules.segments.push_back({margin, tableTop + rowHeight, margin + tableWidth, tableTop + rowHeight});
        rules.segments.push_back({margin, bottom, margin + tableWidth, bottom});
        scene.items.emplace_back(std::move(header));
        scene.items.emplace_back(std::move(shaded));
        scene.items.emplace_back(std::move(rules));

        // Places one cell's text: empty text draws nothing; the text is aligned by its column's
        // Align and centred vertically within rowHeight.
        const auto cell = [&](std::size_t c, double top, const std::string& text, double left) {
            if (text.empty()) return;
            const double x = DayColumns[c].align == Align::Left ? left + pad
                                                                : left + widths[c] - pad - measure.Width(text, FontRole::Text);
            AddText(scene, x, top + (rowHeight - line) / 2, text);
        };
        // Each column's left edge is the margin plus the widths of the columns before it.
        double left = margin;
        for (std::size_t c = 0; c < ColumnCount; ++c) {
            cell(c, tableTop, DayColumns[c].header, left);
            for (std::size_t i = first; i < last; ++i) {
                cell(c, tableTop + static_cast<double>(i - first + 1) * rowHeight, rows[i].cells[c], left);
            }
            left += widths[c];
        }
    }
    return pages;
}

std::optional<FileError> MakeReport(const std::string& archivePath, std::span<const std::uint8_t> bytes,
                                    std::int64_t createdAt, const std::string& fontFolder,
                                    std::vector<std::uint8_t>& pdf, const VolumeSettings* settings) {
    FileError error;
    // If the document cannot be created with these fonts, the error is returned and pdf is left
    // untouched.
    auto document = PdfDocument::Create(fontFolder, error);
    if (!document) return error;
    ViewScreen screen(*document);
    // A comma, matching the LocalFigures(",") of the day table.
    screen.SetDecimalSeparator(",");
    screen.OpenBytes(archivePath, bytes);
    // Settings are applied after the bytes are opened.
    if (settings) screen.SetVolumeSettings(*settings);
    // The first page is the view's page at PDF size, stamped with createdAt.
    document->AddPage(screen.Page(PdfPageWidth, PdfPageHeight, createdAt, document.get(), PageStamp::Created));
    if (settings && !settings->units.empty() && screen.View().Plottable()) {
        const Volumes days = ComputeVolumes(screen.View().Timeline(), *settings, Period::Day);
        // The document serves as the TextMeasure, so the table is measured in the fonts it is
        // printed in.
        for (const Scene& page : DayTablePages(screen.View().FileName(), days, settings->dayStartHour, *document)) {
            document->AddPage(page);
        }
    }
    // Bytes fills pdf and returns any failure it has.
    return document->Bytes(pdf);
}

// The page is built in memory first; only then is the staged file created, written and closed. A
// failure of Create or Write discards it, and success returns what Close returns.
std::optional<FileError> SaveViewPage(const ViewScreen& screen, const std::string& path, std::int64_t createdAt) {
    FileError error;
    auto document = PdfDocument::Create(PdfFontFolder(), error);
    if (!document) return error;
    document->AddPage(screen.Page(PdfPageWidth, PdfPageHeight, createdAt, document.get(), PageStamp::Created));
    std::vector<std::uint8_t> pdf;
    if (auto failure = document->Bytes(pdf)) return failure;
    StagedFile file;
    std::optional<FileError> failure = file.Create(path);
    if (!failure) failure = file.Write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    if (!failure) return file.Close();
    file.Discard();
    return failure;
}

std::optional<FileError> SaveViewPage(const ViewScreen& screen, const std::string& path) {
    // Stamps the page with the current local time.
    return SaveViewPage(screen, path, LocalClockNow());
}

namespace {

// An output that ignores frames: Begin returns 0, so WriteOutput feeds none. Finish builds the
// report from the image's loaded bytes.
class ReportWriter final : public OutputWriter {
public:
    ReportWriter(std::unique_ptr<StagedFile> file, std::string archivePath, const VolumeSettings* settings)
        : file_(std::move(file)), archivePath_(std::move(archivePath)) {
        // Settings are copied. Without them, a default-constructed VolumeSettings is what
        // MakeReport receives.
        if (settings) settings_ = *settings;
    }

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t) override {
        // Only a pointer is kept, so the image must outlive the call to Finish.
        image_ = &image;
        return 0;
    }
    void WriteFrame(std::uint32_t, const FrameRecord&) override {}
    bool Failed() const override { return false; }
    std::optional<FileError> Finish() override {
        std::vector<std::uint8_t> pdf;
        std::optional<FileError> error =
            image_ ? MakeReport(archivePath_, image_->LoadedBytes(), LocalClockNow(), PdfFontFolder(), pdf, &settings_)
                   : FileError{Reason::NoArchive};
        if (!error) error = file_->Write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
        // Any failure, whether making the PDF or writing it, discards the staged file; otherwise
        // Close gives the result.
        if (error) {
            file_->Discard();
            return error;
        }
        return file_->Close();
    }

private:
    std::unique_ptr<StagedFile> file_;
    std::string archivePath_;
    VolumeSettings settings_;
    const ArchiveImage* image_ = nullptr;
};

}  // namespace

// The staged file is created before any frame is read, so a path that cannot be created fails at
// once. An empty archivePath makes the output path serve as the archive's name.
std::unique_ptr<OutputWriter> OpenReport(const std::string& path, const std::string& archivePath, FileError& error,
                                         const VolumeSettings* settings) {
    auto file = std::make_unique<StagedFile>();
    if (auto failure = file->Create(path)) {
        error = std::move(*failure);
        return nullptr;
    }
    return std::make_unique<ReportWriter>(std::move(file), archivePath.empty() ? path : archivePath, settings);
}

std::unique_ptr<OutputWriter> OpenReportOutput(const std::string& path, FileError& error,
                                               const std::string& archivePath, const FrameRange*,
                                               const VolumeSettings* settings) {
    // The frame range is not used; the report reads the image's loaded bytes.
    return OpenReport(path, archivePath, error, settings);
}

}  // namespace flowarc
