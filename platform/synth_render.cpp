// Offline rendering: the simulated clock and the built-in synthesizer into a WAV file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/midi_devices.h"
#include "platform/mmsystem.h"
#include "platform/synth_internal.h"
#include "platform/timer_internal.h"
#include "platform/wav_file_internal.h"

namespace {

// A millisecond of sound at the highest rate FluidSynth takes.
constexpr int kMaxFramesPerMs = 96;
constexpr UINT kLowestRate = 8000;
constexpr UINT kHighestRate = 96000;
// Below half the step of a 16-bit sample a frame is silence in the file.
constexpr float kSilence = 0.5f / 32767.0f;

// State of the one open rendering. The synthesizer layer is handed the address of `synth`, so this
// object must stay where it is until SetOfflineRendering(nullptr). `lastSilent` starts true
// because nothing has been rendered yet.
struct Rendering {
    vell::synth::OfflineRendering synth;
    vell::audio::WavWriter writer;
    std::uint64_t millisecond = 0;
    bool lastSilent = true;
    std::string error;
};

std::unique_ptr<Rendering> rendering;
// Kept outside Rendering so that the text can still be read after a failed open, or after a close
// has destroyed the rendering. Success does not clear it.
std::string lastError;

// Frames of millisecond `ms`: their sum keeps exact time also where a millisecond holds no
// whole number of frames (44.1 at 44100).
int FramesOf(std::uint64_t ms, unsigned rate) {
    // Takes the difference of two rounded-down running totals. At 44100, millisecond 0 gives 44 -
    // 0 = 44 frames and millisecond 9 gives 441 - 396 = 45, so ten milliseconds hold exactly 441.
    return static_cast<int>((ms + 1) * rate / 1000 - ms * rate / 1000);
}

}  // namespace

UINT audioRenderOpen(LPCSTR wavPath, UINT sampleRate, LPCSTR soundFont, UINT* synthDevice) {
    if (!wavPath || !*wavPath || !synthDevice) return MMSYSERR_INVALPARAM;
    // The upper limit also keeps FramesOf within the kMaxFramesPerMs buffers of
    // audioRenderAdvance: 96000 gives 96 frames.
    if (sampleRate < kLowestRate || sampleRate > kHighestRate) return MMSYSERR_INVALPARAM;
    if (rendering) return MMSYSERR_ALLOCATED;
    auto r = std::make_unique<Rendering>();
    r->synth.sampleRate = sampleRate;
    r->synth.soundFont = soundFont ? soundFont : vell::synth::ConfiguredSoundFont();
    if (vell::synth::CheckSoundFont(r->synth.soundFont) != MMSYSERR_NOERROR) {
        char text[256];
        vell::synth::FailureText(MIDIERR_NOSOUNDFONT, text, sizeof text);
        lastError = text;
        return MIDIERR_NOSOUNDFONT;
    }
    if (!r->writer.Open(wavPath, sampleRate, lastError)) return MMIOERR_CANNOTWRITE;
    // Moved into the global before its address is passed on; moving the unique_ptr leaves the
    // object itself in place.
    rendering = std::move(r);
    vell::synth::SetOfflineRendering(&rendering->synth);
    vell::timer::BeginSimulatedClock();
    *synthDevice = vell::midi_devices::SynthDeviceNumber();
    return MMSYSERR_NOERROR;
}

UINT audioRenderAdvance() {
    if (!rendering) return MMSYSERR_INVALHANDLE;
    // The clock moves first, so that messages queued meanwhile are applied by RenderOffline before
    // this millisecond's frames.
    vell::timer::AdvanceSimulatedClock();
    float left[kMaxFramesPerMs], right[kMaxFramesPerMs];
    const int frames = FramesOf(rendering->millisecond++, rendering->synth.sampleRate);
    vell::synth::RenderOffline(left, right, frames);
    float peak = 0;
    for (int i = 0; i < frames; ++i)
        peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    rendering->lastSilent = peak < kSilence;
    if (rendering->writer.Write(left, right, frames)) return MMSYSERR_NOERROR;
    lastError = rendering->writer.FailureText();
    return MMIOERR_CANNOTWRITE;
}

BOOL audioRenderSilent() {
    // Both tests are needed: a sounding note can pass through a millisecond below the threshold.
    return rendering && rendering->lastSilent && vell::synth::OfflineVoicesDone();
}

UINT audioRenderClose(BOOL keep) {
    if (!rendering) return MMSYSERR_INVALHANDLE;
    // Clock and synthesizer are detached before reset() frees the settings they were given. The
    // rendering ends even when Commit fails, so a second close answers MMSYSERR_INVALHANDLE.
    vell::timer::EndSimulatedClock();
    vell::synth::SetOfflineRendering(nullptr);
    UINT result = MMSYSERR_NOERROR;
    if (!keep)
        rendering->writer.Discard();
    else if (!rendering->writer.Commit(lastError))
        result = MMIOERR_CANNOTWRITE;
    rendering.reset();
    return result;
}

UINT audioRenderGetErrorText(LPSTR text, UINT size) {
    if (!text || size == 0) return MMSYSERR_INVALPARAM;
    std::snprintf(text, size, "%s", lastError.c_str());
    return MMSYSERR_NOERROR;
}
