/*
 * Folds and compares names without regard to letter case, byte by byte under the current C locale,
 * and builds one kind of string key for text names and integer resource ids.
 */
#include "platform/name_keys.h"

#include <algorithm>
#include <cctype>

namespace vell::platform {

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// An id of 5 becomes "#5"; it must be caught before UpperCase, which would read it as an address.
std::string NameKey(LPCSTR name) {
    if (!name) return {};
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return UpperCase(name);
}

}  // namespace vell::platform
