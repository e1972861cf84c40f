#include "whole_file.h"

#include <filesystem>
#include <system_error>

namespace flowarc {
namespace {

std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

FileError ErrorOf(const std::error_code& error) {
    const std::error_condition condition = error.default_error_condition();
    return FileError{condition.category() == std::generic_category() ? SystemErrorReason(condition.value())
                                                                     : error.message()};
}

}  // namespace

std::string UnfinishedPathFor(const std::string& path) { return path + ".unfinished"; }

std::optional<FileError> ReplaceWithFinished(const std::string& finished, const std::string& path) {
    std::error_code error;
    std::filesystem::rename(PathOf(finished), PathOf(path), error);
    if (!error) return std::nullopt;
    std::error_code ignored;
    std::filesystem::remove(PathOf(finished), ignored);
    return ErrorOf(error);
}

std::optional<FileError> WriteWholeFile(const std::string& path, std::string_view bytes) {
    const std::string unfinished = UnfinishedPathFor(path);
    TableFileWriter file;
    std::optional<FileError> failure = file.Open(unfinished);
    if (failure) return failure;
    failure = file.Write(bytes.data(), bytes.size());
    if (auto closed = file.Close(); !failure) failure = std::move(closed);
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove(PathOf(unfinished), ignored);
        return failure;
    }
    return ReplaceWithFinished(unfinished, path);
}

}  // namespace flowarc
