#pragma once

// The report of an archive, a PDF to print or send: page 1 is the view's
// page of the archive or the range, the plot with its panes, gaps, shading
// and legend, the summary beside it, the archive's name and path, the range
// and when the report was made. With units of the codes, the pages after it
// are the days' table: each day's volumes per code with a unit, the time with
// and without data and the extremes, the days without data shaded, a total
// per code at the end, the header on every page.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/volumes.h"
#include "output/output.h"
#include "view/scene.h"

namespace flowarc {

// The report of the archive's bytes (those a run keeps: of a range, the
// range's frames alone), made at createdAt (seconds as FrameTime, the local
// clock), with the fonts of fontFolder; the days' table with the units of
// settings, by the one rule of volumes.
std::optional<FileError> MakeReport(const std::string& archivePath, std::span<const std::uint8_t> bytes,
                                    std::int64_t createdAt, const std::string& fontFolder,
                                    std::vector<std::uint8_t>& pdf, const VolumeSettings* settings = nullptr);

// The days' table laid out on pages of A4's shape in the measure's fonts,
// none when no code has a unit; a table wider than A4 gets larger pages,
// which a document draws at A4's width.
std::vector<Scene> DayTablePages(const std::string& archiveName, const Volumes& days, int dayStartHour,
                                 const TextMeasure& measure);

class ViewScreen;

// A view window's page as a PDF, what its save offers beside PNG: the range
// shown, laid out in the report's fonts as the report's first page, made at
// createdAt and staged at path.
std::optional<FileError> SaveViewPage(const ViewScreen& screen, const std::string& path, std::int64_t createdAt);
// The same, made now by the local clock, for the windows.
std::optional<FileError> SaveViewPage(const ViewScreen& screen, const std::string& path);

// The report as an output of a run: it takes no frames, but the image the
// run holds once they would have been fed, staged at path.
std::unique_ptr<OutputWriter> OpenReport(const std::string& path, const std::string& archivePath, FileError& error,
                                         const VolumeSettings* settings = nullptr);

}  // namespace flowarc
