#include "sequencer/resources/sequencer_resources.h"

namespace vell::sequencer {

void RegisterSequencerResources() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterSequencerMenus();
    RegisterSequencerAccelerators();
    RegisterSequencerDialogTemplates();
    RegisterSequencerImages();
}

}  // namespace vell::sequencer
