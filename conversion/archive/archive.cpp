#include "archive/archive.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace flowarc {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

float F32(const std::uint8_t* p) {
    std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The twelve fields lie in the frame's first 20 bytes.
constexpr std::size_t FieldBytes = 20;

}  // namespace

#ifdef __linux__
// Loading copies the whole archive into untouched memory, and with 4 KiB pages
// each page costs a fault and a page walk that dwarf the copy (on a virtual
// machine several times over). On 2 MiB pages a full-size archive costs a
// handful; resident memory still grows only as far as the archive reaches,
// in 2 MiB steps.
constexpr std::size_t HugePage = std::size_t{2} << 20;
// An archive is frames of L bytes behind an (L + 1)-byte header, so with L a
// multiple of 16 it ends one byte past a 2 MiB step, and its last huge page
// would be cleared for that byte. The image's first 4 KiB sit on a page of
// their own before the huge pages, which the archive then fills.
constexpr std::size_t HeadPage = 4096;

void ArchiveImage::FreeBytes::operator()(std::uint8_t* p) const {
    if (mapping) {
        munmap(mapping, mappingSize);
    } else {
        std::free(p);
    }
}

bool ArchiveImage::Allocate() {
    const std::size_t size = ArchiveImageSize + 2 * HugePage;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping != MAP_FAILED) {
        const auto huge = (reinterpret_cast<std::uintptr_t>(mapping) + HeadPage + HugePage - 1) & ~(HugePage - 1);
        auto* bytes = reinterpret_cast<std::uint8_t*>(huge - HeadPage);
        // Only advice: without huge pages the image works the same, slower.
        madvise(bytes, HeadPage, MADV_NOHUGEPAGE);
        madvise(bytes + HeadPage, ArchiveImageSize - HeadPage, MADV_HUGEPAGE);
        bytes_ = std::unique_ptr<std::uint8_t[], FreeBytes>(bytes, FreeBytes{mapping, size});
        return true;
    }
    bytes_.reset(static_cast<std::uint8_t*>(std::calloc(ArchiveImageSize, 1)));
    return bytes_ != nullptr;
}
#else
void ArchiveImage::FreeBytes::operator()(std::uint8_t* p) const { std::free(p); }

bool ArchiveImage::Allocate() {
    bytes_.reset(static_cast<std::uint8_t*>(std::calloc(ArchiveImageSize, 1)));
    return bytes_ != nullptr;
}
#endif

ArchiveImage::ArchiveImage() : bytes_(nullptr, FreeBytes{}) { Allocate(); }

void ArchiveImage::ForgetBytesPast(std::size_t size) {
    if (loaded_ > size) std::memset(Data() + size, 0, loaded_ - size);
    loaded_ = size;
}

void ArchiveImage::StartAtTheBeginning() {
    loaded_ += start_;
    start_ = 0;
}

namespace {
void (*archiveSizedHook)(const std::string& path) = nullptr;
}  // namespace

void SetArchiveSizedHookForTesting(void (*hook)(const std::string& path)) { archiveSizedHook = hook; }

std::optional<ArchiveLoadError> ArchiveImage::LoadArchiveFile(const std::string& path) {
    using Stage = ArchiveLoadError::Stage;
    ArchiveFileReader reader;
    if (auto error = reader.Open(path)) return ArchiveLoadError{std::move(*error), Stage::Open};
    if (!bytes_ && !Allocate()) return ArchiveLoadError{SystemError(ENOMEM), Stage::Read};
    StartAtTheBeginning();
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(reader.Size(), ArchiveLoadLimit));
    if (archiveSizedHook) archiveSizedHook(path);
    // The bytes go straight into the image; a read that fails part-way
    // leaves it empty rather than half this archive and half the last.
    std::size_t got = 0;
    std::optional<ArchiveLoadError> failure;
    if (auto error = reader.Read(Data(), n, got)) {
        failure = ArchiveLoadError{std::move(*error), Stage::Read};
    } else if (got < n) {
        // Shorter than when it was opened: being written or cut meanwhile.
        // Whatever the rest would have been, a table of it would be wrong.
        failure = ArchiveLoadError{{Reason::ChangedWhileRead}, Stage::Changed};
    }
    if (failure) {
        loaded_ = std::max(loaded_, got);
        ForgetBytesPast(0);
        return failure;
    }
    ForgetBytesPast(n);
    return std::nullopt;
}

void ArchiveImage::LoadArchiveBytes(std::span<const std::uint8_t> bytes) {
    if (!bytes_ && !Allocate()) throw std::bad_alloc();
    StartAtTheBeginning();
    const std::size_t n = std::min(bytes.size(), ArchiveLoadLimit);
    if (n != 0) std::memcpy(Data(), bytes.data(), n);
    ForgetBytesPast(n);
}

void ArchiveImage::KeepFrames(std::uint16_t frameLength, std::span<const std::uint32_t> numbers) {
    // Frame i lies at L × (i + 1) + 1, the header before the first. Numbers
    // ascend, so each frame moves towards the start, over frames already
    // moved or left; bytes past what was loaded read as zero as before. A
    // run of consecutive frames moves in one piece. The frames before the
    // first kept are not moved over but dropped: the header is put just
    // before it and the image starts there, so a range that leaves out the
    // first second alone moves the header's few bytes and nothing else.
    const std::size_t length = frameLength;
    std::size_t dropped = 0;
    if (!numbers.empty() && numbers[0] != 0 && length * (numbers[0] + std::size_t{2}) + 1 <= loaded_) {
        dropped = numbers[0];
        const std::size_t shift = length * dropped;
        std::memmove(Data() + shift, Data(), length + 1);
        start_ += shift;
        loaded_ -= shift;
    }
    const std::size_t size = std::min(length * (numbers.size() + 1) + 1, loaded_);
    for (std::size_t k = 0, run = 1; k < numbers.size(); k += run) {
        run = 1;
        while (k + run < numbers.size() && numbers[k + run] == numbers[k] + run) ++run;
        const std::size_t to = length * (k + 1) + 1;
        const std::size_t from = length * (numbers[k] - dropped + std::size_t{1}) + 1;
        if (to >= size) break;
        const std::size_t n = std::min(length * run, size - to);
        if (from == to) continue;
        const std::size_t held = from < loaded_ ? std::min(n, loaded_ - from) : 0;
        if (held != 0) std::memmove(Data() + to, Data() + from, held);
        if (held < n) std::memset(Data() + to + held, 0, n - held);
    }
    ForgetBytesPast(size);
}

ArchiveHeader ArchiveImage::ReadArchiveHeader() const {
    return ArchiveHeader{static_cast<std::uint16_t>(ByteAt(2) | (ByteAt(3) << 8)), ByteAt(18)};
}

namespace {

// The fields of a frame's first FieldBytes bytes, stored field by field
// where they go: a record built aside and copied whole would be read as one
// wide word just after its narrow stores, which the processor cannot forward.
[[gnu::always_inline]] inline void DecodeFields(const std::uint8_t* f, FrameRecord& r) {
    r.Hour = f[0];
    r.Min = f[1];
    r.Sec = f[2];
    r.Day = f[3];
    r.Month = f[4];
    r.Year = U16(f + 6);
    r.flow = F32(f + 8);
    r.errorHigh = U16(f + 12);
    r.errorLow = U16(f + 14);
    r.state = U16(f + 16);
    r.unit = U16(f + 18);
}

}  // namespace

FrameRecord ArchiveImage::DecodeFrame(std::uint32_t i, std::uint16_t frameLength) const {
    // 64-bit: with long frames the offset passes 4 GiB, far past the image.
    const std::uint64_t first = std::uint64_t{frameLength} * (std::uint64_t{i} + 1) + 1;
    FrameRecord r;
    if (frameLength >= FieldBytes && first + FieldBytes <= loaded_) {
        DecodeFields(Data() + first, r);
        return r;
    }
    std::uint8_t frame[FieldBytes];
    std::memset(frame, 0, sizeof frame);
    const std::uint64_t inFrame = std::min<std::uint64_t>(frameLength, FieldBytes);
    const std::uint64_t end = std::min<std::uint64_t>(first + inFrame, loaded_);
    if (first < end) std::memcpy(frame, Data() + first, static_cast<std::size_t>(end - first));
    DecodeFields(frame, r);
    return r;
}

void ArchiveImage::DecodeFrames(std::uint32_t first, std::uint16_t frameLength, std::span<FrameRecord> records) const {
    for (std::size_t k = 0; k < records.size(); ++k) {
        const std::uint32_t i = first + static_cast<std::uint32_t>(k);
        const std::uint64_t at = std::uint64_t{frameLength} * (std::uint64_t{i} + 1) + 1;
        if (frameLength >= FieldBytes && at + FieldBytes <= loaded_) {
            DecodeFields(Data() + at, records[k]);
        } else {
            records[k] = DecodeFrame(i, frameLength);
        }
    }
}

}  // namespace flowarc
