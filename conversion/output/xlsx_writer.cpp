#include "output/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "archive/archive_summary.h"
#include "archive/volumes.h"
#include "text/flow_text.h"
#include "text/spreadsheet_text.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "text/time_text.h"
#include "output/workbook_labels.h"
#include "output/xlsx_frame_rows.h"
#include "output/zip_check.h"

namespace flowarc {

namespace {

using namespace workbook;

constexpr const char* DateTimeFormat = "dd.mm.yyyy hh:mm:ss";
constexpr const char* HourFormat = "dd.mm.yyyy hh:mm";
constexpr const char* DayFormat = "dd.mm.yyyy";
constexpr const char* FlowFormat = "0.000000";
constexpr const char* VolumeFormat = "0.000";
constexpr const char* DurationFormat = "[h]:mm";

// 1970-01-01 is Excel's day 25,569: its days count from 1899-12-30, which
// its phantom 29 February 1900 makes right from March 1900 on.
constexpr std::int64_t Serial1970 = 25'569;
constexpr std::int64_t SecondsPerDay = 86'400;

// Column widths in characters of the default font, with room for the
// filter's button in a header cell.
constexpr double FilterButton = 3;

// Code points, not bytes: what a header takes on the screen.
double TextWidth(const char* utf8) {
    double n = 0;
    for (const char* p = utf8; *p; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return n;
}

double DecimalWidth(std::uint64_t v) {
    double n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}


// The reason for a failed write of the library's files, which are named by
// us: EINVAL from one is what wine's C library says of a write the disk had
// no room for, never a bad name.
FileError WriteFailure(int error) { return SystemError(error == EINVAL ? ENOSPC : error); }

// libxlsxwriter says what failed, errno why for its file and zip errors; the
// user reads neither its code nor its English text.
FileError LibraryError(lxw_error error, int systemError) {
    switch (error) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED: return FileError{Reason::OutOfMemory};
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_PARAMETER_ERROR:
        case LXW_ERROR_ZIP_BAD_ZIP_FILE:
        case LXW_ERROR_ZIP_INTERNAL_ERROR:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE: return systemError != 0 ? WriteFailure(systemError) : FileError{Reason::WorkbookIncomplete};
        default: return FileError{Reason::WorkbookLibrary, error};
    }
}

// The folder of a file's path, as the library's temporary folder: the path
// up to its last separator, then "." ("dir/.", "C:\.", "C:.", "."), which
// names the folder however the path began.
std::string FolderOf(const std::string& path) {
    const std::string folder = FolderPart(path);
    // The "\\?\" form is taken as it stands: no "." in it, nor a doubled
    // separator once the library adds its own.
    if (path.starts_with("\\\\?\\") && !folder.empty()) return folder.substr(0, folder.size() - 1);
    return folder + ".";
}

// Packing allocates and frees zlib's state, some 300 KiB, part after part.
// glibc handed the freed top of the heap back to the system every time, and
// each hand-back (brk, with its TLB flush) cost about 0.5 ms in a virtual
// machine, a tenth of a workbook's CPU time: it keeps that much now.
void KeepFreedHeap() {
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024); });
#endif
}

// The frame rows' temporary file refused bytes.
FileError RowsRefused() {
    return errno != 0 ? SystemError(errno) : FileError{Reason::WorkbookIncomplete};
}

// Each sheet's XML in the packed workbook holds at least its rows' bytes and
// the sheet's end.
std::optional<FileError> CheckPackedSheets(const std::string& path, const std::uint64_t (&rowBytes)[4]) {
    std::optional<FileError> error;
    const auto entries = ReadZipDirectory(path, error);
    if (error) return error;
    const FileError incomplete{Reason::WorkbookIncomplete};
    if (!entries) return incomplete;
    bool seen[4] = {};
    for (const ZipEntry& entry : *entries) {
        for (std::size_t k = 0; k < 4; ++k) {
            if (entry.name != "xl/worksheets/sheet" + std::to_string(k + 1) + ".xml") continue;
            // "</sheetData>", the page margins and "</worksheet>" follow the rows.
            if (entry.size < rowBytes[k] + 64) return incomplete;
            seen[k] = true;
        }
    }
    for (const bool s : seen) {
        if (!s) return incomplete;
    }
    return std::nullopt;
}

class XlsxWriter final : public OutputWriter {
public:
    XlsxWriter(std::unique_ptr<StagedFile> file, std::string archivePath, const FrameRange* range,
               const VolumeSettings* settings)
        : file_(std::move(file)), archivePath_(std::move(archivePath)), range_(range), settings_(settings) {}
    ~XlsxWriter() override {
        // The staged file of an unfinished workbook then removes what is left.
        if (workbook_) Abandon();
    }
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t frameLength) override;
    void WriteFrame(std::uint32_t i, const FrameRecord& record) override;
    bool Failed() const override { return error_.has_value() || file_->Interrupted(); }
    std::optional<FileError> Finish() override;

private:
    // Packs the workbook into its file, which it opens by name.
    lxw_error Close() {
        const lxw_error closed = workbook_close(workbook_);
        workbook_ = nullptr;
        return closed;
    }
    // A workbook that will be discarded is not packed, which would take a
    // while, nor prepared for packing, which allocates and may fail in turn:
    // it is only freed, which closes its sheets' temporary files
    // (scripts/xlsxwriter-patches), which only then, on Windows, go, and with
    // them the staged file's folder.
    void Abandon() {
        frameRows_.reset();
        lxw_workbook_free(workbook_);
        workbook_ = nullptr;
    }
    lxw_worksheet* AddSheet(const char* name);
    lxw_format* Format(const char* numberFormat, bool bold = false);
    void Check(lxw_error error);
    void Number(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, double value, lxw_format* format);
    void Text(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, const char* text, lxw_format* format);
    void Time(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, std::int64_t seconds, lxw_format* format);
    void Figures(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, const FlowFigures& flow);
    void Header(lxw_worksheet* sheet, const char* const* texts, std::size_t n, std::uint16_t firstCol = 0);
    void PrintSetUp(lxw_worksheet* sheet);

    void WriteSummary(lxw_worksheet* sheet, const ArchiveImage& image, std::uint16_t frameLength);
    void WritePeriods(lxw_worksheet* sheet, const ArchiveImage& image, std::uint16_t frameLength, Period period,
                      const Volumes& volumes);
    void VolumeCells(lxw_worksheet* sheet, std::uint32_t row, const CodeVolume& code, const VolumeFigures& v);
    void SetUpFrameSheet(const ArchiveImage& image, std::uint16_t frameLength, std::uint32_t held);

    static constexpr std::size_t SheetCount = 4;
    std::optional<FileError> SheetDataWritten(std::uint64_t (&sizes)[SheetCount]);
    // The library leaves out what it had no memory for (an attribute, a
    // format's index) and packs the workbook all the same: one made while
    // any of its allocations failed is not kept (scripts/xlsxwriter-patches).
    void CheckAllocations() {
        if (lxw_failed_allocations() != failedAllocations_ && !error_) error_ = FileError{Reason::OutOfMemory};
    }

    std::unique_ptr<StagedFile> file_;
    std::string archivePath_;
    // The run's, which outlives the writer.
    const FrameRange* range_ = nullptr;
    const VolumeSettings* settings_ = nullptr;
    lxw_format* volume_ = nullptr;
    lxw_format* duration_ = nullptr;
    lxw_worksheet* sheets_[SheetCount] = {};
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* frames_ = nullptr;
    lxw_format* header_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* flow_ = nullptr;
    lxw_format* text_ = nullptr;
    std::unique_ptr<XlsxFrameRows> frameRows_;
    std::optional<FileError> error_;
    unsigned long failedAllocations_ = 0;
};

lxw_worksheet* XlsxWriter::AddSheet(const char* name) {
    errno = 0;
    lxw_worksheet* sheet = workbook_add_worksheet(workbook_, name);
    // The sheet's rows go to a temporary file: what failed may be that file
    // (too many files open, a full disk), errno says; or the memory, for
    // which malloc sets ENOMEM.
    if (!sheet && !error_) error_ = SystemError(errno != 0 ? errno : ENOMEM);
    return sheet;
}

lxw_format* XlsxWriter::Format(const char* numberFormat, bool bold) {
    lxw_format* format = workbook_add_format(workbook_);
    if (!format) {
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return nullptr;
    }
    if (numberFormat) format_set_num_format(format, numberFormat);
    if (bold) format_set_bold(format);
    return format;
}

void XlsxWriter::Check(lxw_error error) {
    if (error != LXW_NO_ERROR && !error_) error_ = LibraryError(error, 0);
}

void XlsxWriter::Number(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, double value,
                        lxw_format* format) {
    Check(worksheet_write_number(sheet, row, col, value, format));
}

void XlsxWriter::Text(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, const char* text,
                      lxw_format* format) {
    Check(worksheet_write_string(sheet, row, col, text, format));
}

void XlsxWriter::Time(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, std::int64_t seconds,
                      lxw_format* format) {
    if (const auto serial = ExcelSerial(seconds)) {
        Number(sheet, row, col, *serial, format);
        return;
    }
    // Before 1900 Excel has no day number: the same "ДД.ММ.ГГГГ чч:мм:сс", as text.
    char shown[IsoTimestampLength + 1];
    *DateTimeText(shown, seconds) = '\0';
    Text(sheet, row, col, shown, text_);
}

// Minimum, mean and maximum of the finite values; empty cells when none.
void XlsxWriter::Figures(lxw_worksheet* sheet, std::uint32_t row, std::uint16_t col, const FlowFigures& flow) {
    if (flow.finite == 0) return;
    Number(sheet, row, col, flow.min, flow_);
    Number(sheet, row, static_cast<std::uint16_t>(col + 1), flow.Mean(), flow_);
    Number(sheet, row, static_cast<std::uint16_t>(col + 2), flow.max, flow_);
}

// Printed, every page is one page wide and repeats the header row.
void XlsxWriter::PrintSetUp(lxw_worksheet* sheet) {
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    Check(worksheet_repeat_rows(sheet, 0, 0));
}

void XlsxWriter::Header(lxw_worksheet* sheet, const char* const* texts, std::size_t n, std::uint16_t firstCol) {
    for (std::size_t c = 0; c < n; ++c) Text(sheet, 0, static_cast<std::uint16_t>(firstCol + c), texts[c], header_);
}

std::uint32_t XlsxWriter::Begin(const ArchiveImage& image, std::uint16_t frameLength) {
    // The library's own temporary files go beside the workbook: on the same
    // disk, a disk that fills up fails the workbook's own writing too. Its
    // names are UTF-8, on Windows too (scripts/xlsxwriter-patches). Both are
    // reached through the staged file's own folder, which no one else can
    // redirect (OpenPath).
    KeepFreedHeap();
    failedAllocations_ = lxw_failed_allocations();
    std::string folder = FolderOf(file_->OpenPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = folder.data();
    // Still within the 4 GiB of plain zip: a sheet of 131,071 rows is about 60 MB.
    options.use_zip64 = LXW_FALSE;
    workbook_ = workbook_new_opt(file_->OpenPath().c_str(), &options);
    if (!workbook_) {
        error_ = FileError{Reason::OutOfMemory};
        return 0;
    }
    header_ = Format(nullptr, true);
    dateTime_ = Format(DateTimeFormat);
    flow_ = Format(FlowFormat);
    text_ = Format("@");
    volume_ = Format(VolumeFormat);
    duration_ = Format(DurationFormat);

    for (std::size_t k = 0; k < SheetCount && !error_; ++k) sheets_[k] = AddSheet(XlsxSheetNames[k]);
    if (error_) return 0;
    frames_ = sheets_[0];
    lxw_worksheet* summary = sheets_[1];
    lxw_worksheet* hours = sheets_[2];
    lxw_worksheet* days = sheets_[3];
    const std::uint32_t held = FramesHeld(image, frameLength);
    SetUpFrameSheet(image, frameLength, held);
    // The other sheets first, each in row order: constant-memory mode writes
    // every row to its sheet's file as it goes.
    WriteSummary(summary, image, frameLength);
    // Volumes only for codes with a unit: without, the time line is not read.
    HourAndDayVolumes volumes;
    if (settings_ && !settings_->units.empty()) {
        volumes = ReadHourAndDayVolumes(image, frameLength, *settings_);
    }
    WritePeriods(hours, image, frameLength, Period::Hour, volumes.hours);
    WritePeriods(days, image, frameLength, Period::Day, volumes.days);
    CheckAllocations();
    if (error_) return 0;
    frameRows_ = XlsxFrameRows::Open(frames_, FrameHeader, header_, dateTime_, flow_, text_);
    if (!frameRows_) {
        Check(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return 0;
    }
    return held;
}

void XlsxWriter::SetUpFrameSheet(const ArchiveImage& image, std::uint16_t frameLength, std::uint32_t held) {
    double flowWidth = 0;
    char text[FlowTextMaxLength];
    for (std::uint32_t i = 0; i < held; ++i) {
        const float flow = image.DecodeFrame(i, frameLength).flow;
        flowWidth = std::max(flowWidth, static_cast<double>(FormatFlowValue(flow, text) - text));
    }
    const double widths[] = {
        std::max(TextWidth(FrameHeader[0]) + FilterButton, DecimalWidth(range_ ? range_->held : held)) + 1,
        std::max(TextWidth(FrameHeader[1]) + FilterButton, static_cast<double>(IsoTimestampLength)) + 1,
        std::max(TextWidth(FrameHeader[2]) + FilterButton, flowWidth) + 1,
        TextWidth(FrameHeader[3]) + FilterButton + 1,
        TextWidth(FrameHeader[4]) + FilterButton + 1,
        std::max(TextWidth(FrameHeader[5]) + FilterButton, static_cast<double>(WordTextLength)) + 1,
        std::max(TextWidth(FrameHeader[6]) + FilterButton, 5.0) + 1,
    };
    for (std::uint16_t c = 0; c < 7; ++c) Check(worksheet_set_column(frames_, c, c, widths[c], nullptr));
    worksheet_freeze_panes(frames_, 1, 0);
    Check(worksheet_autofilter(frames_, 0, 0, held, 6));
    PrintSetUp(frames_);
}

void XlsxWriter::WriteFrame(std::uint32_t i, const FrameRecord& r) {
    if (!error_ && !frameRows_->Add(i, range_ ? range_->Number(i) : i, r)) error_ = RowsRefused();
}

void XlsxWriter::WriteSummary(lxw_worksheet* sheet, const ArchiveImage& image, std::uint16_t frameLength) {
    const ArchiveSummary s = SummarizeArchive(image, frameLength);
    double labelWidth = 0;
    std::uint32_t row = 0;
    auto label = [&](const char* text) {
        labelWidth = std::max(labelWidth, TextWidth(text));
        Text(sheet, row, 0, text, header_);
    };
    label(ArchiveFileLabel);
    Text(sheet, row++, 1, archivePath_.c_str(), nullptr);
    if (range_) {
        label(RangeFromLabel);
        Time(sheet, row++, 1, range_->window.from, dateTime_);
        label(RangeToLabel);
        Time(sheet, row++, 1, range_->window.to, dateTime_);
    }
    label(FrameLengthLabel);
    Number(sheet, row++, 1, s.frameLength, nullptr);
    label(FramesHeldLabel);
    Number(sheet, row++, 1, range_ ? range_->held : s.framesHeld, nullptr);
    if (range_) {
        // Every frame of a range has a valid time: what the range leaves out instead.
        label(FramesInRangeLabel);
        Number(sheet, row++, 1, s.framesHeld, nullptr);
        label(FramesLeftOutLabel);
        Number(sheet, row++, 1, range_->withoutTime, nullptr);
    } else {
        label(ValidTimesLabel);
        Number(sheet, row++, 1, s.validTimestamps, nullptr);
        label(InvalidTimesLabel);
        Number(sheet, row++, 1, s.framesHeld - s.validTimestamps, nullptr);
    }
    label(FirstTimeLabel);
    if (s.firstTime) Time(sheet, row, 1, *s.firstTime, dateTime_);
    ++row;
    label(LastTimeLabel);
    if (s.lastTime) Time(sheet, row, 1, *s.lastTime, dateTime_);
    ++row;
    label(ErrorFramesLabel);
    Number(sheet, row++, 1, s.tally.ErrorFrames(), nullptr);

    ++row;
    for (std::uint16_t c = 0; c < 5; ++c) Text(sheet, row, c, UnitHeader[c], header_);
    ++row;
    for (const UnitFigures& unit : s.tally.Units()) {
        Number(sheet, row, 0, unit.unit, nullptr);
        Number(sheet, row, 1, unit.flow.frames, nullptr);
        Figures(sheet, row, 2, unit.flow);
        ++row;
    }
    Check(worksheet_set_column(sheet, 0, 0, labelWidth + 2, nullptr));
    Check(worksheet_set_column(sheet, 1, 1, std::max(20.0, TextWidth(archivePath_.c_str()) + 1), nullptr));
    Check(worksheet_set_column(sheet, 2, 4, 14, nullptr));
    worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
}

// Volumes, times with and without data, and the extremes of the frames with data.
void XlsxWriter::VolumeCells(lxw_worksheet* sheet, std::uint32_t row, const CodeVolume& code,
                             const VolumeFigures& v) {
    const auto col = [](int k) { return static_cast<std::uint16_t>(7 + k); };
    Number(sheet, row, col(0), v.Net(), volume_);
    Number(sheet, row, col(1), v.forward, volume_);
    Number(sheet, row, col(2), v.reverse, volume_);
    Text(sheet, row, col(3), code.flowUnit.volume.c_str(), nullptr);
    Text(sheet, row, col(4), FlowNameText(code.unit, &code.flowUnit).c_str(), nullptr);
    Number(sheet, row, col(5), static_cast<double>(v.secondsWithData) / SecondsPerDay, duration_);
    Number(sheet, row, col(6), static_cast<double>(v.secondsWithoutData) / SecondsPerDay, duration_);
    if (v.framesWithData == 0) return;
    Number(sheet, row, col(7), v.min, flow_);
    Time(sheet, row, col(8), v.minTime, dateTime_);
    Number(sheet, row, col(9), v.max, flow_);
    Time(sheet, row, col(10), v.maxTime, dateTime_);
}

void XlsxWriter::WritePeriods(lxw_worksheet* sheet, const ArchiveImage& image, std::uint16_t frameLength,
                              Period period, const Volumes& volumes) {
    const bool hours = period == Period::Hour;
    const int dayStart = settings_ ? settings_->dayStartHour : 0;
    const char* first[] = {hours ? HourStartLabel : DayStartLabel, UnitsLabel};
    Header(sheet, first, 2);
    Header(sheet, PeriodHeader, 5, 2);
    lxw_format* start = Format(hours ? HourFormat : DayFormat);
    const std::vector<PeriodRow> rows = PeriodTable(image, frameLength, period, dayStart);
    const bool withVolumes = !volumes.codes.empty();
    if (withVolumes) Header(sheet, VolumeHeader, VolumeColumns, 7);

    // The frames' rows and the volumes' every period, merged in time order,
    // then by code: a period without frames shows by its volume's row.
    std::vector<FlowFigures> totals(volumes.codes.size());
    std::vector<std::uint32_t> totalErrors(volumes.codes.size());
    std::uint32_t row = 1;
    std::size_t f = 0, v = 0;
    const auto key = [](std::int64_t t, std::uint16_t u) { return std::pair{t, u}; };
    while (f < rows.size() || v < volumes.periods.size()) {
        const PeriodRow* p = f < rows.size() ? &rows[f] : nullptr;
        const PeriodVolume* q = v < volumes.periods.size() ? &volumes.periods[v] : nullptr;
        if (p && q && key(p->start, p->unit) != key(q->start, q->unit)) {
            if (key(p->start, p->unit) < key(q->start, q->unit)) {
                q = nullptr;
            } else {
                p = nullptr;
            }
        }
        Time(sheet, row, 0, p ? p->start : q->start, start);
        Number(sheet, row, 1, p ? p->unit : q->unit, nullptr);
        Number(sheet, row, 2, p ? p->flow.frames : 0, nullptr);
        Number(sheet, row, 3, p ? p->errorFrames : 0, nullptr);
        if (p) Figures(sheet, row, 4, p->flow);
        if (const CodeVolume* code = volumes.Code(p ? p->unit : q->unit)) {
            const auto c = static_cast<std::size_t>(code - volumes.codes.data());
            if (p) {
                totals[c].Add(p->flow);
                totalErrors[c] += p->errorFrames;
            }
            if (q) VolumeCells(sheet, row, *code, q->figures);
        }
        f += p != nullptr;
        v += q != nullptr;
        ++row;
    }
    // The filter over the periods' rows, the totals below it: in constant-memory
    // mode it must be set before a row past it is written.
    const std::uint16_t lastCol = withVolumes ? 6 + VolumeColumns : 6;
    Check(worksheet_autofilter(sheet, 0, 0, row - 1, lastCol));
    if (withVolumes) {
        ++row;
        if (volumes.periodsOmitted) {
            const std::string note = std::string(hours ? HoursOmittedNote : DaysOmittedNote) +
                                     std::to_string(volumes.periodCount) + OmittedNoteEnd;
            Text(sheet, row++, 0, note.c_str(), nullptr);
        }
        for (std::size_t c = 0; c < volumes.codes.size(); ++c) {
            Text(sheet, row, 0, TotalLabel, header_);
            Number(sheet, row, 1, volumes.codes[c].unit, header_);
            Number(sheet, row, 2, totals[c].frames, nullptr);
            Number(sheet, row, 3, totalErrors[c], nullptr);
            Figures(sheet, row, 4, totals[c]);
            VolumeCells(sheet, row, volumes.codes[c], volumes.codes[c].figures);
            ++row;
        }
    }
    Check(worksheet_set_column(sheet, 0, 0, TextWidth(first[0]) + FilterButton + 5, nullptr));
    Check(worksheet_set_column(sheet, 1, 1, TextWidth(first[1]) + FilterButton + 1, nullptr));
    Check(worksheet_set_column(sheet, 2, 3, TextWidth(PeriodHeader[1]) + FilterButton + 1, nullptr));
    Check(worksheet_set_column(sheet, 4, 6, 14, nullptr));
    if (withVolumes) {
        double nameWidth = 0;
        for (const CodeVolume& code : volumes.codes) {
            nameWidth = std::max(nameWidth, TextWidth(FlowNameText(code.unit, &code.flowUnit).c_str()));
        }
        for (std::uint16_t k = 0; k < VolumeColumns; ++k) {
            double width = TextWidth(VolumeHeader[k]) + FilterButton + 1;
            if (k == 4) width = std::max(width, nameWidth + 1);
            if (k == 8 || k == 10) width = std::max(width, static_cast<double>(IsoTimestampLength) + 1);
            Check(worksheet_set_column(sheet, static_cast<std::uint16_t>(7 + k), static_cast<std::uint16_t>(7 + k),
                                       std::max(width, 14.0), nullptr));
        }
    }
    worksheet_freeze_panes(sheet, 1, 0);
    PrintSetUp(sheet);
}

// libxlsxwriter does not check the writes of its temporary files: a full
// disk or a file size limit would pack a workbook with its sheets cut short,
// and report success. So the rows' file is checked before the packing, and
// the packed sheets' sizes after it.
std::optional<FileError> XlsxWriter::SheetDataWritten(std::uint64_t (&sizes)[SheetCount]) {
    for (std::size_t k = 0; k < SheetCount; ++k) {
        std::FILE* rows = sheets_[k] ? sheets_[k]->optimize_tmpfile : nullptr;
        sizes[k] = 0;
        if (!rows) continue;
        errno = 0;
        if (std::fflush(rows) != 0 || std::ferror(rows)) {
            return errno != 0 ? WriteFailure(errno) : FileError{Reason::WorkbookIncomplete};
        }
        const long at = std::ftell(rows);
        sizes[k] = at > 0 ? static_cast<std::uint64_t>(at) : 0;
    }
    // The frame rows' file holds them deflated.
    if (frameRows_) sizes[0] = frameRows_->XmlBytes();
    return std::nullopt;
}

std::optional<FileError> XlsxWriter::Finish() {
    if (!error_ && file_->Interrupted()) error_ = SystemError(EINTR);
    if (workbook_) {
        std::uint64_t rowBytes[SheetCount] = {};
        if (!error_ && frameRows_ && !frameRows_->Finish()) error_ = RowsRefused();
        CheckAllocations();
        if (!error_) error_ = SheetDataWritten(rowBytes);
        if (error_) {
            Abandon();
        } else {
            errno = 0;
            const lxw_error closed = Close();
            const int systemError = errno;
            CheckAllocations();
            if (closed != LXW_NO_ERROR && !error_) error_ = LibraryError(closed, systemError);
            if (!error_) error_ = CheckPackedSheets(file_->OpenPath(), rowBytes);
        }
    }
    if (!error_) error_ = file_->Close();
    // A failed workbook never replaces the previous one.
    if (error_) file_->Discard();
    return error_;
}

}  // namespace

std::optional<double> ExcelSerial(std::int64_t seconds) {
    const std::int64_t inDay = ((seconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay;
    std::int64_t day = (seconds - inDay) / SecondsPerDay + Serial1970;
    // Day 60 is the 29 February 1900 Excel believes in: earlier days are one less.
    if (day < 61) --day;
    if (day < 1) return std::nullopt;
    return static_cast<double>(day) + static_cast<double>(inDay) / SecondsPerDay;
}

std::unique_ptr<OutputWriter> OpenXlsxWorkbook(const std::string& path, const std::string& archivePath,
                                               FileError& error, const FrameRange* range,
                                               const VolumeSettings* settings) {
    auto file = std::make_unique<StagedFile>();
    if (auto failure = file->Create(path)) {
        error = std::move(*failure);
        return nullptr;
    }
    // libxlsxwriter opens the file by its name when it packs the workbook.
    if (auto failure = file->CloseHandle()) {
        error = std::move(*failure);
        return nullptr;
    }
    return std::make_unique<XlsxWriter>(std::move(file), archivePath, range, settings);
}

}  // namespace flowarc
