// Any text given to the scripted input device: parsed, or refused with a reason.
#include "platform/midi_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vell::midi_script::TimedMessage> messages;
    std::string error;
    const bool ok = vell::midi_script::ParseScript(text, messages, error);
    if (!ok && error.empty()) std::abort();  // a refusal always says why
    if (!ok && !messages.empty()) std::abort();
    std::int64_t previous = 0;
    for (const auto& m : messages) {
        // Every message has its status, fits three bytes and keeps time order.
        if ((m.packed & 0x80) == 0 || m.packed > 0xFFFFFF || m.micros < previous) std::abort();
        previous = m.micros;
        char line[48];
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(m.packed),
                                       static_cast<std::uint8_t>(m.packed >> 8),
                                       static_cast<std::uint8_t>(m.packed >> 16)};
        const int count = vell::midi_script::MessageLength(bytes[0]);
        if (vell::midi_script::FormatCaptureLine(line, sizeof line, m.micros, bytes, count) == 0)
            std::abort();
    }
    return 0;
}
