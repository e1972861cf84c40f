#pragma once

#include <memory>
#include <string>

#include "archive/flow_units.h"
#include "archive/frame_range.h"
#include "output/output.h"

namespace flowarc {

// Creates the output's file; on failure returns no writer and says why. Every
// output goes to a temporary file beside the path, renamed onto it by Finish
// only when complete. archivePath is
// what the workbook names as its source. With a range the run feeds the
// range's frames alone, which the output names by their numbers in the
// archive; the workbook's summary says what the range holds. The range
// outlives the writer. The workbook's volumes follow the settings, which
// outlive it too.
std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error,
                                         const std::string& archivePath = {}, const FrameRange* range = nullptr,
                                         const VolumeSettings* settings = nullptr);

}  // namespace flowarc
