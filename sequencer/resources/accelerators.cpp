#include <iterator>

#include "platform/kernel.h"
#include "platform/user.h"
#include "sequencer/resources/sequencer_resources.h"

namespace vell::sequencer {

namespace {

// Letter entries are characters, so any key typing the same character triggers them.
// Copy, Paste and Save take the control characters their menu texts show.
const ACCEL kAccelerators[] = {
    {0, 24, 1103},                            // Ctrl+X
    {0, 3, 1104},                             // Ctrl+C
    {0, 22, 1105},                            // Ctrl+V
    {FVIRTKEY | FNOINVERT, VK_DELETE, 1102},  // Delete
    {0, 14, 1010},                            // Ctrl+N
    {0, 15, 1002},                            // Ctrl+O
    {0, 19, 1004},                            // Ctrl+S
    {0, 5, 1201},                             // Ctrl+E
    {0, 16, 1202},                            // Ctrl+P
    {0, 2, 1111},                             // Ctrl+B
    {0, 1, 1112},                             // Ctrl+A
};

const ResourceEntry kEntries[] = {
    {ResourceKind::Accelerators, "ACCELERATORS", kAccelerators, std::size(kAccelerators)},
};

}  // namespace

void RegisterSequencerAccelerators() {
    RegisterResources(kEntries, std::size(kEntries));
}

}  // namespace vell::sequencer
