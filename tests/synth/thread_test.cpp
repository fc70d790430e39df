// The synthesizer's queue and the threads that fill and empty it, for ThreadSanitizer:
// senders on the GUI and timer threads, the output's thread taking the messages out.
#include <atomic>
#include <thread>

#include "midi/playback.h"
#include "platform/midi_message_queue.h"
#include "synth_fixture.h"

using namespace synth_test;

namespace {

// Each message carries its sender's number in the top 8 bits and that sender's own counter in the
// low 24. This lets one receiving loop check four interleaved streams separately, without
// expecting any order between senders.
TEST(SynthQueueTest, EverySendersMessagesArriveOnceAndInOrder) {
    constexpr int kSenders = 4;
    // Must stay below 2^24, or the counter would spill into the sender's byte.
    constexpr std::uint32_t kEach = 20000;
    vell::midi_devices::MessageQueue queue;
    std::atomic<int> sending{kSenders};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            // A refused Push is retried with the same value, so a full queue delays a sender but
            // loses nothing.
            for (std::uint32_t i = 0; i < kEach; ++i)
                while (!queue.Push(static_cast<std::uint32_t>(s) << 24 | i))
                    std::this_thread::yield();
            // Counted down after the sender's last Push, so a zero means that all messages have
            // been queued.
            --sending;
        });
    std::vector<std::uint32_t> next(kSenders, 0);
    std::uint64_t received = 0;
    bool inOrder = true;
    // The order of the two tests matters: with Empty() read first, a message pushed just before
    // the last countdown could be left behind.
    while (sending.load() > 0 || !queue.Empty()) {
        std::uint32_t m;
        while (queue.Pop(m)) {
            // For example, 0x02000005 is message 5 of sender 2.
            const std::uint32_t s = m >> 24, i = m & 0xFFFFFF;
            inOrder = inOrder && s < kSenders && i == next[s];
            if (s < kSenders) next[s] = i + 1;
            ++received;
        }
    }
    for (std::thread& t : senders) t.join();
    EXPECT_TRUE(inOrder);
    // Messages missing from the end of a stream would leave the order intact, so the total is
    // checked too.
    EXPECT_EQ(received, std::uint64_t{kSenders} * kEach);
}

// The engine's timer thread and the GUI thread send at once while the file output's
// thread renders; closing waits for neither.
TEST(SynthThreadsTest, TheTimerAndTheGuiThreadSendWhileTheOutputRenders) {
    TempDir dir;
    setenv("VELLUMTIDE_HOME", dir.path().c_str(), 1);
    setenv("VELLUMTIDE_MIDI_API", "none", 1);
    unsetenv("VELLUMTIDE_MIDI_CAPTURE");
    setenv("VELLUMTIDE_AUDIO", ("file:" + dir.File("live.wav")).c_str(), 1);
    ListNode* head = nullptr;
    ListNode* tail = nullptr;
    // Starts 0, 2, 4 and 6 go to channels 0 to 3, and 8 is back on channel 0. A note lasts 6
    // ticks, so it ends before its channel's next one.
    for (int t = 0; t < 400; t += 2) {  // a note every 2 ms on 4 channels in turn
        ListNode* node = Midi_EventCreateList(
            Midi_EventCreateNote(t, static_cast<std::uint8_t>(t / 2 % 4),
                                 static_cast<std::uint8_t>(48 + t % 24), 90, 6),
            0);
        tail = tail ? LIST_Nconc(tail, node) : node;
        if (!head) head = node;
    }
    const HMIDIOUT out = Midi_SeqOpenOutputDevice(0);
    ASSERT_NE(out, 0u);
    MidiHeader header{0, 1, 480};
    ListNode* heads[] = {head};
    PlayInfo* info = Midi_SeqPlayFile(out, &header, heads, -1, -1, 0, nullptr, 0);
    ASSERT_NE(info, nullptr);
    int refused = 0;
    // The pass limit makes a song that never stops fail the check below instead of hanging the
    // test. The controller values go to channel 15, which the song does not use.
    for (int i = 0; info->state.load() != PLAY_STOPPED && i < 20000; ++i) {
        if (Midi_SeqWriteSingleEvent(out, 0xB0, 15, 1, static_cast<std::uint8_t>(i & 0x7F)) !=
            MMSYSERR_NOERROR)
            ++refused;
        SleepMs(1);
    }
    EXPECT_EQ(info->state.load(), PLAY_STOPPED);
    Midi_SeqStopFile(info);
    Midi_SeqDeletePlayInfo(info);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(Midi_SeqCloseOutputDevice(out), MMSYSERR_NOERROR);
    Midi_TrackDelete(head);
    // Read after the device is closed: ReadWav returns an empty sound unless the header's sizes
    // match the file, and Rms of that is 0.
    const Sound s = ReadWav(dir.File("live.wav"));
    EXPECT_GT(Rms(s, 0, s.Seconds()), 0.001);
    unsetenv("VELLUMTIDE_AUDIO");
    unsetenv("VELLUMTIDE_HOME");
}

}  // namespace
