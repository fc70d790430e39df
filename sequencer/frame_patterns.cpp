// The pattern library's commands: Load, Save, Save As and Delete from the frame, and
// Store, Insert and Paste for the piano roll; and the offer to save changed patterns.
#include <string>

#include "midi/track.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/current_piece.h"
#include "sequencer/file_dialogs.h"
#include "sequencer/pattern_dialogs.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

// Labels and patterns alternate, each ended by a NUL, and the literal's own terminator adds the
// second NUL that closes the list. A std::string built from the bare pointer would end at the
// first NUL.
constexpr char kPatternFilter[] = "Pattern Libraries (*.plb)\0*.plb\0All Files (*.*)\0*.*\0";

// With three tracks, 0 to 2 pass while -1 and 3 fail.
bool ValidTrack(int track) {
    return track >= 0 && track < ThePiece().TrackCount();
}

}  // namespace

// True means the caller may go on and lose the patterns: they were unchanged, have been saved, or
// the user answered No. A save that fails or is cancelled gives false, just like Cancel.
bool SequencerFrame::OfferToSavePatterns() {
    if (!patterns.modified()) return true;
    switch (
        ShowMessage(this, "Save patterns?", SEQUENCER_TITLE, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDYES:
            return SavePatterns();
        case IDNO:
            return true;
        default:
            return false;
    }
}

void SequencerFrame::LoadPatterns(const std::string& given) {
    const std::string path =
        given.empty() ? AskFileName(this, false, kPatternFilter, "*.plb") : given;
    if (path.empty()) return;
    bool merge = false;
    // An empty library skips the question and merge stays false. Otherwise Yes merges and No
    // replaces, after the offer to save.
    if (!patterns.empty()) {
        const std::string question =
            "Merge patterns in '" + path + "' with current pattern library?";
        merge = ShowMessage(this, question.c_str(), "Load Patterns", MB_YESNO | MB_ICONQUESTION) ==
                IDYES;
        // Emptying the library loses what was stored since the last save.
        if (!merge && !OfferToSavePatterns()) return;
    }
    patterns.Load(path, merge);
}

bool SequencerFrame::SavePatternsTo(const std::string& path) {
    // Works on a copy, so the format set below does not reach the piece, whose NO_PIECE_FORMAT
    // must go on saying that none is loaded.
    MidiHeader header = ThePiece().header;
    // Without a song the file still needs a format a reader takes.
    if (header.format == NO_PIECE_FORMAT) header.format = 1;
    if (patterns.Save(path, header, app && app->settings.makeBackups != 0)) return true;
    const std::string text = "Unable to open file '" + path + "' for writing";
    ShowMessage(this, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool SequencerFrame::SavePatterns() {
    if (patterns.libraryPath().empty()) return SavePatternsAs();
    return SavePatternsTo(patterns.libraryPath());
}

bool SequencerFrame::SavePatternsAs() {
    const std::string chosen =
        AskFileName(this, true, kPatternFilter, PatternLibrarySaveAsName(ThePiece().fileName));
    if (chosen.empty()) return false;
    return SavePatternsTo(chosen);
}

void SequencerFrame::DeletePattern() {
    ChoosePatternDialog dialog(this, DIALOG_DELETE_PATTERN, patterns.Names());
    if (dialog.Execute() != ID_OK || dialog.chosen < 0) return;
    patterns.Delete(static_cast<std::size_t>(dialog.chosen));
}

// Takes over events: they are deleted if the dialog is cancelled and passed to the library
// otherwise, so the caller must not free them afterwards.
void SequencerFrame::StorePattern(ListNode* events, std::int32_t length) {
    StorePatternDialog dialog(this, patterns.Names());
    if (dialog.Execute() != ID_OK) {
        Midi_TrackDelete(events);
        return;
    }
    // An index of 0 or more is the pattern to replace; a negative one adds a new pattern.
    if (dialog.overwrite >= 0)
        patterns.StoreOver(static_cast<std::size_t>(dialog.overwrite), events, length, dialog.name);
    else
        patterns.Store(events, length, dialog.name);
}

bool SequencerFrame::InsertPattern(int track, std::int32_t time) {
    ChoosePatternDialog dialog(this, DIALOG_CHOOSE_PATTERN, patterns.Names());
    if (dialog.Execute() != ID_OK || dialog.chosen < 0 || !ValidTrack(track)) return false;
    // A reference to the piece's own slot, so assigning entry puts the new list head into the
    // piece. It holds only as long as tracks is not resized.
    ListNode*& entry = ThePiece().tracks[static_cast<std::size_t>(track)];
    // The insert changes the track's own list, so the undo keeps a copy of it.
    ListNode* before = Midi_TrackClone(entry);
    // Playback may be reading this list, so the change lies between StartEdit and FinishEdit,
    // which hands playback the tracks again.
    StartEdit();
    entry = patterns.Insert(static_cast<std::size_t>(dialog.chosen), entry, time);
    FinishEdit();
    TheUndoRecord().Record(before, nullptr, track);
    ThePiece().modified = true;
    if (trackList) trackList->RefreshTrack(track);
    return true;
}

bool SequencerFrame::PastePattern(int track, std::int32_t time) {
    ChoosePatternDialog dialog(this, DIALOG_CHOOSE_PATTERN, patterns.Names());
    if (dialog.Execute() != ID_OK || dialog.chosen < 0 || !ValidTrack(track)) return false;
    ListNode*& entry = ThePiece().tracks[static_cast<std::size_t>(track)];
    // Unlike InsertPattern, this builds the merged list first and swaps it in, so the edit is open
    // only for the assignment. The old list itself, not a clone, then goes to the undo record.
    ListNode* merged = patterns.Paste(static_cast<std::size_t>(dialog.chosen), entry, time);
    StartEdit();
    ListNode* before = entry;
    entry = merged;
    FinishEdit();
    TheUndoRecord().Record(before, nullptr, track);
    ThePiece().modified = true;
    if (trackList) trackList->RefreshTrack(track);
    return true;
}

}  // namespace vell::sequencer
