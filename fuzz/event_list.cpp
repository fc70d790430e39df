// The event list over any MIDI file the sequencer opens, and any clipboard fragment pasted
// into it: every line the list shows is formatted, the fragment is merged at a time the
// input gives, and a run of lines is modified, transposed, quantized, deleted, undone,
// cut and pasted again. After each step the track is a list linked both ways from its
// head, and the list shows one line for each of its events.
//
// The input: two bytes giving the length of the MIDI file, the file, then the fragment;
// its last bytes also steer the lines chosen and the paste's time.
#include "sequencer/event_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/offscreen_sequencer.h"
#include "midi/track.h"
#include "platform/testing.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/fragment.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"

namespace {

using namespace vell::sequencer;

void CheckTrack(EventListWindow* view) {
    ListNode* head = view->Track();
    if (head && head->prev) std::abort();
    int events = 0;
    for (ListNode* node = head; node; node = node->next, ++events)
        if (node->next && node->next->prev != node) std::abort();
    const HWND box = view->listBox.handle;
    if (SendMessage(box, LB_GETCOUNT, 0, 0) != events || view->LineCount() != events) std::abort();
}

// Each line as the list box asks for it: the first and the last screenful.
void FormatLines(EventListWindow* view) {
    const HWND box = view->listBox.handle;
    const auto count = static_cast<int>(SendMessage(box, LB_GETCOUNT, 0, 0));
    char text[1024];
    for (int line = 0; line < count; line = line == 40 ? std::max(41, count - 40) : line + 1) {
        const LRESULT length = SendMessage(box, LB_GETTEXTLEN, line, 0);
        if (length < 0 || length >= static_cast<LRESULT>(sizeof text)) std::abort();
        SendMessage(box, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text));
    }
}

void Choose(EventListWindow* view, int first, int last) {
    const HWND box = view->listBox.handle;
    SendMessage(box, LB_SETSEL, FALSE, -1);
    SendMessage(box, LB_SELITEMRANGEEX, static_cast<WPARAM>(first), last);
}

void Run(EventListWindow* view, WORD command) {
    SendMessage(view->handle, WM_COMMAND, command, 0);
    vell::testing::RunUntilIdle();
    CheckTrack(view);
}

int boxesShown = 0;

// Every message box is answered OK unseen; every dialog ends with OK, and with Cancel when
// OK is refused with a box.
void AnswerDialogs() {
    vell::testing::SetMessageBoxHook([](HWND, const std::string&, const std::string&, UINT) {
        ++boxesShown;
        return IDOK;
    });
    vell::testing::SetDialogInitHook([](HWND dialog, int) {
        const int before = boxesShown;
        vell::testing::ClickDlgItem(dialog, ID_OK);
        if (boxesShown != before) vell::testing::ClickDlgItem(dialog, ID_CANCEL);
    });
}

void Exercise(EventListWindow* view, const std::uint8_t* fragment, std::size_t size,
              const std::uint8_t* steer) {
    FormatLines(view);
    ListNode* events = nullptr;
    if (DecodeFragment(fragment, size, ThePiece().header.division, &events) == FragmentStatus::Ok) {
        view->MergeAt(events, (steer[0] << 16) | (steer[1] << 8) | steer[2]);
        CheckTrack(view);
        FormatLines(view);
    }
    const int lines = view->LineCount();
    if (lines == 0) return;
    const int first = steer[3] % lines;
    const int last = std::min(lines - 1, first + steer[4] % 8);
    for (WORD command : {CMD_MODIFY_EVENT, CMD_TRANSPOSE, CMD_QUANTIZE, CMD_DELETE, CMD_UNDO}) {
        Choose(view, first, std::min(last, view->LineCount() - 1));
        if (view->LineCount() > first) Run(view, command);
    }
    Choose(view, first, std::min(last, view->LineCount() - 1));
    Run(view, CMD_CUT);
    Choose(view, 0, 0);
    Run(view, CMD_PASTE);
    FormatLines(view);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static OffscreenSequencer program;
    static const bool answered = (AnswerDialogs(), true);
    (void)answered;
    SequencerFrame* frame = program.app->frame;
    if (!frame || size < 2 + 5) return 0;
    const std::size_t fileSize = std::min<std::size_t>((data[0] << 8) | data[1], size - 2);
    const std::string input = program.dir + "/input.mid";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(fileSize));
    ThePiece().modified = false;
    frame->Close();
    // A file that is refused leaves a new piece to paste into.
    if (!frame->OpenFile(input)) frame->New();
    if (!frame->trackList) return 0;
    vell::testing::RunUntilIdle();
    const std::uint8_t* fragment = data + 2 + fileSize;
    const std::size_t fragmentSize = size - 2 - fileSize;
    const std::uint8_t* steer = data + size - 5;
    for (int track = 0; track < std::min(2, ThePiece().TrackCount()); ++track) {
        auto* view = dynamic_cast<EventListWindow*>(frame->trackList->OpenEventList(track));
        if (!view) std::abort();
        vell::testing::RunUntilIdle();
        CheckTrack(view);
        Exercise(view, fragment, fragmentSize, steer);
    }
    ThePiece().modified = false;
    frame->Close();
    vell::testing::RunUntilIdle();
    return 0;
}
