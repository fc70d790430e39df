// The editor's resources: the two menus, the accelerators, the file dialogs' templates
// and the images compiled in from bitmaps/, icons/ and cursors/.
#pragma once

namespace vell::editor {

constexpr int EDITOR_MENU_EMPTY = 99;           // the frame's while no score is open
constexpr int EDITOR_MENU_SCORE = 100;          // a staff view's
constexpr int EDITOR_WINDOW_MENU_POSITION = 8;  // of the Window menu in the score menu
constexpr int EDITOR_ICON = 2000;

void RegisterEditorMenus();
void RegisterEditorAccelerators();
void RegisterEditorDialogTemplates();
// Generated from the image folders by the build.
void RegisterEditorImages();
// All of the above, once.
void RegisterEditorResources();

}  // namespace vell::editor
