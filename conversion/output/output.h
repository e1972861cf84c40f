#pragma once

// What a run writes: one writer per output format behind one interface, so
// every format shares the run, its progress and its failure reporting.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "archive/frame_range.h"
#include "platform/file_io.h"

namespace flowarc {

// The table, the format of record; a workbook for spreadsheets; a CSV file
// for scripts; the report to print or send.
enum class OutputFormat { Table, Xlsx, Csv, Pdf };

// The frames of one archive, in order, into one output.
class OutputWriter {
public:
    virtual ~OutputWriter() = default;
    // Writes what precedes the frames; returns how many frames the output
    // holds, which WriteFrame then receives as 0, 1, ... in order.
    virtual std::uint32_t Begin(const ArchiveImage& image, std::uint16_t frameLength) = 0;
    virtual void WriteFrame(std::uint32_t i, const FrameRecord& record) = 0;
    // Once true the run feeds no more frames.
    virtual bool Failed() const = 0;
    // Writes what follows the frames and closes; returns the first error of
    // the output's life.
    virtual std::optional<FileError> Finish() = 0;
};

// Of the format's description (output_formats.h): ".txt" for the table,
// ".xlsx", ".csv", ".pdf"; "table", "xlsx", "csv" or "pdf", as the command
// line names them.
std::string_view OutputExtension(OutputFormat format);
std::string_view OutputFormatName(OutputFormat format);
std::optional<OutputFormat> OutputFormatNamed(std::string_view name);

// ChangeFileExt(path, extension), with '/' a separator as well as '\' and ':'.
std::string OutputPathFor(const std::string& archivePath, std::string_view extension);
// The output's path in outputFolder, named as beside the archive; beside the
// archive (OutputPathFor) when outputFolder is empty.
std::string OutputPathIn(const std::string& outputFolder, const std::string& archivePath, std::string_view extension);
// "arch_2023-11-16_2023-11-17.csv" beside the archive, times of day added
// when not midnight ("arch_2023-11-16T08-30_2023-11-16T12-00-30.csv"): never
// the name of the whole archive's output. In outputFolder when one is given,
// as OutputPathIn places the whole archive's.
std::string RangeOutputPath(const std::string& archivePath, TimeWindow window, std::string_view extension,
                            const std::string& outputFolder = {});
// The table's: OutputPathFor(archivePath, ".txt").
std::string TextPathFor(const std::string& archivePath);

}  // namespace flowarc
