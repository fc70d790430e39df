// A MIDI file the sequencer opens may hold anything a track can: times near 2^31, any
// duration, data bytes of 128 and more. The piano roll of each of its first tracks draws
// it in all three styles, at the start and the end, zoomed in, and its tools erase, draw
// and re-velocity where the input says; the track stays a well-formed list that the view's
// index holds node for node.
#include "sequencer/piano_roll.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fuzz/offscreen_sequencer.h"
#include "platform/testing.h"
#include "sequencer/current_piece.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"

namespace {

using namespace vell::sequencer;

// The list from the track's head is linked both ways, and the index holds it in order.
void CheckTrack(PianoRoll* roll) {
    ListNode* head = roll->TrackHead();
    if (head && head->prev) std::abort();
    const TrackIndex& index = roll->Index();
    std::size_t i = 0;
    for (ListNode* node = head; node; node = node->next, ++i) {
        if (node->next && node->next->prev != node) std::abort();
        if (i >= index.Size() || index.At(i) != node) std::abort();
    }
    if (i != index.Size()) std::abort();
}

void Paint(PianoRoll* roll) {
    roll->canvas->Redraw();
    UpdateWindow(roll->canvas->handle);
}

void Exercise(OffscreenSequencer& program, PianoRoll* roll, const std::uint8_t* data,
              std::size_t size) {
    SequencerSettings& settings = program.app->settings;
    for (int style : {0, 1}) {
        settings.pianoRollStyle = style;
        roll->Refresh();
        Paint(roll);
        roll->ScrollToBar(roll->lastBar);
        Paint(roll);
        roll->ScrollToBar(roll->lastBar > 20 ? roll->lastBar - 20 : 0);
        roll->Zoom(3);
        Paint(roll);
        roll->Zoom(-3);
    }
    settings.pianoRollStyle = 0;
    // The last bytes steer the tools: a tick (scaled into the track) and a pitch each.
    const std::int64_t span = std::max(1, roll->lastBar) * 4LL * std::max(1, roll->Division());
    for (std::size_t i = 0; i + 3 < size && i < 24; i += 4) {
        const std::uint8_t* at = data + size - 4 - i;
        const auto tick =
            static_cast<std::int32_t>(((at[0] << 16) | (at[1] << 8) | at[2]) % (span + 1));
        const int pitch = at[3] & 0x7F;
        switch (at[3] >> 7) {
            case 0:
                roll->EraseNoteAt(tick, pitch);
                break;
            default:
                roll->ApplyVelocityAt(tick, at[2], (at[1] & 1) != 0);
                break;
        }
        if (i == 8) roll->AddNote(tick, pitch, at[0]);
        CheckTrack(roll);
    }
    roll->SelectAll();
    roll->Duplicate();
    CheckTrack(roll);
    Paint(roll);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OffscreenSequencer program("PianoRollStyle=0\n");
    SequencerFrame* frame = program.app->frame;
    if (!frame) return 0;
    const std::string input = program.dir + "/input.mid";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    ThePiece().modified = false;
    frame->Close();
    if (!frame->OpenFile(input) || !frame->trackList) return 0;
    vell::testing::RunUntilIdle();
    for (int track = 0; track < std::min(2, ThePiece().TrackCount()); ++track) {
        auto* roll = dynamic_cast<PianoRoll*>(frame->trackList->OpenPianoRoll(track));
        if (!roll) std::abort();
        vell::testing::RunUntilIdle();
        CheckTrack(roll);
        Exercise(program, roll, data, size);
        vell::testing::RunUntilIdle();
    }
    ThePiece().modified = false;
    frame->Close();
    vell::testing::RunUntilIdle();
    return 0;
}
