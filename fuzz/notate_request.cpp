// A "Notate" request names a file the editor imports and may delete: the name rules must
// take any bytes, and nothing outside the rule may ever count as deletable.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/file_commands.h"
#include "link/request_file.h"

using namespace vell::editor;
using namespace vell::notation;
using namespace vell::winlib;

namespace {

bool LooksTemporary(const std::string& name) {
    if (name.size() < 8 || name.size() > 11 || name.compare(0, 3, "tmp") != 0) return false;
    if (name.compare(name.size() - 4, 4, ".mid") != 0) return false;
    for (std::size_t i = 3; i + 4 < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The request's text ends at its first zero byte, as the handler reads it.
    std::string path(reinterpret_cast<const char*>(data), size);
    path = path.substr(0, path.find('\0'));
    const std::string name = std::filesystem::path(path).filename();
    if (name.find('/') != std::string::npos) std::abort();
    if (vell::link::MayDeleteRequestFile(path, "") && !LooksTemporary(name)) std::abort();
    const std::string backup = BackupName(path);
    // Only the final component changes.
    if (backup.compare(0, path.size() - name.size(), path, 0, path.size() - name.size()) != 0)
        std::abort();
    if (backup.size() < 4 || backup.compare(backup.size() - 4, 4, ".bak") != 0) std::abort();
    (void)IsMidiFileName(path);
    return 0;
}
