// The piece's file commands: New, Open, Save, Save as, Close, Exit, drops, Generate
// CSound and applying the preferences.
#include <cstdio>
#include <string>
#include <vector>

#include "midi/csound_score.h"
#include "midi/track.h"
#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/file_dialogs.h"
#include "sequencer/sequencer_app.h"
#include "sequencer/sequencer_frame.h"
#include "sequencer/track_list.h"
#include "sequencer/undo_record.h"
#include "winlib/wait_cursor.h"
#include "winlib/window_object.h"

namespace vell::sequencer {

using namespace vell::winlib;
using namespace vell::link;

void SequencerFrame::ShowPieceCaption() {
    if (!handle) return;
    const CurrentPiece& piece = ThePiece();
    std::string caption = SEQUENCER_TITLE;
    // A loaded piece without a name shows as "[Unnamed]" after the title; with no piece the title
    // stands alone.
    if (piece.Loaded())
        caption += " - [" + (piece.fileName.empty() ? "Unnamed" : piece.fileName) + "]";
    SetWindowText(handle, caption.c_str());
}

void SequencerFrame::CreateTrackList() {
    if (trackList) return;
    trackList = new TrackListWindow(this);
    CreateChild(trackList);
    // Rebuild needs a live window, so the pointer and its handle are both tested again after the
    // creation.
    if (!trackList || !trackList->handle) return;
    trackList->Rebuild();
}

void SequencerFrame::New() {
    // A take in progress becomes part of the piece first, so the question below covers it.
    if (recordHandle) StopRecording();
    CurrentPiece& piece = ThePiece();
    // Close runs if the piece has a name or is flagged untitled. When it returns false the user
    // has kept the old piece, and nothing of it has been overwritten yet.
    if ((!piece.fileName.empty() || piece.untitled) && !Close()) return;
    piece.header = MidiHeader{1, 1, NEW_PIECE_DIVISION};
    ListNode* track = Midi_EventCreateList(
        Midi_EventCreateTextEvt(META_TEXT, 0, "Created with the Vellumtide Sequencer"), 0);
    // Both events sit at time 0 in one list, so the new piece has a single track, as its header
    // says.
    LIST_Nconc(track, Midi_EventCreateList(Midi_EventCreateTempoEvt(0, 120), 0));
    piece.tracks.assign(1, track);
    piece.CountTracks();
    piece.fileName.clear();
    piece.untitled = true;
    // A new piece counts as unmodified, so closing it untouched asks nothing.
    piece.modified = false;
    ShowPieceCaption();
    CreateTrackList();
    EnableCommands(COND_NO_PIECE);
}

void SequencerFrame::Open() {
    // Cancelling the save question keeps the piece and opens nothing.
    if (!Close()) return;
    const std::string name = AskFileName(this, false, MIDI_FILTER, "*.mid");
    if (!name.empty()) OpenFile(name);
}

bool SequencerFrame::OpenFile(const std::string& path) {
    CurrentPiece& piece = ThePiece();
    // Refuses while a piece is loaded, so a caller has to get true from Close first, as Open,
    // OnDropFiles and HandleRequest do.
    if (path.empty() || piece.Loaded()) return false;
    if (app) app->settings.midiDir = GetCurrentDirectoryPath();
    bool read;
    {
        WaitCursor wait;
        read = ReadPieceFile(path, piece);
    }
    // After a failed read the name, flags and caption stay as they were, and no track list is
    // made.
    if (!read) return false;
    piece.fileName = path;
    piece.untitled = false;
    piece.modified = false;
    ShowPieceCaption();
    CreateTrackList();
    EnableCommands(COND_NO_PIECE);
    OfferPatternLibrary(path);
    return true;
}

void SequencerFrame::OfferPatternLibrary(const std::string& path) {
    // For song.mid this looks for song.plb. If there is no such file nothing is asked, and an
    // answer other than Yes leaves the patterns alone.
    const std::string library = ReplaceExistingExtension(path, ".plb");
    if (library.empty() || !FileExists(library.c_str())) return;
    const std::string question = "Load pattern library '" + library + "'?";
    if (ShowMessage(this, question.c_str(), "Open File", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    LoadPatterns(library);
}

bool SequencerFrame::SaveTo(const std::string& path) {
    // SaveAs comes back here with a name it has checked is not empty, so the two cannot call each
    // other without end.
    if (path.empty()) return SaveAs();
    CurrentPiece& piece = ThePiece();
    bool written;
    {
        // The inner block ends the wait cursor before the error box can open.
        WaitCursor wait;
        written =
            WritePieceFile(path, piece.header, piece.tracks, app && app->settings.makeBackups != 0);
    }
    if (!written) {
        const std::string text = "Unable to open file '" + path + "' for writing";
        ShowMessage(this, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    piece.untitled = false;
    // Name and caption change only after a successful write, so a failed Save As leaves the piece
    // under its old name with its modified flag untouched.
    if (path != piece.fileName) {
        piece.fileName = path;
        ShowPieceCaption();
    }
    piece.modified = false;
    return true;
}

bool SequencerFrame::Save() {
    return SaveTo(ThePiece().fileName);
}

bool SequencerFrame::SaveAs() {
    const CurrentPiece& piece = ThePiece();
    const std::string initial = piece.fileName.empty() ? std::string("noname.mid") : piece.fileName;
    const std::string chosen = AskFileName(this, true, MIDI_FILTER, initial);
    if (chosen.empty()) return false;
    return SaveTo(chosen);
}

// Returns true once the piece is gone and false if it is kept. Up to the save question the user
// can still back out; after it the teardown runs to the end. Playback is stopped first because it
// was given the tracks that are deleted below, so even a Cancel leaves it stopped.
bool SequencerFrame::Close() {
    StopPlaying();
    // A take is kept as the last track, so the question below covers it.
    if (recordHandle) StopRecording();
    CurrentPiece& piece = ThePiece();
    if (piece.modified) {
        const std::string question = piece.untitled || piece.fileName.empty()
                                         ? std::string("Save work before closing?")
                                         : "Save " + piece.fileName + " before closing?";
        switch (ShowMessage(this, question.c_str(), SEQUENCER_TITLE,
                            MB_YESNOCANCEL | MB_ICONQUESTION)) {
            case IDYES:
                // A failed or cancelled save keeps the piece.
                if (!(piece.untitled || piece.fileName.empty() ? SaveAs() : Save())) return false;
                break;
            case IDNO:
                break;
            default:
                return false;
        }
    }
    TheUndoRecord().Discard();
    if (trackList) {
        // The views and the list show the piece's tracks, so they go before DeleteTracks. The
        // member is cleared before Destroy, so code that runs during the destruction finds no
        // list.
        trackList->CloseAllViews();
        TrackListWindow* list = trackList;
        trackList = nullptr;
        list->Destroy();
    }
    piece.DeleteTracks();
    playStart = playStop = -1;
    looped = 0;
    paused = 0;
    piece.fileName.clear();
    // This format marks the header as belonging to no piece; SavePatternsTo tests for it.
    piece.header.format = NO_PIECE_FORMAT;
    piece.header.numTracks = 0;
    ShowPieceCaption();
    SetMenu(MAKEINTRESOURCE(MENU_FRAME));
    windowSubmenu = 0;
    DrawMenuBar(handle);
    DisableCommands(COND_NO_PIECE | COND_NO_SELECTION | COND_NOT_PLAYING);
    ReleaseTransportButtons();
    piece.untitled = true;
    piece.modified = false;
    return true;
}

void SequencerFrame::Exit() {
    // The questions below run a message loop, in which a second exit command can arrive; the flag
    // turns it away. It is reset afterwards so that Exit works again after a Cancel.
    if (exiting_) return;
    exiting_ = true;
    // Patterns first: a Cancel there leaves the piece as it is.
    const bool closed = OfferToSavePatterns() && Close();
    exiting_ = false;
    if (closed) PostQuitMessage(0);
}

void SequencerFrame::OnDropFiles(HANDLE drop) {
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    // The name is copied out before DragFinish frees the drop's memory. With three files dropped,
    // count is 3, the notice appears and only index 0 is opened.
    const std::string first = count > 0 ? DragQueryFilePath(drop, 0) : std::string();
    DragFinish(drop);
    if (count > 1)
        ShowMessage(this,
                    "The Vellumtide Sequencer can only process\none file at a time. Subsequent "
                    "files will\nbe ignored.",
                    SEQUENCER_TITLE, MB_OK | MB_ICONEXCLAMATION);
    if (first.empty()) return;
    if (Close()) OpenFile(first);
}

void SequencerFrame::GenerateCSound() {
    const CurrentPiece& piece = ThePiece();
    // For song.mid the dialog proposes song.sco; a piece without a name proposes nothing.
    const std::string initial = piece.untitled || piece.fileName.empty()
                                    ? std::string()
                                    : ReplaceExtension(piece.fileName, ".sco");
    const std::string chosen = AskFileName(this, true, CSOUND_FILTER, initial);
    if (chosen.empty()) return;
    bool written;
    {
        WaitCursor wait;
        // WriteCsoundScore reports success as 0, hence the comparison.
        written = midi::WriteCsoundScore(chosen.c_str(), piece.header, piece.tracks.data(),
                                         piece.TrackCount()) == 0;
    }
    if (!written) {
        const std::string text = "Unable to open file '" + chosen + "' for writing";
        ShowMessage(this, text.c_str(), "File Error", MB_OK | MB_ICONEXCLAMATION);
    }
}

void SequencerFrame::ApplyPreferences(bool trackListFontChanged, bool eventListFontChanged) {
    if (app) ShowToolbar(app->settings.showToolBar ? TRUE : FALSE);
    if (trackList) trackList->RefreshTrack(-1);
    // The fonts are remade before ApplyFonts, so the track list takes up the new ones.
    if (app && trackListFontChanged) app->RemakeTrackListFont();
    if (app && eventListFontChanged) app->RemakeEventListFont();
    if ((trackListFontChanged || eventListFontChanged) && trackList) trackList->ApplyFonts();
}

}  // namespace vell::sequencer
