// vellumtide record: a take from a MIDI input device, saved as a MIDI file.
#include "midi/record.h"

#include <time.h>

#include <cstdio>
#include <string>

#include "midi/file.h"
#include "midi/track.h"
#include "platform/user.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/transport_options.h"

namespace vell::tool {

namespace {

// What the sequencer passes: a new song's division and a 65,536-byte buffer.
constexpr std::uint16_t kDivision = 480;
constexpr std::uint32_t kBufferBytes = 65536;

struct RecordOptions {
    std::string file;
    unsigned device = 0;
    double seconds = -1;  // until Ctrl+C
};

// Takes options and the file name in any order. An option given twice keeps its last value, while
// a second file name is refused.
bool ParseOptions(const Args& args, RecordOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Without a following word, --device and --seconds fall through to the "unknown or
        // incomplete" message.
        const bool hasValue = i + 1 < args.size();
        if (a == "--device" && hasValue) {
            if (!transport::ParseUnsigned(args[++i], 0xFFF, options.device)) {
                std::fprintf(stderr, "vellumtide record: --device wants a device number\n");
                return false;
            }
        } else if (a == "--seconds" && hasValue) {
            // 0 is accepted and differs from the default of -1, which sets no time limit.
            if (!transport::ParseNonNegative(args[++i], 86400, options.seconds)) {
                std::fprintf(
                    stderr,
                    "vellumtide record: --seconds wants a number of seconds (at most a day)\n");
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vellumtide record: unknown or incomplete option `%s'\n",
                         a.c_str());
            return false;
        } else if (options.file.empty()) {
            options.file = a;
        } else {
            std::fprintf(stderr, "vellumtide record: one file at a time\n");
            return false;
        }
    }
    if (options.file.empty()) {
        std::fprintf(stderr, "usage: vellumtide record OUT.mid [--device N] [--seconds S]\n");
        return false;
    }
    return true;
}

// The monotonic clock does not jump when the system time is set. The nanosecond part may be
// negative and still adds up: from 10.9 s to 12.1 s gives 2 + (-0.8) = 1.2.
double SecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
}

// Handles the queue while the take runs, until the time is up or Ctrl+C.
void WaitWhileRecording(double seconds) {
    const UINT bufferFull = RegisterWindowMessage(REC_BUFFER_FULL_MESSAGE);
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // Keeps the buffer warning to one line per take, however many such messages arrive.
    bool warned = false;
    // A negative limit skips the clock test, so only Ctrl+C ends the take. With a limit of 0 the
    // body does not run at all.
    while (!transport::interrupted && (seconds < 0 || SecondsSince(start) < seconds)) {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == bufferFull && !warned) {
                std::fprintf(
                    stderr,
                    "vellumtide record: the buffer is full; further messages are dropped\n");
                warned = true;
            }
        }
    }
}

// Writes a converted two-point list, in which note-offs are events of their own. That list is
// freed here on each path after the conversion, while track stays with the caller.
bool Save(const std::string& name, ListNode* track) {
    // Uses the same division as the header the take was started with; a different one would change
    // the tempo of the saved notes.
    MidiHeader header{1, 1, kDivision};
    ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(track);
    // An empty result has no last event to take the end time from, so it is refused before
    // LIST_Last.
    if (!twoPoint) return false;
    const std::int32_t last = LIST_Payload<MidiEvent>(LIST_Last(twoPoint))->time;
    // The end-of-track event gets the time of the last event: if that one is at tick 960, the
    // track ends at 960.
    LIST_Nconc(twoPoint,
               Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, last, ""), 0));
    MidiFile* file = Midi_FileOpen(name.c_str(), &header, MIDI_FILE_WRITE);
    if (!file) {
        Midi_TrackDelete(twoPoint);
        return false;
    }
    Midi_FileWriteTrack(file, twoPoint);
    Midi_TrackDelete(twoPoint);
    // Closing decides success, because the file takes its name only when everything has reached
    // it.
    return Midi_FileClose(file) == 0;
}

}  // namespace

int CommandRecord(const Args& args) {
    RecordOptions options;
    if (!ParseOptions(args, options)) return 2;
    const MidiHeader header{1, 1, kDivision};
    // The device is opened before the "recording" line is printed, so that line appears only once
    // the take has started.
    RecordInfo* info = Midi_StartRec(options.device, &header, kBufferBytes, 0);
    if (!info) {
        std::fprintf(stderr,
                     "vellumtide record: Unable to open input device for recording (device %u)\n",
                     options.device);
        return 1;
    }
    transport::CatchInterrupt();
    std::fprintf(stderr, "vellumtide record: recording%s\n",
                 options.seconds < 0 ? " until Ctrl+C" : "");
    WaitWhileRecording(options.seconds);
    // Reached after a timeout and after Ctrl+C alike, so an interrupted take is still saved and
    // can answer 0.
    ListNode* track = Midi_StopRec(info);
    // With no track there is nothing to free, and the output file is not created.
    if (!track) {
        std::fprintf(stderr, "vellumtide record: nothing was recorded; %s not written\n",
                     options.file.c_str());
        return 1;
    }
    const bool saved = Save(options.file, track);
    // The recorded list is freed before the result is looked at, so both outcomes release it.
    Midi_TrackDelete(track);
    if (!saved) {
        std::fprintf(stderr, "vellumtide record: cannot write %s\n", options.file.c_str());
        return 1;
    }
    return 0;
}

}  // namespace vell::tool
