#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/file_io.h"

namespace flowarc {

inline constexpr std::size_t ArchiveImageSize = 33'554'432;
// One less than the image, so the image's last byte is never loaded.
inline constexpr std::size_t ArchiveLoadLimit = 33'554'431;
inline constexpr std::uint8_t SupportedArchiveKind = 'k';
// Every table holds this many frame lines, whatever the archive's size; no
// output holds more frames.
inline constexpr std::uint32_t FrameCount = 131'071;

struct ArchiveHeader {
    std::uint16_t FrameLength = 0;
    std::uint8_t ArchiveKind = 0;
};

struct FrameRecord {
    std::uint8_t Hour = 0;
    std::uint8_t Min = 0;
    std::uint8_t Sec = 0;
    std::uint8_t Day = 0;
    std::uint8_t Month = 0;
    std::uint16_t Year = 0;
    // The table's and the CSV file's columns izm_flow_v, izm_flow_v_err_hi,
    // izm_flow_v_err_lo, izm_flow_v_state and izm_flow_v_unit.
    float flow = 0.0f;
    std::uint16_t errorHigh = 0;
    std::uint16_t errorLow = 0;
    std::uint16_t state = 0;
    std::uint16_t unit = 0;
};

// Why an archive was not loaded: it could not be opened; or it was opened and
// could not be read whole (a read error, or no memory for the image); or it
// ended before the size it had when opened, so it changed while it was read.
struct ArchiveLoadError : FileError {
    enum class Stage { Open, Read, Changed };
    Stage stage = Stage::Open;
};

// For tests: called with the archive's path once its size is measured and
// before it is read, to change the file in between. Null: nothing is called.
void SetArchiveSizedHookForTesting(void (*hook)(const std::string& path));

// The in-memory image of the last loaded archive. Bytes at or past the end of
// what the last load stored read as zero, so one archive never shows through
// another, and frames reaching past the image read zeros instead of memory
// that is not ours.
class ArchiveImage {
public:
    // Allocates the image; when there is no memory for it the image is
    // empty, and each load tries again.
    ArchiveImage();
    bool Allocated() const { return bytes_ != nullptr; }

    // Fills the image from the file. On failure the error says why; a file
    // that could not be opened leaves the image as it was, one that could
    // not be read whole leaves it empty.
    std::optional<ArchiveLoadError> LoadArchiveFile(const std::string& path);
    // Same as a successful load of a file holding these bytes; throws
    // std::bad_alloc when there is no memory for the image.
    void LoadArchiveBytes(std::span<const std::uint8_t> bytes);
    // Leaves the image as a file of its header and these of its frames alone
    // would load it: frames numbers[0], numbers[1], … (ascending) become
    // frames 0, 1, …. In place: no memory the image does not already use.
    void KeepFrames(std::uint16_t frameLength, std::span<const std::uint32_t> numbers);

    ArchiveHeader ReadArchiveHeader() const;
    FrameRecord DecodeFrame(std::uint32_t i, std::uint16_t frameLength) const;
    // Frames first, first + 1, … into records, each as DecodeFrame gives it: for
    // readers of every frame, with no call a frame.
    void DecodeFrames(std::uint32_t first, std::uint16_t frameLength, std::span<FrameRecord> records) const;

    std::size_t LoadedSize() const { return loaded_; }
    std::uint8_t ByteAt(std::size_t offset) const { return offset < loaded_ ? Data()[offset] : 0; }
    // The bytes loaded, for a reader that checks its offsets once for many bytes.
    std::span<const std::uint8_t> LoadedBytes() const { return {Data(), loaded_}; }

private:
    bool Allocate();
    void ForgetBytesPast(std::size_t size);
    // Before a load: the image starts at the allocation's start again, and
    // every byte it held since counts as loaded, to be overwritten or zeroed.
    void StartAtTheBeginning();
    std::uint8_t* Data() const { return bytes_.get() + start_; }

    struct FreeBytes {
        void* mapping = nullptr;
        std::size_t mappingSize = 0;
        void operator()(std::uint8_t* p) const;
    };
    // Zero pages on demand: pages an archive never reaches cost no resident
    // memory.
    std::unique_ptr<std::uint8_t[], FreeBytes> bytes_;
    // Where the image starts in the allocation: past the frames a range
    // dropped from the front (KeepFrames), so that they need no moving.
    std::size_t start_ = 0;
    std::size_t loaded_ = 0;
};

}  // namespace flowarc
