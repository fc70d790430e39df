// A piece of hand-made tracks in the running sequencer, and a plain track view over one
// of them whose selection a test sets by event index, as a derived view reads its own.
#pragma once

#include <utility>

#include "sequencer/event_dialogs.h"
#include "sequencer/track_dialogs.h"
#include "sequencer_fixture.h"

namespace seq_test {

class IndexedView : public TrackView {
public:
    using TrackView::TrackView;
    LPCSTR ClassName() const override { return "TRACKVIEWTEST"; }
    // Events `first` to `last` of the track (by index), or none for -1.
    void ReadSelection() override {
        ClearSelection();
        if (first < 0 || !HasTrack()) return;
        int i = 0;
        for (ListNode* node = Track(); node; node = node->next, ++i) {
            if (i == first) selFirst = node;
            if (i == last) selLast = node;
        }
        if (!selFirst || !selLast) ClearSelection();
    }
    bool SkipsLightRefresh() override { return false; }
    void Refresh() override {
        TrackView::Refresh();
        ++refreshes;
    }
    void Select(int from, int to) {
        first = from;
        last = to;
        ReadSelection();
    }
    int first = -1, last = -1;
    int refreshes = 0;
};

inline MidiEvent* Note(std::int32_t time, int pitch, std::int32_t duration = 10, int channel = 0) {
    return Midi_EventCreateNote(time, static_cast<std::uint8_t>(channel),
                                static_cast<std::uint8_t>(pitch), 64, duration);
}
inline MidiEvent* Controller(std::int32_t time, int number, int value, int channel = 0) {
    return Midi_EventCreateSoundEvt(0xB0, time, static_cast<std::uint8_t>(channel),
                                    static_cast<std::uint8_t>(number),
                                    static_cast<std::uint8_t>(value));
}

class TrackViewTest : public SequencerTest {
protected:
    // What these tests copy leaves with them, so the next test finds the clipboard empty.
    void TearDown() override {
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
        SequencerTest::TearDown();
    }
    // A piece of the given tracks at `division`, as if just opened.
    void Piece(std::vector<ListNode*> tracks, int division = 96) {
        Start();
        Command(CMD_NEW);
        CurrentPiece& piece = ThePiece();
        for (ListNode* t : piece.tracks) Midi_TrackDelete(t);
        piece.tracks = std::move(tracks);
        piece.CountTracks();
        piece.header.division = static_cast<std::uint16_t>(division);
        piece.modified = false;
        frame->trackList->Rebuild();
    }
    // A view of track `track`, made and kept by the track list as it makes its own.
    IndexedView* View(int track) {
        auto* view = new IndexedView(frame, "view", track, frame->trackList);
        frame->trackList->views.push_back(view);
        frame->CreateChild(view);
        return view;
    }
    std::vector<std::string> Track(int i) {
        return Events(ThePiece().tracks[static_cast<std::size_t>(i)]);
    }
    // What the user does in dialog `id` the next times it opens; any other is cancelled.
    void OnDialog(int id, std::function<void(HWND)> act) { onDialog[id] = std::move(act); }
    static void Ok(HWND dialog) { vell::testing::ClickDlgItem(dialog, ID_OK); }
    static void SetText(HWND dialog, int id, const char* text) { SetDlgItemText(dialog, id, text); }
};

}  // namespace seq_test
