// The frame's side of the MIDI fragment clipboard.
#include "sequencer/sequencer_frame.h"

namespace vell::sequencer {

using namespace vell::winlib;

bool SequencerFrame::CopyFragment(ListNode*) {
    return false;
}

ListNode* SequencerFrame::PasteFragment() {
    return nullptr;
}

}  // namespace vell::sequencer
