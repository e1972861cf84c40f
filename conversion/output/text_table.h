#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "text/kept_texts.h"
#include "platform/file_io.h"
#include "output/output.h"
#include "output/buffered_stream.h"

namespace flowarc {

// The header lines as they are in the file, each ending in CR CR LF (their
// LF became CR LF on the way into the file, after a CR of their own); line 2
// is Windows-1251.
extern const std::string_view TableHeaderLine1;
extern const std::string_view TableHeaderLine2;

// Stages the table beside path (StagedFile): the previous table stays until
// CloseTextTable commits the whole new one. On failure returns no stream and
// says why.
std::unique_ptr<BufferedStream> OpenTextTable(const std::string& path, FileError& error);
void WriteTableHeader(BufferedStream& stream);
void WriteFrameLine(BufferedStream& stream, std::uint32_t i, const FrameRecord& record);
std::optional<FileError> CloseTextTable(BufferedStream& stream);

// The room a frame line needs.
inline constexpr std::size_t FrameLineMaxLength = 160;

// The texts of one export's frame lines. Neighbouring frames of a recording
// mostly share their date and their status words, so those texts are kept
// and copied while they stay the same, and the frame number counts on.
class FrameLineTexts {
public:
    // The line up to its end, which is "  " and CR LF CR in the file; room
    // for FrameLineMaxLength.
    char* Fields(char* out, std::uint32_t i, const FrameRecord& record);

private:
    CountedNumberText<'\t', ' '> number_;
    KeptText date_, words_;
};

// Writes the line of frame i with texts kept from the frames before it.
void WriteFrameLine(BufferedStream& stream, FrameLineTexts& texts, std::uint32_t i, const FrameRecord& record);

// The table as an output: the two header lines and FrameCount frame lines,
// whatever the archive's size.
class TextTableWriter final : public OutputWriter {
public:
    explicit TextTableWriter(TableSink& sink);
    explicit TextTableWriter(std::unique_ptr<BufferedStream> stream);

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t frameLength) override;
    void WriteFrame(std::uint32_t i, const FrameRecord& record) override;
    bool Failed() const override { return stream_->Failed(); }
    std::optional<FileError> Finish() override { return CloseTextTable(*stream_); }

private:
    std::unique_ptr<BufferedStream> stream_;
    FrameLineTexts texts_;
};

}  // namespace flowarc
