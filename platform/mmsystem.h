// Multimedia services: buffered files, MIDI devices and the periodic timer.
#pragma once

#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END name the origins of mmioSeek

#include "platform/export.h"
#include "platform/kernel.h"

// ---- Buffered files -------------------------------------------------------------

using HMMIO = HANDLE;
struct MMIOINFO;  // never passed by this system: always null

constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;

constexpr UINT MMIOERR_CANNOTCLOSE = 260;
constexpr UINT MMIOERR_CANNOTWRITE = 263;
constexpr UINT MMIOERR_INVALIDHANDLE = 268;

// mmioClose: the file being created is given up, and an older one under its name kept.
constexpr UINT MMIO_DISCARD = 0x0001;

// Opens a regular file (anything else is refused at once); 0 when it cannot be opened.
// MMIO_CREATE starts a save (platform/file_save.h): the new contents take the name when
// mmioClose finds every write done, and until then an older file keeps it.
VELL_PLATFORM_API HMMIO mmioOpen(LPSTR name, MMIOINFO* info, DWORD flags);
// Bytes moved at the current position, 0 at the end of the file, -1 on failure.
VELL_PLATFORM_API LONG mmioRead(HMMIO file, char* buffer, LONG count);
VELL_PLATFORM_API LONG mmioWrite(HMMIO file, const char* buffer, LONG count);
// The new position from the start of the file, or -1.
VELL_PLATFORM_API LONG mmioSeek(HMMIO file, LONG offset, int origin);
// 0 when buffered data reached the file, else an MMIOERR_ code; the handle is gone either way.
// Flags: 0, or MMIO_DISCARD.
VELL_PLATFORM_API UINT mmioClose(HMMIO file, UINT flags);

// ---- MIDI devices ---------------------------------------------------------------

using DWORD_PTR = std::uintptr_t;  // callback data carries pointers
using HMIDIOUT = HANDLE;
using HMIDIIN = HANDLE;

constexpr UINT MMSYSERR_NOERROR = 0;
constexpr UINT MMSYSERR_ERROR = 1;
constexpr UINT MMSYSERR_BADDEVICEID = 2;
constexpr UINT MMSYSERR_ALLOCATED = 4;
constexpr UINT MMSYSERR_INVALHANDLE = 5;
constexpr UINT MMSYSERR_NODRIVER = 6;
constexpr UINT MMSYSERR_NOMEM = 7;
constexpr UINT MMSYSERR_INVALFLAG = 10;
constexpr UINT MMSYSERR_INVALPARAM = 11;
constexpr UINT MIDIERR_STILLPLAYING = 65;
constexpr UINT MIDIERR_NOTREADY = 67;
// The built-in synthesizer's own: its SoundFont cannot be loaded, or no audio output
// takes its sound.
constexpr UINT MIDIERR_NOSOUNDFONT = 72;
constexpr UINT MIDIERR_NOAUDIO = 73;

// Technology codes of MIDIOUTCAPS.wTechnology.
constexpr WORD MOD_MIDIPORT = 1;
constexpr WORD MOD_SYNTH = 2;
constexpr WORD MOD_SQSYNTH = 3;
constexpr WORD MOD_FMSYNTH = 4;
constexpr WORD MOD_MAPPER = 5;

// MIDIOUTCAPS.dwSupport: the device has a volume of its own.
constexpr DWORD MIDICAPS_VOLUME = 0x0001;

constexpr unsigned MAXPNAMELEN = 32;

struct __attribute__((packed)) MIDIOUTCAPS {
    WORD wMid;
    WORD wPid;
    WORD vDriverVersion;  // major in the high byte, minor in the low byte
    char szPname[MAXPNAMELEN];
    WORD wTechnology;
    WORD wVoices;
    WORD wNotes;
    WORD wChannelMask;
    DWORD dwSupport;
};
static_assert(sizeof(MIDIOUTCAPS) == 50);

struct __attribute__((packed)) MIDIINCAPS {
    WORD wMid;
    WORD wPid;
    WORD vDriverVersion;
    char szPname[MAXPNAMELEN];
};
static_assert(sizeof(MIDIINCAPS) == 38);

// Input callback kinds.
constexpr UINT MIM_OPEN = 0x3C1;
constexpr UINT MIM_CLOSE = 0x3C2;
constexpr UINT MIM_DATA = 0x3C3;

constexpr DWORD CALLBACK_NULL = 0x00000000;
constexpr DWORD CALLBACK_FUNCTION = 0x00030000;

// (handle, kind, callback data, packed message, time stamp in ms since midiInStart).
// Data arrives on a device thread; the function must keep to the real-time rule.
using MIDIINPROC = void (*)(HMIDIIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

// Device numbers: the capture output (VELLUMTIDE_MIDI_CAPTURE) and the scripted input
// (VELLUMTIDE_MIDI_SCRIPT) come first when set; then, among the outputs, the built-in
// synthesizer "Vellumtide Synth (General MIDI)"; then the host's ports in its order,
// then one virtual port of our own that other programs can connect to.
// VELLUMTIDE_MIDI_API=alsa|jack chooses the host's MIDI system (none: our own devices
// only); otherwise JACK while a JACK server runs, else ALSA, else JACK.
//
// The synthesizer loads the SoundFont named by SoundFont under [Platform Defaults] in
// VELL.INI (default /usr/share/sounds/sf2/default-GM.sf2) and sounds through the audio
// output VELLUMTIDE_AUDIO names (pulseaudio, pipewire, alsa, jack, file:PATH.wav for a
// WAV file played into in real time, none), else JACK while a JACK server runs, else
// PipeWire or PulseAudio while a server runs, else ALSA. When it cannot sound it stays
// listed and midiOutOpen answers MIDIERR_NOSOUNDFONT or MIDIERR_NOAUDIO.
VELL_PLATFORM_API UINT midiOutGetNumDevs();
// `device` may also be an open output handle.
VELL_PLATFORM_API UINT midiOutGetDevCaps(UINT device, MIDIOUTCAPS* caps, UINT size);
VELL_PLATFORM_API UINT midiOutOpen(HMIDIOUT* out, UINT device, DWORD_PTR callback, DWORD_PTR data,
                                   DWORD flags);
// Status in the low byte, then the data bytes. A low byte below 0x80 is a running-status
// message: the last status sent on the handle is put in front. Safe from any thread;
// MIDIERR_NOTREADY only while the device's queue is momentarily full.
VELL_PLATFORM_API UINT midiOutShortMsg(HMIDIOUT out, DWORD message);
VELL_PLATFORM_API UINT midiOutClose(HMIDIOUT out);
VELL_PLATFORM_API UINT midiOutSetVolume(HMIDIOUT out, DWORD volume);

VELL_PLATFORM_API UINT midiInGetNumDevs();
VELL_PLATFORM_API UINT midiInGetDevCaps(UINT device, MIDIINCAPS* caps, UINT size);
// The callback gets MIM_OPEN before midiInOpen returns (it may call midiInStart from
// there), and MIM_DATA only after input has started.
VELL_PLATFORM_API UINT midiInOpen(HMIDIIN* in, UINT device, DWORD_PTR callback, DWORD_PTR data,
                                  DWORD flags);
VELL_PLATFORM_API UINT midiInStart(HMIDIIN in);
// After midiInStop returns no callback is running or will start until the next start.
VELL_PLATFORM_API UINT midiInStop(HMIDIIN in);
VELL_PLATFORM_API UINT midiInClose(HMIDIIN in);
VELL_PLATFORM_API UINT midiInGetErrorText(UINT error, LPSTR text, UINT size);
VELL_PLATFORM_API UINT midiOutGetErrorText(UINT error, LPSTR text, UINT size);

// ---- Offline rendering ----------------------------------------------------------

// A rendering writes what the built-in synthesizer plays into a 16-bit stereo WAV file,
// faster than real time. While it is open, periodic timers set from then on run on a
// simulated clock that only audioRenderAdvance moves, and the synthesizer, opened then,
// sounds into the file: each millisecond of the clock is followed by exactly one
// millisecond of sound, so the file holds what live playback sounds like. One rendering
// at a time, driven from one thread, which alone sends to the synthesizer meanwhile.
//
// `soundFont` null takes the setting. Answers MMSYSERR_NOERROR and the synthesizer's
// device number; MMSYSERR_ALLOCATED while a rendering is open; MMSYSERR_INVALPARAM for a
// rate outside 8000 to 96000; MIDIERR_NOSOUNDFONT when the SoundFont cannot be loaded;
// MMIOERR_CANNOTWRITE when the file cannot be made.
VELL_PLATFORM_API UINT audioRenderOpen(LPCSTR wavPath, UINT sampleRate, LPCSTR soundFont,
                                       UINT* synthDevice);
// One millisecond: the timer callbacks due, then the sound. MMIOERR_CANNOTWRITE once the
// file cannot take more.
VELL_PLATFORM_API UINT audioRenderAdvance();
// TRUE while no note sounds and the last millisecond was silent.
VELL_PLATFORM_API BOOL audioRenderSilent();
// keep TRUE completes the file and renames it into place; FALSE removes what was written.
// MMIOERR_CANNOTWRITE (the file is removed) when it could not be completed.
VELL_PLATFORM_API UINT audioRenderClose(BOOL keep);
// Why the last rendering could not open, write or complete its file, for the user.
VELL_PLATFORM_API UINT audioRenderGetErrorText(LPSTR text, UINT size);

// ---- Periodic timer -------------------------------------------------------------

constexpr UINT TIMERR_NOERROR = 0;
constexpr UINT TIMERR_NOCANDO = 97;
constexpr UINT TIME_ONESHOT = 0;
constexpr UINT TIME_PERIODIC = 1;

// (timer number, message, callback data, two further values). Runs on the timer's
// own thread: no allocation, no lock the GUI thread can hold.
using LPTIMECALLBACK = void (*)(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

VELL_PLATFORM_API UINT timeBeginPeriod(UINT period);
VELL_PLATFORM_API UINT timeEndPeriod(UINT period);
// A timer number (0 on failure). Each timer has its own thread that calls back on
// absolute deadlines `delay` ms apart and catches up on ticks it missed.
VELL_PLATFORM_API UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback,
                                    DWORD_PTR data, UINT flags);
// From the timer's own callback: no callback follows the current one. From any other
// thread: returns once the timer's thread has stopped, also for a timer that ended itself
// from its callback; TIMERR_NOCANDO for a number that names no timer.
VELL_PLATFORM_API UINT timeKillEvent(UINT timer);
