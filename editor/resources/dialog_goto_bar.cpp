/*
 * Describes the small dialog that asks for a bar number and adds it to the resource table on
 * request. The items feed the template, the template feeds the entry, and the registering function
 * passes that entry on by pointer.
 */
#include "editor/dialog_goto_bar.h"

#include <iterator>

#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

const DialogItemTemplate kItems[] = {
    {"STATIC", "Bar number:", -1, 0, 8, 10, 46, 10},
    {"EDIT", "", GOTO_BAR_EDIT, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 56, 8, 40, 12},
    {"BUTTON", "OK", DIALOG_OK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 30, 40, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, BS_PUSHBUTTON | WS_TABSTOP, 56, 30, 40, 14},
};

const DialogTemplate kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                               "Go to bar",
                               0,
                               0,
                               106,
                               52,
                               "MS Sans Serif",
                               8,
                               kItems,
                               static_cast<int>(std::size(kItems))};

const ResourceEntry kEntry{ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_GOTO_BAR), &kTemplate, 1};

}  // namespace

void RegisterGoToBarTemplate() {
    // Looking the dialog up first lets callers register it repeatedly: once the entry is found,
    // nothing is added again.
    if (FindResourceEntry(ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_GOTO_BAR))) return;
    RegisterResources(&kEntry, 1);
}

}  // namespace vell::editor
