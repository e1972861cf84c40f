#pragma once

// The report of an archive, a PDF to print or send: page 1 is the view's
// page of the archive or the range, the plot with its panes, gaps, shading
// and legend, the summary beside it, the archive's name and path, the range
// and when the report was made.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "output/output.h"

namespace flowarc {

// The report of the archive's bytes (those a run keeps: of a range, the
// range's frames alone), made at createdAt (seconds as FrameTime, the local
// clock), with the fonts of fontFolder.
std::optional<FileError> MakeReport(const std::string& archivePath, std::span<const std::uint8_t> bytes,
                                    std::int64_t createdAt, const std::string& fontFolder,
                                    std::vector<std::uint8_t>& pdf);

// The report as an output of a run: it takes no frames, but the image the
// run holds once they would have been fed, staged at path.
std::unique_ptr<OutputWriter> OpenReport(const std::string& path, const std::string& archivePath, FileError& error);

}  // namespace flowarc
