// Handing scores to the sequencer and taking MIDI files back from it, through temporary
// "tmp%d.mid" files: the sender creates one, the receiver deletes it.
#pragma once

#include <string>

namespace vell::editor {

class StaffView;

// Sequence! (play false) and Play MIDI (play true): exports the view's score to a
// temporary file in SeqDir and sends its path to the sequencer. False, with the file
// removed and the reason shown, when the export failed or there is no link.
bool SendScoreToSequencer(StaffView& view, bool play);

}  // namespace vell::editor
