// Playing into the capture device and recording from the scripted one.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "midi/event.h"
#include "midi/list.h"
#include "midi/playback.h"
#include "midi/track.h"
#include "platform/mmsystem.h"
#include "platform/user.h"

namespace playback_test {

inline void SleepMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/vell-playback-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

constexpr const char* kJackd = "/usr/bin/jackd";

// A JACK server of the test's own under `name` (dummy driver, 48 kHz, 64-frame periods),
// its messages into `log`; answers its process, or -1. It asks for real-time scheduling,
// as the timer does, so that a loaded machine does not starve its periods; refused that,
// it runs as it is.
inline pid_t StartDummyJackServer(const std::string& name, const std::string& log) {
    const pid_t server = fork();
    if (server == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(kJackd, "jackd", "-n", name.c_str(), "-S", "-R", "-d", "dummy", "-r", "48000", "-p",
              "64", static_cast<char*>(nullptr));
        _exit(127);
    }
    return server;
}

inline void StopJackServer(pid_t server) {
    if (server <= 0) return;
    kill(server, SIGTERM);
    int status;
    waitpid(server, &status, 0);
}

// A track built from events; owns its nodes.
class Track {
public:
    Track() = default;
    Track(const Track&) = delete;
    ~Track() {
        if (head_) Midi_TrackDelete(head_);
    }
    Track& Add(MidiEvent* e) {
        ListNode* node = Midi_EventCreateList(e, 0);
        tail_ = tail_ ? LIST_Nconc(tail_, node) : node;
        if (!head_) head_ = node;
        return *this;
    }
    Track& Note(std::int32_t time, std::uint8_t pitch, std::int32_t duration,
                std::uint8_t channel = 0, std::uint8_t velocity = 100) {
        return Add(Midi_EventCreateNote(time, channel, pitch, velocity, duration));
    }
    // A tempo in microseconds per quarter, `length` data bytes of it stored.
    Track& Tempo(std::int32_t time, std::uint32_t micros, std::int32_t length = 3) {
        MidiEvent* e = Midi_EventCreateTempoEvt(time, 120);
        e->data[0] = static_cast<std::uint8_t>(micros >> 16);
        e->data[1] = static_cast<std::uint8_t>(micros >> 8);
        e->data[2] = static_cast<std::uint8_t>(micros);
        e->length = length;
        return Add(e);
    }
    ListNode* head() const { return head_; }

private:
    ListNode* head_ = nullptr;
    ListNode* tail_ = nullptr;
};

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Messages the capture device received, without their time stamps ("90 3C 64").
inline std::vector<std::string> CapturedMessages(const std::string& path) {
    std::vector<std::string> messages;
    for (const std::string& line : ReadLines(path)) {
        const auto space = line.find(' ');
        messages.push_back(space == std::string::npos ? "" : line.substr(space + 1));
    }
    return messages;
}

// The capture output as device 0, opened through the engine.
class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELLUMTIDE_MIDI_CAPTURE", capturePath.c_str(), 1);
        unsetenv("VELLUMTIDE_MIDI_SCRIPT");
        setenv("VELLUMTIDE_MIDI_API", "none", 1);  // our own devices only
        device = Midi_SeqOpenOutputDevice(0);
        ASSERT_NE(device, 0u);
        timeIndication = RegisterWindowMessage(PLAY_TIME_INDICATION_MESSAGE);
        finished = RegisterWindowMessage(PLAY_FINISHED_MESSAGE);
        const std::int16_t none[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                       -1, -1, -1, -1, -1, -1, -1, -1};
        Midi_SetInitialPatches(none);
        DrainMessages();
    }
    void TearDown() override {
        if (device) Midi_SeqCloseOutputDevice(device);
        unsetenv("VELLUMTIDE_MIDI_CAPTURE");
    }
    void DrainMessages() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        }
    }
    // Handles the playback's messages as the sequencer does until "Finished" (then
    // stops and frees the record) or until `limitMs` passes; answers whether it came.
    bool RunUntilFinished(PlayInfo*& info, int limitMs = 20000) {
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        // The limit is looked at after every message: a looping playback never lets the
        // queue run dry.
        for (;;) {
            MSG msg;
            if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                if (msg.message == timeIndication)
                    ticks.push_back(static_cast<std::int32_t>(msg.lParam));
                if (msg.message == finished) {
                    EXPECT_EQ(reinterpret_cast<PlayInfo*>(msg.lParam), info);
                    Midi_SeqStopFile(info);
                    Midi_SeqDeletePlayInfo(info);
                    info = nullptr;
                    return true;
                }
            }
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >
                limitMs)
                return false;
        }
    }
    // Waits until the capture holds at least `count` messages.
    bool WaitForMessages(std::size_t count, int limitMs = 20000) {
        for (int waited = 0; waited < limitMs; waited += 2) {
            if (CapturedMessages(capturePath).size() >= count) return true;
            SleepMs(2);
        }
        return false;
    }
    std::vector<std::string> Messages() const { return CapturedMessages(capturePath); }
    // Ends the playback's timer: from then on the test calls the callback itself, each call
    // one millisecond of engine time. A request (pause, stop) then finds no callback to
    // answer it, so the record is ended with Midi_SeqDeletePlayInfo.
    static void TakeOverTheTimer(PlayInfo* info) { timeKillEvent(info->timerId); }
    static void Tick(PlayInfo* info, int callbacks = 1) {
        for (int i = 0; i < callbacks; ++i)
            Midi_SeqIntCB(0, 0, reinterpret_cast<DWORD_PTR>(info), 0, 0);
    }
    // The ticks of the time indications waiting in the queue, oldest first.
    std::vector<std::int32_t> TakeTimeIndications() {
        std::vector<std::int32_t> taken;
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            if (msg.message == timeIndication)
                taken.push_back(static_cast<std::int32_t>(msg.lParam));
        return taken;
    }

    TempDir dir;
    std::string capturePath = dir.File("capture.txt");
    HMIDIOUT device = 0;
    UINT timeIndication = 0;
    UINT finished = 0;
    std::vector<std::int32_t> ticks;
};

}  // namespace playback_test
