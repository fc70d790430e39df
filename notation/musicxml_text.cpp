// Text for the XML: valid UTF-8 made only of characters XML 1.0 allows.
#include "notation/musicxml_parts.h"

namespace vell::notation {

namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 character at `p`, or 0 when the bytes there are none.
std::size_t CharacterLength(const unsigned char* p, std::size_t left) {
    std::size_t length;
    std::uint32_t code;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        length = 2;
        code = p[0] & 0x1F;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        length = 3;
        code = p[0] & 0x0F;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        length = 4;
        code = p[0] & 0x07;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    static const std::uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF) return 0;
    // Surrogates are no characters; U+FFFE and U+FFFF are none XML allows.
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

}  // namespace

std::string XmlSafeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        if (p[0] < 0x80) {
            const bool allowed = p[0] >= 0x20 || p[0] == '\t' || p[0] == '\n' || p[0] == '\r';
            out.push_back(allowed ? static_cast<char>(p[0]) : ' ');
            ++p;
            --left;
            continue;
        }
        const std::size_t length = CharacterLength(p, left);
        if (length == 0) {
            out += REPLACEMENT;
            ++p;
            --left;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), length);
        p += length;
        left -= length;
    }
    return out;
}

}  // namespace vell::notation
