#include <iterator>

#include "editor/resources/editor_resources.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::editor {

namespace {

// Letter entries are characters, so any key typing the same character triggers them
// (Enter types 13, as Ctrl+M does).
const ACCEL kAccelerators[] = {
    {0, 12, 805},  // Ctrl+L
    {FVIRTKEY, VK_DELETE, 205},
    {0, 24, 202},  // Ctrl+X
    {0, 3, 203},   // Ctrl+C
    {FVIRTKEY, VK_LEFT, 1102},
    {FVIRTKEY, VK_RIGHT, 1104},
    {0, 22, 204},                               // Ctrl+V
    {0, 13, 807},                               // Ctrl+M
    {0, 11, 813},                               // Ctrl+K
    {FVIRTKEY | FCONTROL, VK_OEM_COMMA, 504},   // Ctrl+<
    {FVIRTKEY | FCONTROL, VK_OEM_PERIOD, 505},  // Ctrl+>
    // Where < and > are Shift with the comma and full stop keys, as the menu items read.
    {FVIRTKEY | FCONTROL | FSHIFT, VK_OEM_COMMA, 504},
    {FVIRTKEY | FCONTROL | FSHIFT, VK_OEM_PERIOD, 505},
    {0, 2, 507},                               // Ctrl+B
    {0, 20, 809},                              // Ctrl+T, which the menu item shows
    {FVIRTKEY | FCONTROL, 'Z', 207},           // Ctrl+Z
    {FVIRTKEY | FCONTROL, 'Y', 208},           // Ctrl+Y
    {FVIRTKEY | FCONTROL | FSHIFT, 'Z', 208},  // Ctrl+Shift+Z
};

const ResourceEntry kEntries[] = {
    {ResourceKind::Accelerators, "ACCELERATORS", kAccelerators, std::size(kAccelerators)},
    {ResourceKind::Accelerators, MAKEINTRESOURCE(1), kAccelerators, std::size(kAccelerators)},
};

}  // namespace

void RegisterEditorAccelerators() {
    RegisterResources(kEntries, std::size(kEntries));
}

}  // namespace vell::editor
