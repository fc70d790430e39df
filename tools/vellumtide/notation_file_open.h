// Reading a notation file by name for the notation commands.
#pragma once

#include "notation/file.h"

// Null after printing why, to stderr, when the file cannot be opened or read.
Score* OpenNotationFile(const char* name);
