#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/flow_units.h"
#include "archive/flow_units.h"
#include "archive/frame_range.h"
#include "output/output.h"
#include "output/workbook_labels.h"

namespace flowarc {

// The workbook for spreadsheet users, written with libxlsxwriter in its
// constant-memory mode: sheet "Архив", one row a frame the archive holds;
// "Сводка", what the archive holds in figures; "По часам" and "По суткам",
// the flow by calendar hour and day and unit code. Written to a temporary
// file beside path and renamed onto it by Finish once complete. Fails with
// no writer when the temporary file cannot be made. Of a range, "Архив"
// names each frame by its number in the archive, and "Сводка" gives the
// range and the frames it leaves out for want of a valid time; the range
// outlives the writer. With settings that give a code a unit, the hour and
// day sheets give its volumes too, and a total row each code; the settings
// outlive the writer too.
std::unique_ptr<OutputWriter> OpenXlsxWorkbook(const std::string& path, const std::string& archivePath,
                                               FileError& error, const FrameRange* range = nullptr,
                                               const VolumeSettings* settings = nullptr);


// Excel's day number of a time (seconds since 1970): days since 1899-12-30,
// the day's fraction after the point, and Excel's phantom 29 February 1900
// before March 1900. Nothing for times before 1900, which Excel cannot show.
std::optional<double> ExcelSerial(std::int64_t seconds);

}  // namespace flowarc
