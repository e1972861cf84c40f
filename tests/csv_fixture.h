#pragma once

// A small archive of three readings and its CSV file as the core writes it
// into memory, for the tests of the CSV file and of the outputs together.

#include <bit>
#include <cstdint>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "output/csv_writer.h"
#include "run/conversion_run.h"
#include "test_support.h"

namespace flowarc::test::csv {

inline FrameBytes Reading(std::uint8_t sec, float flow, std::uint16_t errorLow = 0) {
    FrameBytes f;
    f.year = 2024;
    f.month = 3;
    f.day = 14;
    f.hour = 9;
    f.sec = sec;
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.errorLow = errorLow;
    f.unit = 3;
    return f;
}

inline std::string ArchiveBytes() { return MakeArchive(24, {Reading(0, 1.5f), Reading(1, -0.25f, 0x1E5), Reading(2, 7.0f)}); }

inline std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The CSV file of the archive, written into memory.
inline std::string CoreCsv(const std::string& archive) {
    ArchiveConverter converter;
    MemoryTableSink sink;
    CsvWriter writer(sink);
    RecordingView view;
    converter.ConvertArchiveBytes(Bytes(archive), writer, view, "mem.csv", OutputFormat::Csv);
    EXPECT_TRUE(view.failures.empty());
    return sink.bytes;
}

}  // namespace flowarc::test::csv
