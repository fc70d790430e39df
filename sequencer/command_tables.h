// The command-state tables: which conditions grey which command. The frame starts with
// its own; a track view that becomes active puts its own in place.
#pragma once

#include "winlib/window_object.h"

namespace vell::sequencer {

// Each ends with command 0.
extern const winlib::CommandEnableEntry* const FRAME_COMMAND_TABLE;
extern const winlib::CommandEnableEntry* const PIANO_ROLL_COMMAND_TABLE;
extern const winlib::CommandEnableEntry* const EVENT_LIST_COMMAND_TABLE;

// The conditions set when the frame is made.
constexpr DWORD START_CONDITIONS =
    1 | 2 | 8 | 16;  // NoPiece, NothingToUndo, NoFragment, NotPlaying

}  // namespace vell::sequencer
