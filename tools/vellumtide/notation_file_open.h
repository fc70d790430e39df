// Reading a notation file by name for the notation commands.
#pragma once

#include <string>

#include "notation/file.h"

namespace vell::tool {

// Null after printing why, to stderr, when the file cannot be opened or read.
notation::Score* OpenNotationFile(const char* name);

// Saves as every program saves (platform/file_save.h), so a failed save leaves NAME as it
// was; false after printing why.
bool SaveNotationFile(notation::Score* score, const std::string& name);

}  // namespace vell::tool
