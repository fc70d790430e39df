// Writing a whole file at once, so that a failure never leaves half a file behind.
#pragma once

#include <string>

namespace vell::midi {

// Writes `bytes` as the file `path`, saved as every file is (platform/file_save.h), so a
// failed write leaves any earlier file as it was. 0, or -1 with errno set when the file
// could not be saved.
int SaveWholeFile(const char* path, const std::string& bytes);

// The text with each "\n" stored as CR LF, the line end of the suite's text files.
std::string WithCrLf(const std::string& text);

}  // namespace vell::midi
