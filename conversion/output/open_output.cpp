#include "output/open_output.h"

#include <cerrno>

#include "output/output_formats.h"
#include "platform/staged_file.h"

namespace flowarc {

std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error,
                                         const std::string& archivePath, const FrameRange* range,
                                         const VolumeSettings* settings) {
    // Ending on an interruption, no output begins: on Windows the batch's
    // other threads run on while the staged files are removed.
    if (StagedFile::Ending()) {
        error = SystemError(EINTR);
        return nullptr;
    }
    return Describe(format).open(path, error, archivePath, range, settings);
}

}  // namespace flowarc
