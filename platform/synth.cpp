// The built-in General MIDI synthesizer: FluidSynth behind a message queue.
//
// Senders (the GUI thread and the 1 ms timer thread) only push whole messages into a
// lock-free queue. The thread that renders sound (FluidSynth's audio driver thread, our
// file output's thread, or the offline rendering's caller) takes them out before each
// period and is the only one that touches the FluidSynth synthesizer once it sounds, so
// no sender ever waits on the synthesizer and FluidSynth needs no lock of its own.
#include <fluidsynth.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/midi_devices.h"
#include "platform/midi_message_queue.h"
#include "platform/synth_internal.h"
#include "platform/timer_internal.h"
#include "platform/wav_file_internal.h"

namespace vell::synth {

namespace {

constexpr const char* kSettingsSection = "Platform Defaults";
constexpr const char* kSettingsFile = "VELL.INI";
// What close waits at most for the audio thread to take the last messages.
constexpr int kDrainLooks = 200;

void SleepMicros(long us) {
    timespec t{us / 1000000, (us % 1000000) * 1000};
    nanosleep(&t, nullptr);
}

std::int64_t MonotonicNanos() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// ---- FluidSynth's messages --------------------------------------------------------

// FluidSynth reports on the error stream, also from the audio thread (a missing preset,
// say). Our own failure texts say what the user needs; its notes are left out.
void Ignore(int, const char*, void*) {}

void SilenceFluidSynth() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
            fluid_set_log_function(level, Ignore, nullptr);
    });
}

// ---- Failure texts ----------------------------------------------------------------

std::mutex failureLock;
UINT failureCode = 0;
char failureText[128] = "";

UINT Fail(UINT code, const std::string& text) {
    std::lock_guard<std::mutex> lock(failureLock);
    failureCode = code;
    std::snprintf(failureText, sizeof failureText, "%s", text.c_str());
    return code;
}

// ---- Choosing the audio output ----------------------------------------------------

std::string Unreadable(const std::string& soundFont) {
    return "The synthesizer's SoundFont " + soundFont + " is not a readable SoundFont.";
}

bool SocketExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::string RuntimeDirectory() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    return dir && *dir ? dir : "/run/user/" + std::to_string(getuid());
}

bool EnvironmentNames(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

bool PipeWireRuns() {
    return EnvironmentNames("PIPEWIRE_REMOTE") || SocketExists(RuntimeDirectory() + "/pipewire-0");
}

bool PulseAudioRuns() {
    return EnvironmentNames("PULSE_SERVER") || SocketExists(RuntimeDirectory() + "/pulse/native");
}

bool FluidSynthHasDriver(fluid_settings_t* settings, const char* name) {
    struct Look {
        const char* name;
        bool found;
    } look{name, false};
    fluid_settings_foreach_option(settings, "audio.driver", &look,
                                  [](void* data, const char*, const char* option) {
                                      auto* l = static_cast<Look*>(data);
                                      if (std::strcmp(l->name, option) == 0) l->found = true;
                                  });
    return look.found;
}

// PipeWire serves PulseAudio's clients too, for a FluidSynth built without PipeWire.
const char* PipeWireDriver(fluid_settings_t* settings) {
    return FluidSynthHasDriver(settings, "pipewire") ? "pipewire" : "pulseaudio";
}

struct AudioPlan {
    std::vector<std::string> drivers;  // FluidSynth's drivers, tried in order
    std::string file;                  // or our own output into this WAV file
    std::string refusal;               // or why there is no output at all
};

AudioPlan PlanAudio(fluid_settings_t* settings) {
    AudioPlan plan;
    const char* asked = std::getenv("VELLUMTIDE_AUDIO");
    if (asked && *asked) {
        if (std::strncmp(asked, "file:", 5) == 0) {
            plan.file = asked + 5;
            if (plan.file.empty()) plan.refusal = "VELLUMTIDE_AUDIO=file: names no file.";
        } else if (strcasecmp(asked, "none") == 0) {
            plan.refusal = "The synthesizer's audio output is off (VELLUMTIDE_AUDIO=none).";
        } else if (strcasecmp(asked, "pipewire") == 0) {
            plan.drivers = {PipeWireDriver(settings)};
        } else if (strcasecmp(asked, "pulseaudio") == 0 || strcasecmp(asked, "alsa") == 0 ||
                   strcasecmp(asked, "jack") == 0) {
            std::string name = asked;
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            plan.drivers = {name};
        } else {
            plan.refusal = std::string("VELLUMTIDE_AUDIO=") + asked +
                           " is none of pulseaudio, pipewire, alsa, jack, file:PATH, none.";
        }
        return plan;
    }
    if (midi_devices::JackServerRuns()) plan.drivers.push_back("jack");
    if (PipeWireRuns())
        plan.drivers.push_back(PipeWireDriver(settings));
    else if (PulseAudioRuns())
        plan.drivers.push_back("pulseaudio");
    // Without a sound card ALSA would only print why it cannot open one.
    if (access("/dev/snd", F_OK) == 0) plan.drivers.push_back("alsa");
    if (plan.drivers.empty())
        plan.refusal = "The synthesizer finds no audio output: no sound server, no sound card.";
    return plan;
}

// ---- The file output --------------------------------------------------------------

class FileOutput;

}  // namespace

// ---- The synthesizer --------------------------------------------------------------

class Synth {
public:
    ~Synth();
    // The rendering thread: the messages queued so far, then `len` frames.
    int Render(int len, int nfx, float* fx[], int nout, float* out[]);
    // The rendering thread: applies what the senders queued, in order.
    void TakeQueued() {
        std::uint32_t message;
        while (queue.Pop(message)) Apply(message);
    }
    // The offline rendering's thread, which sends too: a message the full queue cannot
    // take is applied after those queued, so it sounds from the same millisecond on.
    void ApplyNow(std::uint32_t message) {
        TakeQueued();
        Apply(message);
    }
    // FluidSynth's audio thread.
    static int DriverCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
        return static_cast<Synth*>(data)->Render(len, nfx, fx, nout, out);
    }

    midi_devices::MessageQueue queue;
    std::atomic<bool> ready{false};  // the rendering thread leaves the synthesizer alone until then
    std::atomic<std::uint32_t> volume{0xFFFF};
    std::uint32_t appliedVolume = 0xFFFF;  // rendering thread's
    double baseGain = 0.2;
    bool offline = false;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* fluid = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::unique_ptr<FileOutput> file;

private:
    void Apply(std::uint32_t message);
};

namespace {

// Our live output into a WAV file: a thread that renders one period at a time on absolute
// deadlines, as a sound card takes them, so playback into it keeps real time.
class FileOutput {
public:
    // Makes the file first, so that a file that cannot be made is refused before the
    // SoundFont is loaded.
    bool Open(const std::string& path, unsigned sampleRate, std::string& error) {
        sampleRate_ = sampleRate;
        return writer_.Open(path, sampleRate, error);
    }
    // The file's time starts now.
    bool Begin(Synth* synth) {
        synth_ = synth;
        try {
            thread_ = std::thread(&FileOutput::Run, this);
        } catch (...) {
            return false;
        }
        return true;
    }
    ~FileOutput() {
        std::string ignored;
        Finish(false, ignored);
    }
    // Ends the thread; with `keep` the file is completed and put in place.
    bool Finish(bool keep, std::string& error) {
        stopping_.store(true, std::memory_order_release);
        if (thread_.joinable()) thread_.join();
        if (!keep || !written_) {
            if (keep) error = "could not write all of its sound";
            writer_.Discard();
            return !keep;
        }
        return writer_.Commit(error);
    }

private:
    // File output thread: renders and writes one period per deadline. Starved, it would
    // take the messages sent meanwhile into the periods it then catches up on, early.
    void Run() {
        timer::RaiseToRealTimePriority();
        float left[SYNTH_PERIOD_FRAMES], right[SYNTH_PERIOD_FRAMES];
        float* out[2] = {left, right};
        const std::int64_t origin = MonotonicNanos();
        for (std::int64_t period = 1; !stopping_.load(std::memory_order_acquire); ++period) {
            std::memset(left, 0, sizeof left);
            std::memset(right, 0, sizeof right);
            synth_->Render(SYNTH_PERIOD_FRAMES, 0, nullptr, 2, out);
            if (!writer_.Write(left, right, SYNTH_PERIOD_FRAMES)) written_ = false;
            const std::int64_t deadline =
                origin + period * SYNTH_PERIOD_FRAMES * std::int64_t{1000000000} / sampleRate_;
            timespec wake{static_cast<time_t>(deadline / 1000000000),
                          static_cast<long>(deadline % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) != 0) {
            }
        }
    }

    audio::WavWriter writer_;
    Synth* synth_ = nullptr;
    unsigned sampleRate_ = SYNTH_LIVE_SAMPLE_RATE;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    bool written_ = true;  // the thread's until joined
};

std::mutex openLock;         // open and close only
Synth* openSynth = nullptr;  // under openLock
std::atomic<Synth*> offlineSynth{nullptr};
const OfflineRendering* offlineRendering = nullptr;  // under openLock

}  // namespace

Synth::~Synth() {
    file.reset();  // its thread renders from the synthesizer
    if (driver) delete_fluid_audio_driver(driver);
    if (fluid) delete_fluid_synth(fluid);
    if (settings) delete_fluid_settings(settings);
}

// Rendering thread: the only caller of FluidSynth while the synthesizer sounds.
void Synth::Apply(std::uint32_t message) {
    const int status = message & 0xFF;
    const int channel = status & 0x0F;
    const int data1 = (message >> 8) & 0x7F;
    const int data2 = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(fluid, channel, data1);
            break;
        case 0x90:
            if (data2 == 0)
                fluid_synth_noteoff(fluid, channel, data1);
            else
                fluid_synth_noteon(fluid, channel, data1, data2);
            break;
        case 0xA0:
            fluid_synth_key_pressure(fluid, channel, data1, data2);
            break;
        case 0xB0:
            fluid_synth_cc(fluid, channel, data1, data2);
            break;
        case 0xC0:
            fluid_synth_program_change(fluid, channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(fluid, channel, data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(fluid, channel, data1 | (data2 << 7));
            break;
        default:
            if (status == 0xFF) fluid_synth_system_reset(fluid);
            break;
    }
}

// Rendering thread (FluidSynth's audio thread, the file output's, or the offline
// rendering's caller): allocates nothing and waits on nobody. The buffers come zeroed.
int Synth::Render(int len, int nfx, float* fx[], int nout, float* out[]) {
    if (!ready.load(std::memory_order_acquire)) return FLUID_OK;
    TakeQueued();
    const std::uint32_t wanted = volume.load(std::memory_order_relaxed);
    if (wanted != appliedVolume) {
        fluid_synth_set_gain(fluid, static_cast<float>(baseGain * (wanted & 0xFFFF) / 65535.0));
        appliedVolume = wanted;
    }
    if (nfx > 0) return fluid_synth_process(fluid, len, nfx, fx, nout, out);
    // Reverb and chorus are mixed into the dry output.
    float* effects[4] = {out[0], out[1], out[0], out[1]};
    return fluid_synth_process(fluid, len, 4, effects, nout, out);
}

WORD DriverVersion() {
    int major = 0, minor = 0, micro = 0;
    fluid_version(&major, &minor, &micro);
    return static_cast<WORD>(((major & 0xFF) << 8) | (minor & 0xFF));
}

UINT CheckSoundFont(const std::string& path) {
    SilenceFluidSynth();
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return Fail(MIDIERR_NOSOUNDFONT, "The synthesizer's SoundFont " + path + " is missing.");
    if (!S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0 ||
        !fluid_is_soundfont(path.c_str()))
        return Fail(MIDIERR_NOSOUNDFONT, Unreadable(path));
    return MMSYSERR_NOERROR;
}

std::string ConfiguredSoundFont() {
    const std::string path = GetPrivateProfileString(kSettingsSection, "SoundFont",
                                                     SYNTH_DEFAULT_SOUNDFONT, kSettingsFile);
    return path.empty() ? SYNTH_DEFAULT_SOUNDFONT : path;
}

namespace {

void ApplyFixedSettings(fluid_settings_t* settings, unsigned sampleRate) {
    fluid_settings_setnum(settings, "synth.sample-rate", sampleRate);
    // Only the rendering thread calls the synthesizer once it sounds.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setint(settings, "synth.polyphony", SYNTH_NOTES);
    fluid_settings_setint(settings, "audio.period-size", SYNTH_PERIOD_FRAMES);
    fluid_settings_setstr(settings, "audio.jack.id", "Vellumtide Synth");
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
}

// Starts FluidSynth's live output, or makes the file of ours; the synthesizer renders
// silence until it is ready.
UINT StartAudio(Synth& synth) {
    const AudioPlan plan = PlanAudio(synth.settings);
    if (!plan.refusal.empty()) return Fail(MIDIERR_NOAUDIO, plan.refusal);
    if (!plan.file.empty()) {
        std::string error;
        synth.file = std::make_unique<FileOutput>();
        if (synth.file->Open(plan.file, SYNTH_LIVE_SAMPLE_RATE, error)) return MMSYSERR_NOERROR;
        synth.file.reset();
        return Fail(MIDIERR_NOAUDIO, "The synthesizer " + error + ".");
    }
    std::string tried;
    for (const std::string& name : plan.drivers) {
        fluid_settings_setstr(synth.settings, "audio.driver", name.c_str());
        synth.driver = new_fluid_audio_driver2(synth.settings, Synth::DriverCallback, &synth);
        if (synth.driver) return MMSYSERR_NOERROR;
        tried += (tried.empty() ? "" : ", ") + name;
    }
    return Fail(MIDIERR_NOAUDIO, "The synthesizer finds no audio output (tried " + tried + ").");
}

// Under openLock.
UINT OpenLocked(Synth** out) {
    if (openSynth) return MMSYSERR_ALLOCATED;
    const bool offline = offlineRendering != nullptr;
    const std::string soundFont = offline ? offlineRendering->soundFont : ConfiguredSoundFont();
    const UINT checked = CheckSoundFont(soundFont);
    if (checked != MMSYSERR_NOERROR) return checked;

    auto synth = std::make_unique<Synth>();
    synth->offline = offline;
    synth->settings = new_fluid_settings();
    if (!synth->settings) return MMSYSERR_NOMEM;
    ApplyFixedSettings(synth->settings,
                       offline ? offlineRendering->sampleRate : SYNTH_LIVE_SAMPLE_RATE);
    fluid_settings_getnum(synth->settings, "synth.gain", &synth->baseGain);
    if (!offline) {
        const UINT started = StartAudio(*synth);
        if (started != MMSYSERR_NOERROR) return started;
    }
    // Made after the output, which may have set the rate to its server's.
    // A failure from here on leaves no file behind: the output's destructor discards it.
    synth->fluid = new_fluid_synth(synth->settings);
    if (!synth->fluid) return MMSYSERR_NOMEM;
    if (fluid_synth_sfload(synth->fluid, soundFont.c_str(), 1) == FLUID_FAILED)
        return Fail(MIDIERR_NOSOUNDFONT, Unreadable(soundFont));
    synth->ready.store(true, std::memory_order_release);
    if (synth->file && !synth->file->Begin(synth.get())) return MMSYSERR_NOMEM;
    openSynth = synth.release();
    if (offline) offlineSynth.store(openSynth, std::memory_order_release);
    *out = openSynth;
    return MMSYSERR_NOERROR;
}

}  // namespace

UINT Open(Synth** out) {
    if (!out) return MMSYSERR_INVALPARAM;
    *out = nullptr;
    SilenceFluidSynth();
    std::lock_guard<std::mutex> lock(openLock);
    return OpenLocked(out);
}

// Any thread, the timer's included: no allocation, no lock, no wait.
UINT Send(Synth* synth, DWORD message) {
    if (synth->queue.Push(static_cast<std::uint32_t>(message))) return MMSYSERR_NOERROR;
    if (!synth->offline) return MIDIERR_NOTREADY;
    synth->ApplyNow(static_cast<std::uint32_t>(message));
    return MMSYSERR_NOERROR;
}

void SetVolume(Synth* synth, DWORD volume) {
    synth->volume.store(static_cast<std::uint32_t>(volume & 0xFFFF), std::memory_order_relaxed);
}

UINT Close(Synth* synth) {
    std::lock_guard<std::mutex> lock(openLock);
    if (!synth || synth != openSynth) return MMSYSERR_INVALHANDLE;
    if (!synth->offline)
        for (int look = 0; look < kDrainLooks && !synth->queue.Empty(); ++look) SleepMicros(1000);
    UINT result = MMSYSERR_NOERROR;
    if (synth->file) {
        std::string error;
        if (!synth->file->Finish(true, error)) result = MMSYSERR_ERROR;
        synth->file.reset();
    }
    if (synth->offline) offlineSynth.store(nullptr, std::memory_order_release);
    openSynth = nullptr;
    delete synth;  // ends FluidSynth's audio thread first
    return result;
}

bool FailureText(UINT code, char* text, UINT size) {
    std::lock_guard<std::mutex> lock(failureLock);
    if (code != failureCode || failureText[0] == '\0') return false;
    std::snprintf(text, size, "%s", failureText);
    return true;
}

void SetOfflineRendering(const OfflineRendering* rendering) {
    std::lock_guard<std::mutex> lock(openLock);
    offlineRendering = rendering;
}

void RenderOffline(float* left, float* right, int frames) {
    std::memset(left, 0, sizeof(float) * frames);
    std::memset(right, 0, sizeof(float) * frames);
    Synth* synth = offlineSynth.load(std::memory_order_acquire);
    if (!synth) return;
    float* out[2] = {left, right};
    synth->Render(frames, 0, nullptr, 2, out);
}

bool OfflineVoicesDone() {
    Synth* synth = offlineSynth.load(std::memory_order_acquire);
    return !synth || fluid_synth_get_active_voice_count(synth->fluid) == 0;
}

}  // namespace vell::synth
