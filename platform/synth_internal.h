// Inside the layer: the built-in General MIDI synthesizer, an output device of our own
// over FluidSynth. Only this header's implementation sees FluidSynth.
#pragma once

#include <string>

#include "platform/mmsystem.h"

namespace vell::synth {

constexpr const char* SYNTH_DEVICE_NAME = "Vellumtide Synth (General MIDI)";
// Channels that sound at once, and notes (FluidSynth's polyphony).
constexpr WORD SYNTH_VOICES = 16;
constexpr WORD SYNTH_NOTES = 256;
constexpr const char* SYNTH_DEFAULT_SOUNDFONT = "/usr/share/sounds/sf2/default-GM.sf2";
// Frames FluidSynth hands its audio output at a time, and the live sample rate.
constexpr int SYNTH_PERIOD_FRAMES = 64;
constexpr unsigned SYNTH_LIVE_SAMPLE_RATE = 48000;

class Synth;

// FluidSynth's version as a driver version: major in the high byte, minor in the low.
WORD DriverVersion();

// The SoundFont the device loads: the setting SoundFont under [Platform Defaults] in
// VELL.INI, else the Debian General MIDI SoundFont.
std::string ConfiguredSoundFont();

// MIDIERR_NOSOUNDFONT (with its text) for a file that is missing or holds no SoundFont.
UINT CheckSoundFont(const std::string& path);

// Opens the one synthesizer of the process: into the offline rendering while one is
// open, else on the audio output that VELLUMTIDE_AUDIO or the desktop chooses. Answers
// MMSYSERR_ALLOCATED while it is open, MIDIERR_NOSOUNDFONT or MIDIERR_NOAUDIO (with a
// text for midiOutGetErrorText) when it cannot sound.
UINT Open(Synth** out);
// Any thread, the timer's included: queues one whole message (status in the low byte)
// without allocating or locking; MIDIERR_NOTREADY while the queue is full. Offline, where
// the rendering's own thread sends, a full queue is emptied into the synthesizer instead.
UINT Send(Synth* synth, DWORD message);
// Any thread: the low word scales the synthesizer's gain.
void SetVolume(Synth* synth, DWORD volume);
// Lets the queue play out (briefly) and releases the synthesizer and its output; an
// error when the sound it wrote to a file could not be completed.
UINT Close(Synth* synth);

// The text of the last failure that answered `code`; false when there is none.
bool FailureText(UINT code, char* text, UINT size);

// Offline rendering (synth_render.cpp): while set, Open renders for it instead.
struct OfflineRendering {
    unsigned sampleRate;
    std::string soundFont;
};
void SetOfflineRendering(const OfflineRendering* rendering);
// The rendering's thread: applies what was queued, then renders `frames` frames of the
// synthesizer opened for the rendering into the two buffers (silence when none is).
void RenderOffline(float* left, float* right, int frames);
// Whether no note of the offline synthesizer still sounds.
bool OfflineVoicesDone();

}  // namespace vell::synth
