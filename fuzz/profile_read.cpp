// Settings files from outside: any bytes must read without harm, and a write must keep
// every other section as it was and read back as written.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/kernel.h"

namespace {

// A private directory: the writer locks the directory and renames within it.
const std::string& FilePath() {
    static const std::string path = [] {
        char dir[] = "/tmp/vell-fuzz-profile-XXXXXX";
        return std::string(mkdtemp(dir) ? dir : "/tmp") + "/VELL.INI";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = FilePath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const char* file = path.c_str();
    char small[8];
    GetPrivateProfileString("Seq Defaults", "PatchMap0", "none", small, sizeof small, file);
    GetPrivateProfileInt("Seq Defaults", "InputDevice", 1, file);
    const std::string before =
        GetPrivateProfileString("Common Defaults", "SeqDir", "(missing)", file);

    if (!WritePrivateProfileString("Seq Defaults", "InputDevice", "42", file)) __builtin_trap();
    if (GetPrivateProfileInt("Seq Defaults", "InputDevice", 1, file) != 42) __builtin_trap();
    if (GetPrivateProfileString("Common Defaults", "SeqDir", "(missing)", file) != before)
        __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
