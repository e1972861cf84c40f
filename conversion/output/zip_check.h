#pragma once

// What a zip file says it holds, read back from its central directory: a
// check that a packed file is whole.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"

namespace flowarc {

struct ZipEntry {
    std::string name;
    std::uint32_t size = 0;  // uncompressed
};

// The entries of the zip file at path. Nothing when the file holds no whole
// central directory at its end; error says why the file could not be read.
std::optional<std::vector<ZipEntry>> ReadZipDirectory(const std::string& path, std::optional<FileError>& error);

}  // namespace flowarc
