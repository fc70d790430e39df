// Any byte string taken for a MIDI file and played by the engine into the built-in
// synthesizer on the simulated clock must play, or be refused, without a crash, a hang or
// a message the synthesizer turns away: whatever the engine sends it, it takes.
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "midi/file.h"
#include "midi/playback.h"
#include "midi/track.h"
#include "platform/mmsystem.h"

namespace {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// A little of each song: the engine's and the synthesizer's work is the same in every ms.
constexpr int kLongestPlayMs = 1000;
// The rendering grows with every song; it is begun afresh now and then.
constexpr int kSongsPerRendering = 200;
constexpr unsigned kRate = 8000;

struct Rendering {
    std::string wav;
    HMIDIOUT device = 0;
    int songs = 0;
};

Rendering rendering;

void Begin() {
    UINT number = 0;
    if (audioRenderOpen(rendering.wav.c_str(), kRate, kSoundFont, &number) != MMSYSERR_NOERROR)
        std::abort();
    if (midiOutOpen(&rendering.device, number, 0, 0, 0) != MMSYSERR_NOERROR) std::abort();
    rendering.songs = 0;
}

void End() {
    midiOutClose(rendering.device);
    audioRenderClose(FALSE);
}

std::vector<ListNode*> ReadSong(const std::uint8_t* data, std::size_t size, MidiHeader& header) {
    std::vector<ListNode*> tracks;
    const int fd = memfd_create("song", 0);
    if (fd < 0) std::abort();
    if (size && write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_READ);
    if (file) {
        for (unsigned i = 0; i < header.numTracks && i < 64; ++i) {
            if (Midi_FileSkipToNextChunk(file, "MTrk") != 0) break;
            ListNode* track = Midi_FileReadTrack(file);
            Midi_TrackAggregateDeltas(track);
            Midi_TrackConvertToOnePointRepre(track);
            tracks.push_back(track);
        }
        Midi_FileClose(file);
    }
    close(fd);
    header.numTracks = static_cast<std::uint16_t>(tracks.size());
    return tracks;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/vell-fuzz-synth-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    setenv("VELLUMTIDE_HOME", dir, 1);
    setenv("VELLUMTIDE_MIDI_API", "none", 1);
    unsetenv("VELLUMTIDE_MIDI_CAPTURE");
    rendering.wav = std::string(dir) + "/song.wav";
    Begin();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MidiHeader header{};
    std::vector<ListNode*> tracks = ReadSong(data, size, header);
    if (!tracks.empty()) {
        PlayInfo* info =
            Midi_SeqPlayFile(rendering.device, &header, tracks.data(), -1, -1, 0, nullptr, 0);
        if (!info) std::abort();
        for (int ms = 0; ms < kLongestPlayMs && info->state.load() != PLAY_STOPPED; ++ms)
            if (audioRenderAdvance() != MMSYSERR_NOERROR) std::abort();
        if (info->state.load() == PLAY_STOPPED) Midi_SeqStopFile(info);
        Midi_SeqDeletePlayInfo(info);
        // The next song starts from silence and the synthesizer's defaults.
        if (midiOutShortMsg(rendering.device, 0xFF) != MMSYSERR_NOERROR) std::abort();
        audioRenderAdvance();
    }
    for (ListNode* t : tracks) Midi_TrackDelete(t);
    if (++rendering.songs == kSongsPerRendering) {
        End();
        Begin();
    }
    return 0;
}
