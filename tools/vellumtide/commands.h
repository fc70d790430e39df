// The tool's commands: each takes the words after its name and answers an exit status.
#pragma once

#include <string>
#include <vector>

namespace vell::tool {

using Args = std::vector<std::string>;

int CommandDump(const Args& args);
int CommandCopy(const Args& args);
int CommandDevices(const Args& args);
int CommandPlay(const Args& args);
int CommandRecord(const Args& args);
int CommandCheck(const Args& args);
int CommandFormat(const Args& args);
int CommandConvert(const Args& args);
int CommandRender(const Args& args);
int CommandCsound(const Args& args);
int CommandRenderAudio(const Args& args);

}  // namespace vell::tool
