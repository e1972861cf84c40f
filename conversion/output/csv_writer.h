#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <span>

#include "text/kept_texts.h"
#include "output/output.h"
#include "output/buffered_stream.h"

namespace flowarc {

// The CSV file's header row, CR LF included.
extern const std::string_view CsvHeader;

// The texts of one export's rows. Neighbouring frames of a recording mostly
// share their date and hour and their words, so those texts are kept while
// they stay the same, and the frame number counts on.
inline constexpr std::size_t CsvRowMaxLength = 96;

class CsvRowTexts {
public:
    // The row, CR LF included. Returns the end; room for CsvRowMaxLength.
    char* Row(char* out, std::uint32_t i, const FrameRecord& record);

private:
    // "YYYY-MM-DD hh:" of a valid date and hour; copied whole, 16 bytes.
    struct HourText {
        std::uint64_t key = 0;
        bool known = false;
        bool valid = false;
        char text[16] = {};
    };
    // ",0x….,0x….,0x….,unit\r\n".
    CountedNumberText<','> number_;
    HourText hour_;
    KeptText words_;
};

// The frames an archive holds as CSV for scripts: UTF-8 without a byte-order
// mark, RFC 4180 (comma, CR LF), one header row, then one row a frame.
// Nothing in a row needs quoting.
class CsvWriter final : public OutputWriter {
public:
    // Into a sink the caller keeps (tests, benchmarks).
    explicit CsvWriter(TableSink& sink);
    // Into a sink it owns, closed (for a file: committed) by Finish.
    explicit CsvWriter(std::unique_ptr<TableSink> sink);
    // Frame i of the run is the archive's frame numbers[i]: an output of part
    // of it. The numbers outlive the writer.
    void NumberFrames(std::span<const std::uint32_t> numbers) { numbers_ = numbers; }

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t frameLength) override;
    void WriteFrame(std::uint32_t i, const FrameRecord& record) override;
    bool Failed() const override { return stream_.Failed(); }
    std::optional<FileError> Finish() override;

private:
    BufferedStream stream_;
    CsvRowTexts texts_;
    std::span<const std::uint32_t> numbers_;
};

}  // namespace flowarc
