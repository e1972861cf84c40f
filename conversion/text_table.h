#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive.h"
#include "kept_texts.h"
#include "file_io.h"
#include "output.h"
#include "table_stream.h"

namespace flowarc {

// Header lines as handed to the stream; line 2 is Windows-1251.
extern const std::string_view TableHeaderLine1;
extern const std::string_view TableHeaderLine2;

// OutputPathFor(archivePath, ".txt").
std::string TextPathFor(const std::string& archivePath);

// Creates or truncates the file; on failure returns no stream and says why.
std::unique_ptr<TextTableStream> OpenTextTable(const std::string& path, FileError& error);
void WriteTableHeader(TextTableStream& stream);
void WriteFrameLine(TextTableStream& stream, std::uint32_t i, const FrameRecord& record);
std::optional<FileError> CloseTextTable(TextTableStream& stream);

// The frame line as handed to the stream (before LF → CR LF), for callers
// that need its text alone. Returns the end; room for FrameLineMaxLength.
inline constexpr std::size_t FrameLineMaxLength = 160;
char* FormatFrameLine(char* out, std::uint32_t i, const FrameRecord& record);

// The texts of one export's frame lines. Neighbouring frames of a recording
// mostly share their date and their status words, so those texts are kept
// and copied while they stay the same, and the frame number counts on.
class FrameLineTexts {
public:
    // The line up to its end; room for FrameLineMaxLength.
    char* Fields(char* out, std::uint32_t i, const FrameRecord& record);

private:

    CountedNumberText<'\t', ' '> number_;
    KeptText date_, words_;
};

// Writes the line of frame i with texts kept from the frames before it.
void WriteFrameLine(TextTableStream& stream, FrameLineTexts& texts, std::uint32_t i, const FrameRecord& record);

// The table as an output: the two header lines and FrameCount frame lines,
// whatever the archive's size.
class TextTableWriter final : public OutputWriter {
public:
    explicit TextTableWriter(TableSink& sink);
    explicit TextTableWriter(std::unique_ptr<TextTableStream> stream);

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t frameLength) override;
    void WriteFrame(std::uint32_t i, const FrameRecord& record) override;
    bool Failed() const override { return stream_->Failed(); }
    std::optional<FileError> Finish() override { return CloseTextTable(*stream_); }

private:
    std::unique_ptr<TextTableStream> stream_;
    FrameLineTexts texts_;
};

}  // namespace flowarc
