// vellumtide play: a MIDI file through the playback engine, as the sequencer plays it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "midi/file.h"
#include "midi/playback.h"
#include "midi/track.h"
#include "platform/user.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/song.h"
#include "tools/vellumtide/transport_options.h"

namespace vell::tool {

namespace {

// Plays a MIDI file in a fixed order: options, song, tick range, output device, engine. Beats stay
// at -1 when not given, and BeatToTick passes that on as a tick of -1. WaitForTheEnd then handles
// messages until the engine reports the end or Ctrl+C sets transport::interrupted, and both ways
// out go through the same stop, delete and close.
struct PlayOptions {
    std::string file;
    unsigned device = 0;
    double startBeat = -1;
    double endBeat = -1;
    bool loop = false;
};

bool ParseOptions(const Args& args, PlayOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last fails its own branch and ends up in the
        // "unknown or incomplete" one.
        const bool hasValue = i + 1 < args.size();
        if (a == "--loop") {
            options.loop = true;
        } else if (a == "--device" && hasValue) {
            // Stepping i here consumes the value, so the next turn does not take it for a file
            // name.
            if (!transport::ParseUnsigned(args[++i], 0xFFF, options.device)) {
                std::fprintf(stderr, "vellumtide play: --device wants a device number\n");
                return false;
            }
        } else if ((a == "--start" || a == "--end") && hasValue) {
            // One branch serves both options by binding to the chosen field. The name a still
            // refers to the option after i moves on, so the message names the right one.
            double& beat = a == "--start" ? options.startBeat : options.endBeat;
            if (!transport::ParseNonNegative(args[++i], 1e7, beat)) {
                std::fprintf(stderr, "vellumtide play: %s wants a beat of 0 or more\n", a.c_str());
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vellumtide play: unknown or incomplete option `%s'\n", a.c_str());
            return false;
        } else if (options.file.empty()) {
            options.file = a;
        } else {
            std::fprintf(stderr, "vellumtide play: one file at a time\n");
            return false;
        }
    }
    if (options.file.empty()) {
        std::fprintf(
            stderr,
            "usage: vellumtide play FILE.mid [--device N] [--start BEAT] [--end BEAT] [--loop]\n");
        return false;
    }
    return true;
}

// Ticks are 32 bits: a later beat is taken as the last tick.
std::int32_t BeatToTick(double beat, const MidiHeader& header) {
    // A negative beat means the option was not given, and -1 carries that to the engine.
    if (beat < 0) return -1;
    constexpr double kLastTick = 0x7FFFFFFF;
    // At division 480, beat 2.5 gives tick 1200. Beat 10,000,000 would give 4,800,000,000, so the
    // limit is applied before the cast, while the value is still a double.
    return static_cast<std::int32_t>(std::min(std::floor(beat * header.division), kLastTick));
}

// Handles the engine's messages until "Finished" or Ctrl+C; answers whether it finished.
bool WaitForTheEnd(PlayInfo* info) {
    // Registering the same string yields the same message number, which is how this loop
    // recognises the engine's message.
    const UINT finished = RegisterWindowMessage(PLAY_FINISHED_MESSAGE);
    while (!transport::interrupted) {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            if (msg.message == finished && reinterpret_cast<PlayInfo*>(msg.lParam) == info)
                return true;
    }
    return false;
}

}  // namespace

int CommandPlay(const Args& args) {
    PlayOptions options;
    if (!ParseOptions(args, options)) return 2;
    Song song;
    if (!ReadOnePointSong(options.file.c_str(), song)) {
        std::fprintf(stderr, "vellumtide play: cannot read %s\n", options.file.c_str());
        return 1;
    }
    const std::int32_t start = BeatToTick(options.startBeat, song.header);
    const std::int32_t end = BeatToTick(options.endBeat, song.header);
    // The check compares ticks, not beats: at division 480, beats 1 and 1.001 both become 480 and
    // are refused. It runs before the device is opened, so there is nothing to release.
    if (start >= 0 && end >= 0 && end <= start) {
        std::fprintf(stderr, "vellumtide play: --end must come after --start\n");
        return 2;
    }
    const HMIDIOUT device = Midi_SeqOpenOutputDevice(options.device);
    if (!device) {
        std::fprintf(stderr,
                     "vellumtide play: cannot open output device %u (see `vellumtide devices')\n",
                     options.device);
        return 1;
    }
    // Set up before playback starts, so that Ctrl+C ends the wait and the clean-up below still
    // runs.
    transport::CatchInterrupt();
    PlayInfo* info =
        Midi_SeqPlayFile(device, &song.header, song.tracks.empty() ? nullptr : song.tracks.data(),
                         start, end, options.loop ? 1 : 0, nullptr, 0);
    if (!info) {
        std::fprintf(stderr, "vellumtide play: the playback timer cannot start\n");
        // The device is already open here, so this path has to close it.
        Midi_SeqCloseOutputDevice(device);
        return 1;
    }
    // The result is kept until the player is stopped, its info deleted and the device closed, in
    // that order.
    const bool finished = WaitForTheEnd(info);
    Midi_SeqStopFile(info);  // also sends the note-offs still pending
    Midi_SeqDeletePlayInfo(info);
    Midi_SeqCloseOutputDevice(device);
    // An interrupted run answers 130 even if the input was also damaged.
    if (!finished) {
        std::fprintf(stderr, "vellumtide play: stopped\n");
        return 130;
    }
    if (song.damaged) {
        ReportDamagedInput("play", options.file.c_str(), song.header.numTracks,
                           song.announcedTracks, song.events);
        return EXIT_DAMAGED_INPUT;
    }
    return 0;
}

}  // namespace vell::tool
