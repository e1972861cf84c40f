#pragma once

#include <memory>
#include <string>

#include "output/output.h"

namespace flowarc {

// Creates the output's file; on failure returns no writer and says why. The
// table is written in place; the other outputs go to a temporary file beside
// the path, renamed onto it by Finish only when complete. archivePath is
// what the workbook names as its source.
std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error,
                                         const std::string& archivePath = {});

}  // namespace flowarc
