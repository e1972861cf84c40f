#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "run/conversion_run.h"
#include "output/text_table.h"
#include "presenter/messages.h"

namespace flowarc::test {

// Paths in the core are UTF-8 strings; these convert them from and to
// std::filesystem's own, on Windows too.
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8(const std::filesystem::path& path);

// A fresh folder under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return Utf8(path_ / PathOf(name)); }

private:
    std::filesystem::path path_;
};

std::string ReadFileBytes(const std::string& path);
// The names in the folder, hidden ones included, sorted.
std::vector<std::string> FileNames(const TempDir& dir);
void WriteFileBytes(const std::string& path, const std::string& bytes);

struct FrameBytes {
    std::uint8_t hour = 0, min = 0, sec = 0, day = 0, month = 0;
    std::uint16_t year = 0;
    std::uint32_t flowBits = 0;
    std::uint16_t errorHigh = 0, errorLow = 0, state = 0, unit = 0;
};

// An archive of the given kind and frame length holding these frames; frames
// shorter than 20 bytes keep what fits.
std::string MakeArchive(std::uint16_t frameLength, const std::vector<FrameBytes>& frames, char kind = 'k');

// Records the calls of a run, in order.
class RecordingView : public ConversionView {
public:
    void ReportUnsupportedArchive() override { calls.push_back("unsupported"); }
    void ReportUnreadableArchive(const std::string& archivePath, const ArchiveLoadError& error) override {
        calls.push_back("failure");
        failures.push_back(ArchiveLoadFailedText(archivePath, error));
    }
    void ReportEmptyRange(const std::string& archivePath, TimeWindow window) override {
        calls.push_back("empty range");
        failures.push_back(EmptyRangeText(archivePath, window));
    }
    void BeginExport(const std::string& path, OutputFormat = OutputFormat::Table) override {
        calls.push_back("begin " + path);
    }
    void ReportProgress(float ratio) override {
        ratios.push_back(ratio);
        if (calls.empty() || calls.back() != "progress") calls.push_back("progress");
    }
    void EndExport() override { calls.push_back("end"); }
    // A failure as the windows warn of it.
    void ReportOutcome(const OutputOutcome& outcome) override {
        outcomes.push_back(outcome);
        if (outcome.result == OutputOutcome::Result::Written) return;
        calls.push_back("failure");
        failures.push_back(OutputFailureText(outcome));
    }
    std::vector<std::string> calls;
    std::vector<OutputOutcome> outcomes;
    std::vector<float> ratios;
    std::vector<std::string> failures;
};

// A sink that takes this many bytes, then fails like a full disk.
class FullDiskSink final : public TableSink {
public:
    explicit FullDiskSink(std::size_t acceptBytes) : left_(acceptBytes) {}
    std::optional<FileError> Write(const char*, std::size_t size) override {
        ++writes;
        if (size > left_) return SystemError(ENOSPC);
        left_ -= size;
        return std::nullopt;
    }
    int writes = 0;

private:
    std::size_t left_;
};

// The table the core writes for this archive, converted from a copy in a
// folder of its own.
std::string CoreTable(const std::string& archivePath);

// Splits table bytes at the CR LF CR frame line ends: header lines first.
std::vector<std::string> TableLines(const std::string& table);

// What is wrong with what flowarc-cli told of a batch it was interrupted in
// (empty when nothing): every line an archive's, "готово" ones or the line
// of its conversion cut short, at least one cut short; those with no line
// counted as not begun, in a line only when there are any; the batch's count
// last, its converted those whose every line is "готово".
std::string InterruptedBatchFault(const std::string& told, const std::vector<std::string>& archives);

}  // namespace flowarc::test
