// vellumtide devices: the MIDI output and input devices with their numbers.
#include <cstdio>

#include "platform/mmsystem.h"
#include "tools/vellumtide/commands.h"

namespace vell::tool {

// Lists the MIDI output devices, then the input devices, by asking the platform for a count and
// then for the capabilities of each number.
int CommandDevices(const Args& args) {
    if (!args.empty()) {
        std::fprintf(stderr, "usage: vellumtide devices\n");
        return 2;
    }
    const UINT outputs = midiOutGetNumDevs();
    std::printf("output devices: %u\n", outputs);
    for (UINT i = 0; i < outputs; ++i) {
        MIDIOUTCAPS caps{};
        // A device whose query fails is skipped but still counted, so the others keep the numbers
        // that --device takes. The version word holds major and minor bytes: 0x0102 prints as 1.2.
        if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
            std::printf("  %2u  %s  (version %d.%d)\n", i, caps.szPname, caps.vDriverVersion >> 8,
                        caps.vDriverVersion & 0xFF);
    }
    const UINT inputs = midiInGetNumDevs();
    std::printf("input devices: %u\n", inputs);
    for (UINT i = 0; i < inputs; ++i) {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
            std::printf("  %2u  %s  (version %d.%d)\n", i, caps.szPname, caps.vDriverVersion >> 8,
                        caps.vDriverVersion & 0xFF);
    }
    return 0;
}

}  // namespace vell::tool
