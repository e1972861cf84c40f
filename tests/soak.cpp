// Soak run: many conversions in one process through one long-lived
// ArchiveConverter, archives of changing sizes and frame lengths, each table
// compared with a fresh converter's table of the same archive, while the
// resident memory is watched. Prints its figures; exit status 1 when a table
// differs, a run misreports, or the resident memory keeps growing.
//
// Usage: flowarc_soak [CONVERSIONS]   (default 1000)

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "run/conversion_run.h"
#include "output/text_table.h"
#include "presenter/messages.h"

namespace {

namespace fs = std::filesystem;
using flowarc::ArchiveConverter;

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Into a buffer kept from call to call: fresh 7 MB buffers for every table
// would spend the run in page faults.
const std::string& ReadFile(const std::string& path, std::string& bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    bytes.resize(error ? 0 : static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

class RunView final : public flowarc::ConversionView {
public:
    void ReportUnsupportedArchive() override { unsupported = true; }
    void ReportUnreadableArchive(const std::string& archivePath, const flowarc::ArchiveLoadError& error) override {
        failures += flowarc::ArchiveLoadFailedText(archivePath, error) + "\n";
    }
    void ReportEmptyRange(const std::string&, flowarc::TimeWindow) override { failures += "a range was asked\n"; }
    void BeginExport(const std::string&, flowarc::OutputFormat) override { began = true; }
    void ReportProgress(float) override { ++progress; }
    void EndExport() override { ended = true; }
    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        if (outcome.result != flowarc::OutputOutcome::Result::Written) {
            failures += flowarc::OutputFailureText(outcome) + "\n";
        }
    }
    bool unsupported = false, began = false, ended = false;
    std::uint32_t progress = 0;
    std::string failures;
};

// Sizes from empty to past the load limit; the largest come first so the
// warm-up has seen them, and the buffers have grown to them, before the
// memory is watched.
const std::size_t Sizes[] = {
    flowarc::ArchiveLoadLimit + 777, flowarc::ArchiveLoadLimit, 16u << 20, 0, 18, 19, 20, 200, 1000, 4096,
    65'537, 300'000, 1u << 20, 3'000'001, 8u << 20};
const std::uint16_t FrameLengths[] = {0, 1, 19, 20, 24, 64, 128, 255, 256, 257, 1000, 4099, 65535};

// Random bytes with the frame length and kind set: every field value, NaNs
// and all, turns up somewhere.
void MakeArchive(std::mt19937_64& random, std::size_t size, std::uint16_t frameLength, char kind,
                 std::string& bytes) {
    bytes.resize(size);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, std::min<std::size_t>(8, size - i));
    }
    if (size > 3) {
        bytes[2] = static_cast<char>(frameLength & 0xFF);
        bytes[3] = static_cast<char>(frameLength >> 8);
    }
    if (size > 18) bytes[18] = kind;
}

// The fresh converter's table: a new image, the archive loaded from the file.
const std::string& FreshTable(const std::string& archivePath, flowarc::MemoryTableSink& sink, bool& ok) {
    flowarc::ArchiveImage fresh;
    ok = !fresh.LoadArchiveFile(archivePath).has_value();
    sink.bytes.clear();
    RunView view;
    flowarc::TextTableWriter writer(sink);
    flowarc::WriteOutput(fresh, fresh.ReadArchiveHeader().FrameLength, writer, view);
    ok = ok && !writer.Finish().has_value() && view.progress == flowarc::FrameCount;
    return sink.bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int conversions = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (conversions < 1) {
        std::fprintf(stderr, "usage: %s [CONVERSIONS]\n", argv[0]);
        return 2;
    }
    const fs::path dir = fs::temp_directory_path() / ("flowarc-soak-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string archivePath = (dir / "archive.bin").string();
    const std::string tablePath = (dir / "archive.txt").string();

    // Large blocks straight from and back to the system: otherwise the
    // allocator keeps freed images and tables in its heap, and the resident
    // figure would show its retention instead of ours.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    std::mt19937_64 random(20240229);
    ArchiveConverter converter;  // lives for the whole run, like the program's
    const int warmUp = std::min(conversions, 50);
    std::size_t residentAfterWarmUp = 0, residentMax = 0;
    int failures = 0, tables = 0, unsupported = 0;
    std::uint64_t archiveBytes = 0;
    std::string archive, table, archiveAfter;
    flowarc::MemoryTableSink freshSink;
    const auto start = std::chrono::steady_clock::now();

    for (int n = 0; n < conversions; ++n) {
        // Measured between conversions, when only the converter is alive.
        const std::size_t resident = ResidentBytes();
        if (n == warmUp) residentAfterWarmUp = resident;
        if (n > warmUp) residentMax = std::max(residentMax, resident);

        const std::size_t count = sizeof Sizes / sizeof Sizes[0];
        // The large sizes only now and then, to keep the run short.
        std::size_t size = Sizes[n % count];
        if (n >= warmUp && size > (1u << 20) && n % 5 != 0) size = Sizes[5 + n % 8];
        const std::uint16_t frameLength =
            n % 7 == 6 ? static_cast<std::uint16_t>(random()) : FrameLengths[n % (sizeof FrameLengths / 2)];
        const char kind = n % 23 == 22 ? 'K' : 'k';
        MakeArchive(random, size, frameLength, kind, archive);
        archiveBytes += archive.size();
        if (!WriteFile(archivePath, archive)) {
            std::fprintf(stderr, "cannot write %s\n", archivePath.c_str());
            return 1;
        }
        const bool supported = size > 18 && kind == 'k';
        const std::string before = supported ? std::string() : ReadFile(tablePath, table);

        RunView view;
        converter.ConvertArchive(archivePath, view);

        // An empty file is said to be empty, not of another kind.
        const bool empty = size == 0;
        bool ok = empty ? view.failures.find(flowarc::EmptyArchiveReason) != std::string::npos && !view.unsupported
                        : view.failures.empty() && view.unsupported == !supported;
        if (supported) {
            bool freshOk = false;
            const std::string& fresh = FreshTable(archivePath, freshSink, freshOk);
            ok = ok && freshOk && view.began && view.ended && view.progress == flowarc::FrameCount &&
                 ReadFile(tablePath, table) == fresh;
            ++tables;
        } else {
            ok = ok && !view.began && ReadFile(tablePath, table) == before;
            ++unsupported;
        }
        ok = ok && ReadFile(archivePath, archiveAfter) == archive;
        if (!ok) {
            ++failures;
            std::fprintf(stderr, "conversion %d (size %zu, frame length %u, kind %c) differs: %s\n", n, size,
                         frameLength, kind, view.failures.c_str());
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t residentEnd = ResidentBytes();
    residentMax = std::max(residentMax, residentEnd);
    std::error_code ignored;
    fs::remove_all(dir, ignored);

    const double mib = 1024.0 * 1024.0;
    std::printf("conversions: %d (%d tables, %d unsupported), %.1f MiB of archives, %d differing, %.1f s\n",
                conversions, tables, unsupported, static_cast<double>(archiveBytes) / mib, failures, seconds);
    std::printf("resident memory: %.1f MiB after %d warm-up conversions, at most %.1f MiB after, %.1f MiB at the end\n",
                static_cast<double>(residentAfterWarmUp) / mib, warmUp, static_cast<double>(residentMax) / mib,
                static_cast<double>(residentEnd) / mib);
    // Flat means no growth beyond allocator noise once every size has been seen.
    const bool flat = conversions <= warmUp || residentMax <= residentAfterWarmUp + (4u << 20);
    if (!flat) std::printf("resident memory grew\n");
    return failures == 0 && flat ? 0 : 1;
}
