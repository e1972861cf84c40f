#include "platform/program_files.h"

namespace flowarc {

// The folder fixed when built, by the FLOWARC_FONT_FOLDER macro.
std::string FontFolder() { return FLOWARC_FONT_FOLDER; }

}  // namespace flowarc
