// The sequencer's resources: menus 200, 201, 202 and 1000, the accelerators, the dialog
// templates, and the images compiled in from bitmaps/ and icons/.
#pragma once

namespace vell::sequencer {

void RegisterSequencerMenus();
void RegisterSequencerAccelerators();
void RegisterSequencerDialogTemplates();
// Generated from the image folders by the build.
void RegisterSequencerImages();
// All of the above, once.
void RegisterSequencerResources();

}  // namespace vell::sequencer
