#pragma once

// Where the files the program reads besides its input lie on this system.
// The system's side is in posix/program_files.cpp or
// windows/program_files.cpp.

#include <string>

namespace flowarc {

// The folder of Liberation Sans, which the report embeds: on Windows
// "fonts" beside the program, as its zip and installer put it; elsewhere
// where the system's package puts it.
std::string FontFolder();

}  // namespace flowarc
