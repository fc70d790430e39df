// Writing a whole file at once, so that a failure never leaves half a file behind.
#pragma once

#include <string>

namespace vell::midi {

// Writes `bytes` as the file `path`: into a new file beside it, which takes the name only
// once it is complete (with an existing file's mode), so a failed write leaves any earlier
// file as it was. 0, or -1 with errno set when the file could not be created or written.
int SaveWholeFile(const char* path, const std::string& bytes);

// The text with each "\n" stored as CR LF, the line end of the suite's text files.
std::string WithCrLf(const std::string& text);

}  // namespace vell::midi
