// Micro-benchmarks of the table's and the CSV file's hot paths. Each reports
// the time of one item: a flow text, a frame line, or (per_frame) one frame of
// a whole export.

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "bench_archive.h"
#include "run/conversion_run.h"
#include "archive/archive_summary.h"
#include "output/csv_writer.h"
#include "archive/frame_range.h"
#include "text/flow_text.h"
#include "text/spreadsheet_text.h"
#include "output/text_table.h"

namespace {

using namespace flowarc;

// What a table's flow column holds: mostly readings with six decimals, some
// zeros and back-flow, now and then a value from a faulty sensor.
std::vector<float> FlowMix() {
    std::vector<float> mix;
    std::uint32_t noise = 12345;
    for (int i = 0; i < 4096; ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float reading = static_cast<float>(noise >> 8) / 131072.0f;  // 0 to 128 m³/h
        switch (i % 64) {
            case 0:
            case 1:
            case 2:
            case 3: mix.push_back(0.0f); break;
            case 4:
            case 5:
            case 6: mix.push_back(-reading / 100.0f); break;
            case 7: mix.push_back(reading * 1e30f); break;
            case 8: mix.push_back(i % 128 == 8 ? std::numeric_limits<float>::infinity() : -1e-30f); break;
            case 9: mix.push_back(i % 128 == 9 ? std::bit_cast<float>(0xFFC00000u) : 1e19f); break;
            default: mix.push_back(reading); break;
        }
    }
    return mix;
}

void FlowValueText(benchmark::State& state) {
    const std::vector<float> mix = FlowMix();
    char out[FlowTextMaxLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFlowValue(mix[i++ & 4095], out));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FlowValueText);

void CsvFlowValueText(benchmark::State& state) {
    const std::vector<float> mix = FlowMix();
    char out[CsvFlowTextMaxLength];
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CsvFlowText(out, mix[i++ & 4095]));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CsvFlowValueText);

ArchiveImage& BenchImage() {
    static ArchiveImage image = [] {
        ArchiveImage loaded;
        loaded.LoadArchiveBytes(bench::BenchArchiveBytes(64));
        return loaded;
    }();
    return image;
}

void FrameLine(benchmark::State& state) {
    const ArchiveImage& image = BenchImage();
    std::vector<FrameRecord> records;
    for (std::uint32_t i = 0; i < 4096; ++i) records.push_back(image.DecodeFrame(i * 31, 64));
    char line[FrameLineMaxLength];
    std::uint32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FrameLineTexts().Fields(line, i, records[i & 4095]));
        benchmark::ClobberMemory();
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FrameLine);

class SilentView final : public ConversionView {
public:
    void ReportUnsupportedArchive() override {}
    void ReportUnreadableArchive(const std::string&, const ArchiveLoadError&) override {}
    void ReportEmptyRange(const std::string&, TimeWindow) override {}
    void BeginExport(const std::string&, OutputFormat) override {}
    void ReportProgress(float ratio) override { benchmark::DoNotOptimize(ratio); }
    void EndExport() override {}
    void ReportOutcome(const OutputOutcome&) override {}
};

// Counts the bytes and drops them: the export without any copying of its own.
class CountingSink final : public TableSink {
public:
    std::optional<FileError> Write(const char* data, std::size_t size) override {
        benchmark::DoNotOptimize(data);
        bytes += size;
        return std::nullopt;
    }
    std::size_t bytes = 0;
};

// The table's lines, and the CSV file's rows for csv ÷ table in process.
template <typename Writer>
void ExportToCountingSink(benchmark::State& state) {
    const ArchiveImage& image = BenchImage();
    SilentView view;
    std::size_t bytes = 0;
    for (auto _ : state) {
        CountingSink sink;
        {
            Writer writer(sink);
            WriteOutput(image, 64, writer, view);
            writer.Finish();
        }
        bytes = sink.bytes;
    }
    state.counters["per_frame"] =
        benchmark::Counter(FrameCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK_TEMPLATE(ExportToCountingSink, TextTableWriter)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ExportToCountingSink, CsvWriter)->Unit(benchmark::kMillisecond);

void ExportToMemory(benchmark::State& state) {
    const ArchiveImage& image = BenchImage();
    SilentView view;
    // One sink for every run: after the first, its memory is already there,
    // so the figure is the export's own and not the system's page faults.
    MemoryTableSink sink;
    for (auto _ : state) {
        sink.bytes.clear();
        {
            TextTableWriter writer(sink);
            WriteOutput(image, 64, writer, view);
            writer.Finish();
        }
        benchmark::DoNotOptimize(sink.bytes.data());
    }
    state.counters["per_frame"] =
        benchmark::Counter(FrameCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ExportToMemory)->Unit(benchmark::kMillisecond);

// What a range export does before its frames are written: which frames a
// window holds (all but the first second here), and the image left holding them alone.
void SelectRangeFrames(benchmark::State& state) {
    const ArchiveImage& image = BenchImage();
    const std::int64_t first = *FrameTime(image.DecodeFrame(0, 64));
    for (auto _ : state) benchmark::DoNotOptimize(SelectFrames(image, 64, {first + 1, first + 86'400 * 10}));
    state.counters["per_frame"] =
        benchmark::Counter(FrameCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(SelectRangeFrames)->Unit(benchmark::kMillisecond);

void KeepRangeFrames(benchmark::State& state) {
    const ArchiveImage& image = BenchImage();
    const std::int64_t first = *FrameTime(image.DecodeFrame(0, 64));
    const FrameRange range = SelectFrames(image, 64, {first + 1, first + 86'400 * 10});
    const std::vector<std::uint8_t> bytes = bench::BenchArchiveBytes(64);
    ArchiveImage part;
    for (auto _ : state) {
        state.PauseTiming();
        part.LoadArchiveBytes(bytes);
        state.ResumeTiming();
        KeepRange(part, 64, range);
        benchmark::DoNotOptimize(part.ByteAt(100));
    }
    state.counters["per_frame"] =
        benchmark::Counter(FrameCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(KeepRangeFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
