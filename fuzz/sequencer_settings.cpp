// The font lines of the settings file are the user's, or another program's: a line either
// reads as a whole font description, which writes back to a line that reads the same, or
// leaves the font as it was.
#include "sequencer/sequencer_settings.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vell::sequencer;
    const std::string line(reinterpret_cast<const char*>(data), size);
    LOGFONT font = DefaultEventListFont();
    const LOGFONT before = font;
    if (!ParseFontLine(line, &font)) {
        if (std::memcmp(&font, &before, sizeof font) != 0) std::abort();
        return 0;
    }
    if (font.lfFaceName[LF_FACESIZE - 1] != '\0') std::abort();
    LOGFONT again{};
    if (!ParseFontLine(FontLine(font), &again)) std::abort();
    if (FontLine(again) != FontLine(font)) std::abort();
    return 0;
}
