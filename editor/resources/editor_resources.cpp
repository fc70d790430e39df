#include "editor/resources/editor_resources.h"

void RegisterEditorResources() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterEditorMenus();
    RegisterEditorAccelerators();
    RegisterEditorDialogTemplates();
    RegisterEditorImages();
}
