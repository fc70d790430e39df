/*
 * Registers menus, accelerators, dialog templates and images together, once per run however often
 * it is called.
 */
#include "editor/resources/editor_resources.h"

namespace vell::editor {

void RegisterEditorResources() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterEditorMenus();
    RegisterEditorAccelerators();
    RegisterEditorDialogTemplates();
    RegisterEditorImages();
}

}  // namespace vell::editor
