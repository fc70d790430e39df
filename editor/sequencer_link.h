// Handing scores to the sequencer and taking MIDI files back from it, through temporary
// "tmp%d.mid" files: the sender creates one, the receiver deletes it.
#pragma once

#include <string>

namespace vell::editor {

class StaffView;

// Creates a new, empty "tmp%d.mid" in `directory` (CreateNumberedFile). Answers its path
// ("%s/%s"), or "" when no free name could be had or the directory refuses.
std::string CreateTemporaryMidiFile(const std::string& directory);

// True for a path a peer may have us delete: its final component is tmp<1-4 digits>.mid
// and it is a regular file (not a link) owned by this user.
bool IsOwnTemporaryMidiFile(const std::string& path);

// Sequence! (play false) and Play MIDI (play true): exports the view's score to a
// temporary file in SeqDir and sends its path to the sequencer. False, with the file
// removed and the reason shown, when the export failed or there is no link.
bool SendScoreToSequencer(StaffView& view, bool play);

}  // namespace vell::editor
