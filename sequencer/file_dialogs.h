// The file dialogs of the sequencer's commands: their filters and the name they answer.
#pragma once

#include <string>

#include "winlib/window_object.h"

namespace vell::sequencer {

extern const char MIDI_FILTER[];
extern const char CSOUND_FILTER[];

// Runs the open or save file dialog from `initial`; the chosen name, or "" after Cancel.
std::string AskFileName(winlib::WindowObject* owner, bool save, const char* filter,
                        const std::string& initial);

}  // namespace vell::sequencer
