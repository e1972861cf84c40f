#pragma once

// Every output format described once: its name, its file's extension, what
// it takes and how its writer is opened. A new format is an entry here, its
// words in presenter/messages and its writer.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "output/output.h"

namespace flowarc {

struct FrameRange;
struct VolumeSettings;

// The writer of a new output at path (see OpenOutput).
using OpenWriterFunction = std::unique_ptr<OutputWriter>(const std::string& path, FileError& error,
                                                         const std::string& archivePath, const FrameRange* range,
                                                         const VolumeSettings* settings);

struct OutputFormatDescription {
    OutputFormat format;
    // As the command line names it.
    std::string_view name;
    std::string_view extension;
    // The table always holds every frame of the archive.
    bool takesRange;
    // The volumes of the codes the user's units name.
    bool takesVolumes;
    OpenWriterFunction* open;
};

// Every table of the formats has this many rows, in OutputFormat's order.
inline constexpr std::size_t OutputFormatCount = 4;

std::span<const OutputFormatDescription> OutputFormats();
const OutputFormatDescription& Describe(OutputFormat format);

// The report's writer. It draws the view's page, so it lies above this
// layer, in report/, which defines it: declared here, it is reached from
// the table without an include running up.
OpenWriterFunction OpenReportOutput;

}  // namespace flowarc
