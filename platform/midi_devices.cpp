// Device lists, capabilities and error texts of the MIDI services.
#include "platform/midi_devices.h"

#include <rtmidi/RtMidi.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/synth_internal.h"

namespace vell::midi_devices {

namespace {

// RtMidi reports a missing server on the error stream from inside its constructors,
// before an error callback can be set; this keeps such notes out of the user's way and
// lets us read them.
class QuietErrorStream {
public:
    // Swaps std::cerr's buffer for captured_ and keeps the old one. captured_ has to stay declared
    // before saved_, because members are built in declaration order and this initializer already
    // uses captured_'s buffer. The swap is process-wide: what other threads write to std::cerr
    // meanwhile is captured too.
    QuietErrorStream() : saved_(std::cerr.rdbuf(captured_.rdbuf())) {}
    // Runs before captured_ is destroyed, so std::cerr is never left pointing at a dead buffer.
    ~QuietErrorStream() { std::cerr.rdbuf(saved_); }
    std::string Text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* saved_;
};

// Once an error callback is set, RtMidi hands errors to it instead of printing or throwing them.
void IgnoreRtMidiError(RtMidiError::Type, const std::string&, void*) {}

bool AlsaPresent() {
    // The probe runs once per process and its answer is kept, so a sequencer device that appears
    // later is not noticed.
    static std::once_flag once;
    static bool present = false;
    std::call_once(once, [] {
        // Without the sequencer device alsa-lib would only print why it cannot open it.
        if (access("/dev/snd/seq", R_OK | W_OK) != 0) return;
        QuietErrorStream quiet;
        try {
            RtMidiOut probe(RtMidi::LINUX_ALSA, ClientName());
            // RtMidi falls back to another compiled API when the requested one is not built in, so
            // a successful construction alone does not prove ALSA.
            present = probe.getCurrentApi() == RtMidi::LINUX_ALSA;
        } catch (const RtMidiError&) {
            present = false;
        }
    });
    return present;
}

// Anything but Alsa becomes JACK, None included, so callers must rule None out first.
RtMidi::Api ToRtMidi(HostApi api) {
    return api == HostApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// Port is RtMidiOut or RtMidiIn. The result alone cannot tell a host without ports from a missing
// host; reachable does, and the callers offer a virtual port only when it is true.
template <class Port>
std::vector<std::string> HostPortNames(bool& reachable) {
    std::vector<std::string> names;
    reachable = false;
    const HostApi api = ChosenApi();
    if (api == HostApi::None) return names;
    // Fallen back to JACK with no server to be seen: asking would only print libjack's
    // complaints. When JACK was asked for, it is asked (it may be another JACK).
    const char* choice = std::getenv("VELLUMTIDE_MIDI_API");
    const bool jackAskedFor = choice && strcasecmp(choice, "jack") == 0;
    if (api == HostApi::Jack && !jackAskedFor && !JackServerRuns()) return names;
    QuietErrorStream quiet;
    try {
        Port probe(ToRtMidi(api), ClientName());
        probe.setErrorCallback(IgnoreRtMidiError, nullptr);
        // A missing server need not make the constructor throw, so the captured text is searched
        // as well.
        if (quiet.Text().find("not running") != std::string::npos) return names;
        reachable = true;
        // The index i later becomes hostPort and goes to openPort, so names must be neither
        // filtered nor reordered here.
        const unsigned n = probe.getPortCount();
        for (unsigned i = 0; i < n; ++i) names.push_back(probe.getPortName(i));
    } catch (const RtMidiError&) {
        // A failure halfway discards the names already read, so callers see a full list or none.
        reachable = false;
        names.clear();
    }
    return names;
}

std::atomic<unsigned> handleGeneration{0};

}  // namespace

// jack2 serves its clients through this socket; PipeWire's JACK has none, and such a
// desktop keeps ALSA unless asked.
bool JackServerRuns() {
    // An empty variable counts as unset. For user id 1000 without the variable the path is
    // /dev/shm/jack_default_1000_0.
    const char* server = std::getenv("JACK_DEFAULT_SERVER");
    const std::string path = "/dev/shm/jack_" +
                             std::string(server && *server ? server : "default") + "_" +
                             std::to_string(getuid()) + "_0";
    struct stat info;
    // Only the existence and type of the file are tested; no connection is made.
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// The variable is compared without regard to case, and an unrecognized value falls through to the
// automatic choice. An explicit "alsa" never turns into JACK: without ALSA it yields None.
HostApi ChosenApi() {
    const char* choice = std::getenv("VELLUMTIDE_MIDI_API");
    if (choice && strcasecmp(choice, "none") == 0) return HostApi::None;
    if (choice && strcasecmp(choice, "jack") == 0) return HostApi::Jack;
    if (choice && strcasecmp(choice, "alsa") == 0)
        return AlsaPresent() ? HostApi::Alsa : HostApi::None;
    if (JackServerRuns()) return HostApi::Jack;
    return AlsaPresent() ? HostApi::Alsa : HostApi::Jack;
}

// The position in the list is the device number. With a capture file set and two host ports, 0 is
// the capture, 1 the synthesizer, 2 and 3 the host ports and 4 the virtual port. hostPort counts
// from 0 separately.
std::vector<DeviceEntry> OutputDevices() {
    std::vector<DeviceEntry> list;
    const char* capture = std::getenv("VELLUMTIDE_MIDI_CAPTURE");
    if (capture && *capture) list.push_back({DeviceKind::Capture, 0, "Vellumtide capture"});
    list.push_back({DeviceKind::Synth, 0, vell::synth::SYNTH_DEVICE_NAME});
    bool reachable = false;
    const std::vector<std::string> names = HostPortNames<RtMidiOut>(reachable);
    for (unsigned i = 0; i < names.size(); ++i) list.push_back({DeviceKind::HostPort, i, names[i]});
    if (reachable) list.push_back({DeviceKind::VirtualPort, 0, "Vellumtide virtual output"});
    return list;
}

std::vector<DeviceEntry> InputDevices() {
    std::vector<DeviceEntry> list;
    const char* script = std::getenv("VELLUMTIDE_MIDI_SCRIPT");
    // A script takes number 0 and moves the host ports up by one: host port 0 is then device 1.
    if (script && *script) list.push_back({DeviceKind::Script, 0, "Vellumtide script"});
    bool reachable = false;
    const std::vector<std::string> names = HostPortNames<RtMidiIn>(reachable);
    for (unsigned i = 0; i < names.size(); ++i) list.push_back({DeviceKind::HostPort, i, names[i]});
    if (reachable) list.push_back({DeviceKind::VirtualPort, 0, "Vellumtide virtual input"});
    return list;
}

// Must test the same condition as OutputDevices, or the number would point at another device.
UINT SynthDeviceNumber() {
    const char* capture = std::getenv("VELLUMTIDE_MIDI_CAPTURE");
    return capture && *capture ? 1 : 0;
}

// Packs a running count above a four-bit slot: count 2 and slot 3 give 0x1023, from which
// HandleSlot gets 3 back. The modulus keeps values within 0x1000 to 0xFFFF. The count makes a
// reused slot's new handle differ from its old one, until the numbering repeats after 3840
// handles.
HANDLE NextHandle(unsigned slot) {
    const unsigned gen = handleGeneration.fetch_add(1) % 0xF00;
    return 0x1000 + (gen << 4) + (slot & 0xF);
}

// Copying at most MAXPNAMELEN - 1 bytes over a zeroed array keeps the final zero; longer names are
// cut.
void CopyName(const std::string& name, char (&dest)[MAXPNAMELEN]) {
    std::memset(dest, 0, MAXPNAMELEN);
    std::strncpy(dest, name.c_str(), MAXPNAMELEN - 1);
}

}  // namespace vell::midi_devices

using namespace vell::midi_devices;

// Builds the whole list afresh, so the count may change between calls as host ports come and go.
UINT midiOutGetNumDevs() {
    return static_cast<UINT>(OutputDevices().size());
}

UINT midiInGetNumDevs() {
    return static_cast<UINT>(InputDevices().size());
}

UINT midiInGetDevCaps(UINT device, MIDIINCAPS* caps, UINT size) {
    if (!caps || size == 0) return MMSYSERR_INVALPARAM;
    const std::vector<DeviceEntry> list = InputDevices();
    if (device >= list.size()) return MMSYSERR_BADDEVICEID;
    MIDIINCAPS c{};
    c.vDriverVersion = 0x0100;
    CopyName(list[device].name, c.szPname);
    // A caller passing a smaller size gets just the leading bytes of the structure, and nothing is
    // written past its buffer.
    std::memcpy(caps, &c, size < sizeof c ? size : sizeof c);
    return MMSYSERR_NOERROR;
}

UINT midiInGetErrorText(UINT error, LPSTR text, UINT size) {
    if (!text || size == 0) return MMSYSERR_INVALPARAM;
    const char* message;
    switch (error) {
        case MMSYSERR_NOERROR:
            message = "The command was carried out.";
            break;
        case MMSYSERR_ERROR:
            message = "The MIDI system reported an error.";
            break;
        case MMSYSERR_BADDEVICEID:
            message = "There is no MIDI device with that number.";
            break;
        case MMSYSERR_ALLOCATED:
            message = "The MIDI device is already in use or no more devices can be opened.";
            break;
        case MMSYSERR_INVALHANDLE:
            message = "The MIDI device handle is not valid.";
            break;
        case MMSYSERR_NODRIVER:
            message = "No MIDI system (ALSA or JACK) is available.";
            break;
        case MMSYSERR_NOMEM:
            message = "Not enough memory for the MIDI device.";
            break;
        case MMSYSERR_INVALPARAM:
            message = "A parameter passed to the MIDI device is not valid.";
            break;
        case MIDIERR_STILLPLAYING:
            message = "The MIDI device is still playing.";
            break;
        case MIDIERR_NOTREADY:
            message = "The MIDI device is not ready.";
            break;
        case MIDIERR_NOSOUNDFONT:
            // On true the synthesizer's own text is taken as the answer and must not be
            // overwritten; otherwise the general sentence below is used.
            if (vell::synth::FailureText(error, text, size)) return MMSYSERR_NOERROR;
            message = "The synthesizer's SoundFont is missing or cannot be read.";
            break;
        case MIDIERR_NOAUDIO:
            if (vell::synth::FailureText(error, text, size)) return MMSYSERR_NOERROR;
            message = "The synthesizer finds no audio output.";
            break;
        default:
            message = "Unknown MIDI error.";
            break;
    }
    // Cuts the message to fit and still ends it with a zero, since size is at least 1 here.
    std::snprintf(text, size, "%s", message);
    return MMSYSERR_NOERROR;
}

UINT midiOutGetErrorText(UINT error, LPSTR text, UINT size) {
    return midiInGetErrorText(error, text, size);
}
