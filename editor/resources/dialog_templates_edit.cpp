/*
 * Describes the score-editing dialogs, from Add Staff to Transpose, as constant tables and
 * registers them together on the first call. Shared style constants keep like controls alike, and
 * a small helper builds each template from its caption, size and item array. The resource entries
 * then refer to the templates by position, so the order of the template table matters. Nothing is
 * copied along the way: entries point to templates and templates to item arrays, which must
 * therefore live as long as the program.
 */
#include <iterator>

#include "editor/dialogs_edit.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;

namespace {

constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
// ES_AUTOHSCROLL lets the text scroll sideways, so an entry may be longer than its box is wide.
constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
constexpr DWORD kDefault = BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
// An owner-drawn button paints nothing itself: its parent is sent WM_DRAWITEM and must draw it,
// which is why these items have empty text. Without WS_TABSTOP the Tab key passes them by.
constexpr DWORD kDrawn = BS_OWNERDRAW;

const DialogItemTemplate kAddStaff[] = {
    {"STATIC", "Staff Position:", -1, 0, 8, 10, 56, 10},
    {"COMBOBOX", "", ADD_STAFF_COMBO, kCombo, 66, 8, 96, 60},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 30, 30, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 96, 30, 44, 14},
};

const DialogItemTemplate kRename[] = {
    {"STATIC", "New Name:", -1, 0, 8, 10, 42, 10},
    {"EDIT", "", RENAME_STAFF_EDIT, kEdit, 52, 8, 124, 12},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 40, 30, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 100, 30, 44, 14},
};

const DialogItemTemplate kEnterText[] = {
    {"STATIC", "Text:", -1, 0, 8, 10, 22, 10},
    {"EDIT", "", ENTER_TEXT_EDIT, kEdit, 32, 8, 184, 12},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 60, 30, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 120, 30, 44, 14},
};

// The row reads as a sentence: label, combo from 28 to 140, label from 146 to 196, then the edit
// from 198 to 218, ending 8 units short of the 226-unit width.
const DialogItemTemplate kTuplet[] = {
    {"STATIC", "Play", -1, 0, 8, 10, 18, 10},
    {"COMBOBOX", "", TUPLET_COMBO, kCombo, 28, 8, 112, 90},
    {"STATIC", "in the time of", -1, 0, 146, 10, 50, 10},
    {"EDIT", "", TUPLET_EDIT, kEdit, 198, 8, 20, 12},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 60, 30, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 120, 30, 44, 14},
};

// The two arrow buttons line up with the preview's edges: it spans 8 to 52 vertically, the upper
// one starts at 8 and the lower one ends at 37 + 15 = 52.
const DialogItemTemplate kMetronome[] = {
    {"BUTTON", "", METRONOME_PREVIEW, kDrawn, 8, 8, 44, 44},
    {"BUTTON", "", METRONOME_LONGER, kDrawn, 56, 8, 27, 15},
    {"BUTTON", "", METRONOME_SHORTER, kDrawn, 56, 37, 27, 15},
    {"STATIC", "Beats Per Minute:", -1, 0, 90, 24, 62, 10},
    {"EDIT", "", METRONOME_EDIT, kEdit, 154, 22, 26, 12},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 40, 60, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 100, 60, 44, 14},
};

const DialogItemTemplate kTimeSignature[] = {
    {"BUTTON", "", TIME_NUMERATOR_DOWN, kDrawn, 8, 10, 27, 15},
    {"BUTTON", "", TIME_NUMERATOR_PREVIEW, kDrawn, 38, 6, 40, 24},
    {"BUTTON", "", TIME_NUMERATOR_UP, kDrawn, 81, 10, 27, 15},
    {"BUTTON", "", TIME_DENOMINATOR_DOWN, kDrawn, 8, 38, 27, 15},
    {"BUTTON", "", TIME_DENOMINATOR_PREVIEW, kDrawn, 38, 34, 40, 24},
    {"BUTTON", "", TIME_DENOMINATOR_UP, kDrawn, 81, 38, 27, 15},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 8, 66, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 64, 66, 44, 14},
};

// The arrows surround the preview, which covers 24 to 124 across and 22 to 106 down. "Head 0" is
// starting text; that label has an id of its own, unlike the -1 labels elsewhere, so it can be
// addressed and its text replaced.
const DialogItemTemplate kEditChord[] = {
    {"BUTTON", "", CHORD_HEAD_UP, kDrawn, 60, 4, 27, 15},
    {"BUTTON", "", CHORD_SHORTER, kDrawn, 4, 56, 18, 15},
    {"BUTTON", "", CHORD_PREVIEW, kDrawn, 24, 22, 100, 84},
    {"BUTTON", "", CHORD_LONGER, kDrawn, 126, 56, 18, 15},
    {"BUTTON", "", CHORD_HEAD_DOWN, kDrawn, 60, 108, 27, 15},
    {"BUTTON", "", CHORD_PREVIOUS_HEAD, kDrawn, 24, 128, 27, 15},
    {"STATIC", "Head 0", CHORD_HEAD_LABEL, SS_CENTER, 54, 131, 40, 10},
    {"BUTTON", "", CHORD_NEXT_HEAD, kDrawn, 97, 128, 27, 15},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 20, 150, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 84, 150, 44, 14},
};

// The combo reaches down to 56 + 110 = 166, past the dialog's height of 98, because that height
// counts the opened list, which may hang outside the dialog.
const DialogItemTemplate kKeySignature[] = {
    {"BUTTON", "", KEY_SHARPER, kDrawn, 8, 6, 27, 15},
    {"BUTTON", "", KEY_PREVIEW, kDrawn, 38, 4, 100, 46},
    {"BUTTON", "", KEY_FLATTER, kDrawn, 8, 34, 27, 15},
    {"STATIC", "Key:", -1, 0, 8, 58, 20, 10},
    {"COMBOBOX", "", KEY_COMBO, kCombo, 38, 56, 100, 110},
    {"BUTTON", "OK", DIALOG_OK, kDefault, 24, 76, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 84, 76, 44, 14},
};

// The default button reads "Transpose" but sends DIALOG_OK, so it is handled by the same id as OK
// in the other dialogs.
const DialogItemTemplate kTranspose[] = {
    {"BUTTON", "+", TRANSPOSE_UP, kPush, 8, 8, 20, 14},
    {"BUTTON", "-", TRANSPOSE_DOWN, kPush, 32, 8, 20, 14},
    {"STATIC", "0 semitones", TRANSPOSE_LABEL, 0, 60, 11, 80, 10},
    {"BUTTON", "Transpose", DIALOG_OK, kDefault, 8, 32, 44, 14},
    {"BUTTON", "Cancel", DIALOG_CANCEL, kPush, 56, 32, 44, 14},
    {"BUTTON", "Help...", DIALOG_HELP, kPush, 104, 32, 44, 14},
};

// N is deduced from the array, so the item count follows when a control is added or removed. The
// array is taken by reference and stored as a pointer; passing a temporary would leave the
// template dangling.
template <std::size_t N>
constexpr DialogTemplate Template(const char* caption, int cx, int cy,
                                  const DialogItemTemplate (&items)[N]) {
    return DialogTemplate{kStyle, caption,         0, 0,     cx,
                          cy,     "MS Sans Serif", 8, items, static_cast<int>(N)};
}

const DialogTemplate kTemplates[] = {
    Template("Add Staff", 170, 52, kAddStaff),
    Template("Rename Staff", 184, 52, kRename),
    Template("Enter Text", 224, 52, kEnterText),
    Template("Tuplet", 226, 52, kTuplet),
    Template("Metronome", 188, 82, kMetronome),
    Template("Time Signature", 116, 88, kTimeSignature),
    Template("Edit Chord", 148, 172, kEditChord),
    Template("Key Signature", 146, 98, kKeySignature),
    Template("Transpose", 156, 54, kTranspose),
};

// The indices follow the order of kTemplates. Inserting a template anywhere but at the end shifts
// the later ones and would pair dialog numbers with the wrong layouts.
const ResourceEntry kEntries[] = {
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_ADD_STAFF), &kTemplates[0], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_RENAME_STAFF), &kTemplates[1], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_ENTER_TEXT), &kTemplates[2], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_TUPLET), &kTemplates[3], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_METRONOME), &kTemplates[4], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_TIME_SIGNATURE), &kTemplates[5], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_EDIT_CHORD), &kTemplates[6], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_KEY_SIGNATURE), &kTemplates[7], 1},
    {ResourceKind::Dialog, MAKEINTRESOURCE(DIALOG_TRANSPOSE), &kTemplates[8], 1},
};

}  // namespace

void RegisterEditDialogTemplates() {
    // The flag is set before registering and is not reset, so the entries go in at most once per
    // run.
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterResources(kEntries, std::size(kEntries));
}

}  // namespace vell::editor
