/*
 * Holds the New File, About and Quantize dialogs as constant tables and registers them in one
 * call. Item arrays give the controls, templates add caption, size and font, and resource entries
 * tie the templates to dialog numbers. Entries point to templates and templates point to items, so
 * these tables need static lifetime. The registering function keeps no record of having run;
 * RegisterEditorResources calls it behind its own once-only flag.
 */
#include <iterator>

#include "editor/dialogs_file.h"
#include "editor/resources/editor_resources.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The buttons span 8 to 52 and 60 to 104, which leaves 8 units on either side of the 112-unit
// width in kNewFile, so a change to one affects the other.
const DialogItemTemplate kNewFileItems[] = {
    {"STATIC", "Number of Staffs:", -1, 0, 8, 10, 62, 10},
    {"EDIT", "", NEW_FILE_EDIT, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 72, 8, 30, 12},
    {"BUTTON", "OK", DIALOG_OK, BS_DEFPUSHBUTTON | WS_TABSTOP, 8, 30, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, BS_PUSHBUTTON | WS_TABSTOP, 60, 30, 44, 14},
};

// For an SS_ICON control the text names an icon resource. "#2000" is the numeric form and matches
// EDITOR_ICON, so the two must change together.
const DialogItemTemplate kAboutItems[] = {
    {"STATIC", "#2000", -1, SS_ICON, 10, 10, 20, 20},
    {"STATIC", "Vellumtide Editor v.0.0", -1, SS_LEFT, 40, 14, 100, 10},
    {"BUTTON", "OK", DIALOG_OK, BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 40, 40, 14},
};

// A drop-down combo's height includes its opened list, which is why 80 units can exceed the
// dialog's own height of 68.
const DialogItemTemplate kQuantizeItems[] = {
    {"STATIC", "Quantize Position to", -1, 0, 8, 8, 90, 10},
    {"COMBOBOX", "", QUANTIZE_POSITION_COMBO, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 8, 20, 90,
     80},
    {"STATIC", "Quantize Duration to", -1, 0, 108, 8, 90, 10},
    {"COMBOBOX", "", QUANTIZE_DURATION_COMBO, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 108, 20,
     90, 80},
    {"BUTTON", "OK", DIALOG_OK, BS_DEFPUSHBUTTON | WS_TABSTOP, 48, 46, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, BS_PUSHBUTTON | WS_TABSTOP, 108, 46, 44, 14},
};

const DialogTemplate kNewFile{kDialogStyle,
                              "New File",
                              0,
                              0,
                              112,
                              52,
                              "MS Sans Serif",
                              8,
                              kNewFileItems,
                              static_cast<int>(std::size(kNewFileItems))};
const DialogTemplate kAbout{kDialogStyle,
                            "About Vellumtide Editor",
                            0,
                            0,
                            160,
                            62,
                            "MS Sans Serif",
                            8,
                            kAboutItems,
                            static_cast<int>(std::size(kAboutItems))};
const DialogTemplate kQuantize{kDialogStyle,
                               "Quantize MIDI File",
                               0,
                               0,
                               206,
                               68,
                               "MS Sans Serif",
                               8,
                               kQuantizeItems,
                               static_cast<int>(std::size(kQuantizeItems))};

const ResourceEntry kEntries[] = {
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_NEW_FILE), &kNewFile, 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_ABOUT), &kAbout, 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_QUANTIZE), &kQuantize, 1},
};

}  // namespace

void RegisterEditorDialogTemplates() {
    RegisterResources(kEntries, std::size(kEntries));
}

}  // namespace vell::editor
