#pragma once

// Files that appear only once complete: written under a name of their own
// beside the target and renamed over it at the end, so that a failure leaves
// whatever was there before.

#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"

namespace flowarc {

// The name a file is written under until it is complete.
std::string UnfinishedPathFor(const std::string& path);

// Renames a complete file over path; on failure removes it.
std::optional<FileError> ReplaceWithFinished(const std::string& finished, const std::string& path);

std::optional<FileError> WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace flowarc
