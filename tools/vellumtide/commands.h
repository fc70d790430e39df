// The tool's commands: each takes the words after its name and answers an exit status.
#pragma once

#include <string>
#include <vector>

using Args = std::vector<std::string>;

int CommandDump(const Args& args);
int CommandCopy(const Args& args);
