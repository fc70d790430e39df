/*
 * Turns script text into timed, packed MIDI messages, and single messages back into text lines.
 * ParseScript cuts the text into lines and hands those with content to ParseLine, which checks one
 * line, restores a missing status and appends the message. The running status belongs to
 * ParseScript and is passed by reference, so it carries over from line to line. MessageLength
 * decides how many data bytes a status needs. FormatCaptureLine works only in the caller's buffer
 * and keeps no state between calls.
 */
#include "platform/midi_script.h"

#include <cctype>

namespace vell::midi_script {

namespace {

// Time stamps are handed on in 32-bit milliseconds.
constexpr std::int64_t kMaxMicros = static_cast<std::int64_t>(0x7FFFFFFF) * 1000;

// Accepts both letter cases; -1 means no hex digit, since 0 is a valid answer.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseLine(const std::string& line, std::size_t lineNo, std::uint8_t& runningStatus,
               std::vector<TimedMessage>& out, std::string& error) {
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    std::size_t i = 0;
    std::int64_t micros = 0;
    bool anyDigit = false;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
        micros = micros * 10 + (line[i] - '0');
        // Tested after each digit, so the value multiplied next is at most 2147483647000 and ten
        // times that still fits in 64 bits.
        if (micros > kMaxMicros) return fail("time stamp too large");
        anyDigit = true;
        ++i;
    }
    if (!anyDigit) return fail("expected a time stamp in microseconds");
    std::uint8_t bytes[3];
    int count = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        if (i >= line.size()) break;
        if (count == 3) return fail("more than three bytes");
        const bool twoDigits =
            i + 1 < line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0;
        // A third character must be white space, so "903C" is refused just as a lone "9" is.
        if (!twoDigits ||
            (i + 2 < line.size() && !std::isspace(static_cast<unsigned char>(line[i + 2]))))
            return fail("expected a byte as two hex digits");
        bytes[count++] = static_cast<std::uint8_t>(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
        i += 2;
    }
    if (count == 0) return fail("no message bytes");
    // Equal stamps are accepted and keep the order of their lines.
    if (!out.empty() && micros < out.back().micros) return fail("time stamp goes backwards");

    std::uint8_t status = bytes[0];
    std::uint8_t data[2] = {0, 0};
    int dataCount = count - 1;
    if (status < 0x80) {
        if (runningStatus == 0) return fail("data bytes without a status before them");
        status = runningStatus;
        dataCount = count;
        // Three data bytes are possible here but data holds two. The third is left out, and
        // dataCount, still 3, makes the length check below refuse the line.
        for (int k = 0; k < count && k < 2; ++k) data[k] = bytes[k];
    } else {
        for (int k = 1; k < count; ++k) data[k - 1] = bytes[k];
    }
    if (status == 0xF0 || status == 0xF7) return fail("system exclusive is not a short message");
    if (dataCount != MessageLength(status) - 1) return fail("wrong number of data bytes");
    for (int k = 0; k < dataCount; ++k)
        if (data[k] >= 0x80) return fail("data byte above 7F");
    if (status < 0xF0)
        runningStatus = status;
    else if (status < 0xF8)
        runningStatus = 0;
    out.push_back({micros, static_cast<std::uint32_t>(status) |
                               (static_cast<std::uint32_t>(data[0]) << 8) |
                               (static_cast<std::uint32_t>(data[1]) << 16)});
    return true;
}

}  // namespace

// Expects a real status: a data byte such as 3C would get 3, so callers put the running status in
// first. The channel is masked off, so C5 counts as C0 and gives 2.
int MessageLength(std::uint8_t status) {
    if (status < 0xF0) {
        const std::uint8_t kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    switch (status) {
        case 0xF1:
        case 0xF3:
            return 2;
        case 0xF2:
            return 3;
        default:
            return 1;
    }
}

bool ParseScript(const std::string& text, std::vector<TimedMessage>& out, std::string& error) {
    out.clear();
    std::uint8_t runningStatus = 0;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        // Skipped lines count too, so the number in an error matches the text.
        ++lineNo;
        std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!ParseLine(line.substr(first), lineNo, runningStatus, out, error)) {
            out.clear();
            return false;
        }
    }
    return true;
}

std::size_t FormatCaptureLine(char* buffer, std::size_t size, std::int64_t micros,
                              const std::uint8_t* bytes, int count) {
    char digits[24];
    int n = 0;
    std::uint64_t v = micros < 0 ? 0 : static_cast<std::uint64_t>(micros);
    // Digits come out last first and are reversed below; the loop runs at least once so that 0
    // gives "0".
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    // Example: "1250000 90 3C 64" needs 7 + 9 + 1 = 17 characters. No terminating null is written.
    const std::size_t needed =
        static_cast<std::size_t>(n) + 3 * static_cast<std::size_t>(count) + 1;
    if (needed > size) return 0;
    std::size_t at = 0;
    while (n > 0) buffer[at++] = digits[--n];
    static const char hex[] = "0123456789ABCDEF";
    for (int k = 0; k < count; ++k) {
        buffer[at++] = ' ';
        buffer[at++] = hex[bytes[k] >> 4];
        buffer[at++] = hex[bytes[k] & 0xF];
    }
    buffer[at++] = '\n';
    return at;
}

}  // namespace vell::midi_script
