// The sequencer's resources: menus 200, 201, 202 and 1000, the accelerators, the dialog
// templates, and the images compiled in from bitmaps/ and icons/.
#pragma once

#include <vector>

#include "platform/user.h"

namespace vell::sequencer {

// A dialog template made at start-up: its id, caption, place and size in dialog units of
// 8-point "MS Sans Serif", and its items.
struct MadeDialog {
    int id;
    const char* caption;
    int x, y, cx, cy;
    std::vector<DialogItemTemplate> items;
};
// Registers the templates; `made` lives as long as the program.
void RegisterMadeDialogs(std::vector<MadeDialog>& made);

void RegisterSequencerMenus();
void RegisterSequencerAccelerators();
void RegisterSequencerDialogTemplates();
void RegisterSequencerSetupDialogTemplates();
void RegisterEventDialogTemplates();
// Generated from the image folders by the build.
void RegisterSequencerImages();
// All of the above, once.
void RegisterSequencerResources();

}  // namespace vell::sequencer
