#pragma once

// Where an output's bytes go: a file, or memory for tests and benchmarks.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file_io.h"

namespace flowarc {

class TableSink {
public:
    virtual ~TableSink() = default;
    virtual std::optional<FileError> Write(const char* data, std::size_t size) = 0;
    virtual std::optional<FileError> Close() { return std::nullopt; }
};

class MemoryTableSink final : public TableSink {
public:
    std::optional<FileError> Write(const char* data, std::size_t size) override {
        bytes.append(data, size);
        return std::nullopt;
    }
    std::string bytes;
};

}  // namespace flowarc
