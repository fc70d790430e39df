// The built-in synthesizer under test: songs of known notes, the tool, and the sound
// analysed as a listener would (pitch, onset, silence, timbre).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../playback/playback_fixture.h"
#include "midi/event.h"
#include "midi/file.h"
#include "midi/list.h"
#include "midi/track.h"
#include "platform/mmsystem.h"

namespace synth_test {

constexpr const char* kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
constexpr const char* kSynthName = "Vellumtide Synth (General MIDI)";
const std::string kTool = std::string(VELL_BIN_DIR) + "/vellumtide";

using playback_test::kJackd;
using playback_test::SleepMs;
using playback_test::StartDummyJackServer;
using playback_test::StopJackServer;
using playback_test::TempDir;

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

inline bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// ---- Songs ------------------------------------------------------------------------

// One note of a test song, in milliseconds: division 500 at 500000 us a quarter is a
// tick a millisecond.
struct Note {
    int startMs;
    int lengthMs;
    std::uint8_t pitch;
    std::uint8_t program;
    std::uint8_t velocity = 100;
};

constexpr std::uint16_t kMsDivision = 500;

inline double PitchHz(int pitch) {
    return 440.0 * std::pow(2.0, (pitch - 69) / 12.0);
}

// A one-track song on channel 0 with a program change before every note whose program
// differs from the one before.
inline bool WriteNotes(const std::string& path, const std::vector<Note>& notes) {
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    auto add = [&](MidiEvent* e) {
        ListNode* node = Midi_EventCreateList(e, 0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    };
    MidiEvent* tempo = Midi_EventCreateTempoEvt(0, 120);
    add(tempo);
    int program = -1;
    int end = 0;
    for (const Note& n : notes) {
        if (n.program != program) {
            add(Midi_EventCreateSoundEvt(0xC0, n.startMs, 0, n.program, 0));
            program = n.program;
        }
        add(Midi_EventCreateNote(n.startMs, 0, n.pitch, n.velocity, n.lengthMs));
        end = std::max(end, n.startMs + n.lengthMs);
    }
    MidiHeader header{0, 1, kMsDivision};
    MidiFile* file = Midi_FileOpen(path.c_str(), &header, MIDI_FILE_WRITE);
    if (!file) {
        Midi_TrackDelete(head);
        return false;
    }
    ListNode* twoPoint = Midi_TrackConvertToTwoPointRepre(head);
    LIST_Nconc(twoPoint,
               Midi_EventCreateList(Midi_EventCreateTextEvt(META_END_OF_TRACK, end, ""), 0));
    Midi_FileWriteTrack(file, twoPoint);
    Midi_TrackDelete(twoPoint);
    Midi_TrackDelete(head);
    return Midi_FileClose(file) == 0;
}

// ---- The tool ---------------------------------------------------------------------

struct RunResult {
    int status = -1;
    std::string output;  // standard output and error together
    std::string errors;  // standard error alone
};

inline RunResult RunTool(const std::string& args, const TempDir& dir) {
    const std::string out = dir.File("tool-out.txt"), err = dir.File("tool-err.txt");
    const int status =
        std::system((kTool + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    RunResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.errors = ReadFile(err);
    r.output = ReadFile(out) + r.errors;
    return r;
}

// ---- Sound ------------------------------------------------------------------------

struct Sound {
    unsigned rate = 0;
    unsigned channels = 0;
    std::vector<float> left, right, mono;
    double Seconds() const { return rate ? static_cast<double>(mono.size()) / rate : 0; }
    std::size_t At(double seconds) const {
        return seconds <= 0 ? 0 : std::min(static_cast<std::size_t>(seconds * rate), mono.size());
    }
};

inline std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// A 16-bit PCM WAV as the synthesizer writes it; an empty sound when it is none.
inline Sound ReadWav(const std::string& path) {
    Sound s;
    const std::string b = ReadFile(path);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        Le(b, 20, 2) != 1 || Le(b, 34, 2) != 16 || b.compare(36, 4, "data") != 0)
        return s;
    if (Le(b, 4, 4) != b.size() - 8 || Le(b, 40, 4) != b.size() - 44) return s;
    s.channels = Le(b, 22, 2);
    s.rate = Le(b, 24, 4);
    const std::size_t frames = (b.size() - 44) / (2 * s.channels);
    for (std::size_t f = 0; f < frames; ++f) {
        const auto sample = [&](unsigned c) {
            return static_cast<std::int16_t>(Le(b, 44 + (f * s.channels + c) * 2, 2)) / 32768.0f;
        };
        s.left.push_back(sample(0));
        s.right.push_back(sample(s.channels > 1 ? 1 : 0));
        s.mono.push_back((s.left.back() + s.right.back()) / 2);
    }
    return s;
}

inline double Rms(const Sound& s, double from, double to) {
    const std::size_t a = s.At(from), b = std::min(s.At(to), s.mono.size());
    if (b <= a) return 0;
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += s.mono[i] * s.mono[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

inline float Peak(const Sound& s, double from, double to) {
    float peak = 0;
    for (std::size_t i = s.At(from); i < s.At(to); ++i)
        peak = std::max({peak, std::fabs(s.left[i]), std::fabs(s.right[i])});
    return peak;
}

// The first moment after `from` at which the sound reaches `level`, in seconds; -1 if never.
inline double Onset(const Sound& s, double from, double to, float level) {
    for (std::size_t i = s.At(from); i < s.At(to); ++i)
        if (std::fabs(s.left[i]) >= level || std::fabs(s.right[i]) >= level)
            return static_cast<double>(i) / s.rate;
    return -1;
}

// Where a note due at `due` starts: the first sound clearly above what was there in the
// 50 ms before (the tail of an earlier note), by 8 steps of a 16-bit sample at least.
inline double NoteStart(const Sound& s, double due) {
    const float before = Peak(s, due - 0.06, due - 0.01);
    return Onset(s, due - 0.01, due + 0.1, 2 * before + 8.0f / 32768);
}

// The sound of `a` less the sound of `b`, sample by sample.
inline Sound Difference(const Sound& a, const Sound& b) {
    Sound d = a;
    for (std::size_t i = 0; i < d.mono.size(); ++i) {
        const bool inB = i < b.mono.size();
        d.left[i] -= inB ? b.left[i] : 0;
        d.right[i] -= inB ? b.right[i] : 0;
        d.mono[i] -= inB ? b.mono[i] : 0;
    }
    return d;
}

// Magnitudes of the Hann-windowed spectrum of 2^k samples from `from` (radix-2 FFT).
inline std::vector<double> Spectrum(const Sound& s, double from, std::size_t n) {
    std::vector<std::complex<double>> x(n);
    const std::size_t start = s.At(from);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
        x[i] = start + i < s.mono.size() ? s.mono[start + i] * w : 0.0;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / len);
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> magnitude(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) magnitude[i] = std::abs(x[i]);
    return magnitude;
}

// The peak near bin `bin`, refined between bins by a parabola through the log magnitudes.
inline double RefinedPeakHz(const std::vector<double>& m, std::size_t bin, double binHz) {
    std::size_t best = bin;
    for (std::size_t i = bin > 2 ? bin - 2 : 1; i <= bin + 2 && i + 1 < m.size(); ++i)
        if (m[i] > m[best]) best = i;
    const double a = std::log(m[best - 1] + 1e-12), b = std::log(m[best] + 1e-12),
                 c = std::log(m[best + 1] + 1e-12);
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return (static_cast<double>(best) + shift) * binHz;
}

// The fundamental of the sound in a window: the strongest partial, or the lowest partial
// of which it is a harmonic when that one is strong too.
inline double FundamentalHz(const Sound& s, double from, std::size_t n = 16384) {
    const std::vector<double> m = Spectrum(s, from, n);
    const double binHz = static_cast<double>(s.rate) / n;
    std::size_t peak = 1;
    for (std::size_t i = static_cast<std::size_t>(40 / binHz); i < m.size() && i * binHz < 5000;
         ++i)
        if (m[i] > m[peak]) peak = i;
    double f = RefinedPeakHz(m, peak, binHz);
    for (int k = 6; k >= 2; --k) {
        const std::size_t sub = static_cast<std::size_t>(std::lround(f / k / binHz));
        if (sub < 3) continue;
        double local = 0;
        for (std::size_t i = sub - 2; i <= sub + 2; ++i) local = std::max(local, m[i]);
        if (local > 0.1 * m[peak]) return RefinedPeakHz(m, sub, binHz);
    }
    return f;
}

// The strengths of the first eight harmonics of f0, as a unit vector: the timbre.
inline std::vector<double> HarmonicProfile(const Sound& s, double from, double f0,
                                           std::size_t n = 16384) {
    const std::vector<double> m = Spectrum(s, from, n);
    const double binHz = static_cast<double>(s.rate) / n;
    std::vector<double> profile;
    double norm = 0;
    for (int k = 1; k <= 8; ++k) {
        const std::size_t bin = static_cast<std::size_t>(std::lround(k * f0 / binHz));
        double peak = 0;
        for (std::size_t i = bin - 2; i <= bin + 2 && i < m.size(); ++i)
            peak = std::max(peak, m[i]);
        profile.push_back(peak);
        norm += peak * peak;
    }
    for (double& p : profile) p /= std::sqrt(norm) + 1e-12;
    return profile;
}

inline double Distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// The output number of the synthesizer, -1 when it is not listed.
inline int SynthDevice() {
    const UINT count = midiOutGetNumDevs();
    for (UINT i = 0; i < count; ++i) {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(i, &caps, sizeof caps) == MMSYSERR_NOERROR &&
            std::string(caps.szPname) == kSynthName)
            return static_cast<int>(i);
    }
    return -1;
}

}  // namespace synth_test
