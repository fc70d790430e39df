// vellumtide render-audio IN.mid OUT.wav: a MIDI file played by the playback engine into
// the built-in synthesizer on a simulated clock, faster than real time, so that the file
// holds what live playback through the synthesizer sounds like.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "midi/playback.h"
#include "tools/vellumtide/commands.h"
#include "tools/vellumtide/song.h"
#include "tools/vellumtide/transport_options.h"

namespace vell::tool {

namespace {

constexpr unsigned kDefaultSampleRate = 48000;
// After the last note the release and the reverb still sound; a ring longer than this
// is cut.
constexpr int kLongestTailMs = 10000;

struct RenderOptions {
    std::string input;
    std::string output;
    unsigned sampleRate = kDefaultSampleRate;
    std::string soundFont;
};

const char* kUsage =
    "usage: vellumtide render-audio IN.mid OUT.wav [--sample-rate 48000] [--soundfont F]\n";

bool ParseOptions(const Args& args, RenderOptions& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--sample-rate" && hasValue) {
            if (!transport::ParseUnsigned(args[++i], 96000, options.sampleRate) ||
                options.sampleRate < 8000) {
                std::fprintf(stderr,
                             "vellumtide render-audio: --sample-rate wants 8000 to 96000\n");
                return false;
            }
        } else if (a == "--soundfont" && hasValue) {
            options.soundFont = args[++i];
            if (options.soundFont.empty()) {
                std::fprintf(stderr, "vellumtide render-audio: --soundfont wants a file\n");
                return false;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "vellumtide render-audio: unknown or incomplete option `%s'\n",
                         a.c_str());
            return false;
        } else if (options.input.empty()) {
            options.input = a;
        } else if (options.output.empty()) {
            options.output = a;
        } else {
            std::fprintf(stderr, "vellumtide render-audio: one file in, one file out\n");
            return false;
        }
    }
    if (options.output.empty()) {
        std::fputs(kUsage, stderr);
        return false;
    }
    return true;
}

// The song's length as the engine plays it: a tick at a time of hundredths of a tick per
// millisecond, at 120 a minute until the first tempo, to the end of its last note.
std::int64_t SongMilliseconds(const Song& song) {
    std::vector<std::pair<std::int32_t, std::int64_t>> tempos;  // tick, us a quarter
    std::int32_t last = 0;
    for (ListNode* track : song.tracks)
        for (ListNode* n = track; n; n = n->next) {
            const auto* e = static_cast<const MidiEvent*>(LIST_Data(n));
            std::int64_t end = e->time;
            if ((e->status & 0xF0) == 0x90) end += e->duration;
            if (end > last)
                last = static_cast<std::int32_t>(std::min<std::int64_t>(end, INT32_MAX));
            if (e->status == MIDI_META && e->metaType == META_TEMPO && e->length >= 3)
                tempos.emplace_back(e->time, (e->data[0] << 16) | (e->data[1] << 8) | e->data[2]);
        }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto increment = [&](std::int64_t tempo) {
        const std::int64_t i = tempo > 0 ? song.header.division * std::int64_t{100000} / tempo : 1;
        return i < 1 ? std::int64_t{1} : i;
    };
    std::int64_t ms = 0, tick = 0, rate = increment(500000);
    for (const auto& [at, tempo] : tempos) {
        if (at >= last) break;
        if (at > tick) ms += ((at - tick) * 100 + rate - 1) / rate;
        tick = std::max<std::int64_t>(tick, at);
        if (tempo > 0) rate = increment(tempo);
    }
    if (last > tick) ms += ((last - tick) * 100 + rate - 1) / rate;
    return ms;
}

// A WAV file's sizes are 32 bits: 16-bit stereo holds about six hours at 48000 a second.
bool FitsInAWavFile(std::int64_t ms, unsigned sampleRate) {
    const std::int64_t bytes = (ms + kLongestTailMs) * sampleRate / 1000 * 4;
    return bytes < 0xFFFFFFFFll - 36;
}

std::string HoursMinutesSeconds(std::int64_t ms) {
    char text[32];
    const std::int64_t s = ms / 1000;
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

// Percent of the song on a terminal, updated as it changes; nothing elsewhere.
class Progress {
public:
    explicit Progress(std::int64_t songMs) : songMs_(songMs), shown_(isatty(2) == 1) {}
    void Show(std::int64_t ms) {
        if (!shown_) return;
        int percent = songMs_ > 0 ? static_cast<int>(ms * 100 / songMs_) : 100;
        percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        if (percent == percent_) return;
        percent_ = percent;
        std::fprintf(stderr, "\rrendering: %3d%%", percent);
        std::fflush(stderr);
    }
    void Done() {
        if (!shown_) return;
        Show(songMs_);
        std::fputc('\n', stderr);
    }

private:
    std::int64_t songMs_;
    bool shown_;
    int percent_ = -1;
};

void PrintRenderError(const char* what) {
    char text[256];
    audioRenderGetErrorText(text, sizeof text);
    std::fprintf(stderr, "vellumtide render-audio: %s%s\n", what, text);
}

// Plays the song on the simulated clock until the engine finishes, then lets it ring
// out. False when interrupted or the file stopped taking sound.
bool PlayIntoRendering(PlayInfo* info, Progress& progress) {
    for (std::int64_t ms = 0; info->state.load(std::memory_order_acquire) != PLAY_STOPPED; ++ms) {
        if (transport::interrupted) return false;
        if (audioRenderAdvance() != MMSYSERR_NOERROR) return false;
        progress.Show(ms);
    }
    for (int ms = 0; ms < kLongestTailMs && !audioRenderSilent(); ++ms)
        if (audioRenderAdvance() != MMSYSERR_NOERROR || transport::interrupted) return false;
    return true;
}

}  // namespace

int CommandRenderAudio(const Args& args) {
    RenderOptions options;
    if (!ParseOptions(args, options)) return 2;
    Song song;
    if (!ReadOnePointSong(options.input.c_str(), song)) {
        std::fprintf(stderr, "vellumtide render-audio: cannot read %s\n", options.input.c_str());
        return 1;
    }
    const std::int64_t songMs = SongMilliseconds(song);
    if (!FitsInAWavFile(songMs, options.sampleRate)) {
        std::fprintf(stderr,
                     "vellumtide render-audio: %s lasts %s, longer than a WAV file at %u Hz "
                     "holds\n",
                     options.input.c_str(), HoursMinutesSeconds(songMs).c_str(),
                     options.sampleRate);
        return 1;
    }
    transport::CatchInterrupt();
    UINT synth = 0;
    const UINT opened =
        audioRenderOpen(options.output.c_str(), options.sampleRate,
                        options.soundFont.empty() ? nullptr : options.soundFont.c_str(), &synth);
    if (opened != MMSYSERR_NOERROR) {
        PrintRenderError("");
        return 1;
    }
    const HMIDIOUT device = Midi_SeqOpenOutputDevice(synth);
    if (!device) {  // the engine has said why
        audioRenderClose(FALSE);
        return 1;
    }
    PlayInfo* info =
        Midi_SeqPlayFile(device, &song.header, song.tracks.empty() ? nullptr : song.tracks.data(),
                         -1, -1, 0, nullptr, 0);
    if (!info) {
        std::fprintf(stderr, "vellumtide render-audio: the playback cannot start\n");
        Midi_SeqCloseOutputDevice(device);
        audioRenderClose(FALSE);
        return 1;
    }
    Progress progress(songMs);
    const bool played = PlayIntoRendering(info, progress);
    // The clock stands still from here: a playback still running is ended by deleting it.
    if (info->state.load() == PLAY_STOPPED) Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
    Midi_SeqCloseOutputDevice(device);
    if (!played) {
        audioRenderClose(FALSE);
        if (transport::interrupted) {
            std::fprintf(stderr, "\nvellumtide render-audio: stopped; %s not written\n",
                         options.output.c_str());
            return 130;
        }
        PrintRenderError("");
        return 1;
    }
    if (audioRenderClose(TRUE) != MMSYSERR_NOERROR) {
        PrintRenderError("");
        return 1;
    }
    progress.Done();
    return 0;
}

}  // namespace vell::tool
