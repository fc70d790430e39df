// The width and height a PNG file's header gives.
#pragma once

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// 0 x 0 when the file is missing or not a PNG.
inline std::pair<int, int> PngSize(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(24);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (in.gcount() < 24 || !std::equal(std::begin(signature), std::end(signature), bytes.begin()))
        return {0, 0};
    auto word = [&](int at) {
        return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    return {word(16), word(20)};
}
