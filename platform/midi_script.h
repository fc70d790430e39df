// The text form shared by the capture output and the scripted input: one message a
// line, a microsecond time stamp and then the message's bytes in two-digit hex
// ("1250000 90 3C 64"; a running-status message shows its data bytes only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/mmsystem.h"

namespace vell::midi_script {

struct TimedMessage {
    std::int64_t micros;
    std::uint32_t packed;  // status in the low byte, always present
};

// Bytes of a message with this status, the status included (1 to 3).
VELL_PLATFORM_API int MessageLength(std::uint8_t status);

// Parses a whole script. Lines that are empty or start with '#' are skipped; a
// running-status line takes the status of the line before. On failure answers false
// with a readable reason ("line 3: ...") in `error`.
VELL_PLATFORM_API bool ParseScript(const std::string& text, std::vector<TimedMessage>& out,
                                   std::string& error);

// Writes one capture line (with its newline) into `buffer` without allocating; answers
// its length, 0 if the buffer is too small.
VELL_PLATFORM_API std::size_t FormatCaptureLine(char* buffer, std::size_t size, std::int64_t micros,
                                                const std::uint8_t* bytes, int count);

// Whether the scripted input `in` has handed its whole script to the callback; false for
// any other device. Lets a test wait for the end of a script however slowly it played.
VELL_PLATFORM_API bool ScriptPlayed(HMIDIIN in);

}  // namespace vell::midi_script
