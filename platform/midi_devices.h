// Inside the layer: the device lists shared by midi_out.cpp and midi_in.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/mmsystem.h"

namespace vell::midi_devices {

enum class DeviceKind { Capture, Script, Synth, HostPort, VirtualPort };

struct DeviceEntry {
    DeviceKind kind;
    unsigned hostPort;  // HostPort only
    std::string name;
};

enum class HostApi { None, Alsa, Jack };

// The host's MIDI system for new devices: VELLUMTIDE_MIDI_API, else JACK while a JACK
// server runs, else ALSA when present, else JACK.
HostApi ChosenApi();
// Whether a jack2 server of the JACK_DEFAULT_SERVER name runs for this user.
bool JackServerRuns();
// Both lists are read afresh on each call, in device-number order.
std::vector<DeviceEntry> OutputDevices();
std::vector<DeviceEntry> InputDevices();
// The built-in synthesizer's output number: right after the capture device when one is set.
UINT SynthDeviceNumber();
// Name given to our client and ports on the host.
inline const char* ClientName() {
    return "Vellumtide";
}

// Handles of both directions share one numbering so that no value names two devices.
HANDLE NextHandle(unsigned slot);
inline unsigned HandleSlot(HANDLE h) {
    return (h - 0x1000) & 0xF;
}
inline bool LooksLikeHandle(UINT v) {
    return v >= 0x1000;
}

void CopyName(const std::string& name, char (&dest)[MAXPNAMELEN]);

}  // namespace vell::midi_devices
