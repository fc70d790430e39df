// The editor's resources: menus 99 and 100, the accelerators, the file dialogs' templates
// and the images compiled in from bitmaps/, icons/ and cursors/.
#pragma once

namespace vell::editor {

void RegisterEditorMenus();
void RegisterEditorAccelerators();
void RegisterEditorDialogTemplates();
// Generated from the image folders by the build.
void RegisterEditorImages();
// All of the above, once.
void RegisterEditorResources();

}  // namespace vell::editor
