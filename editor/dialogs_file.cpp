/*
 * Asks for the staff count of a new file, shows the about box, and asks how finely to quantize
 * positions and durations. Each constructor ties control objects to template ids, OnInit presets
 * the controls where there are any to fill, and OnCommand ends the modal run. On OK the answers
 * are copied from the controls into public fields first, so a caller reads them afterwards; on
 * Cancel those fields keep their initial values.
 */
#include "editor/dialogs_file.h"

#include <cstdlib>

#include "editor/resources/editor_resources.h"
#include "platform/user.h"

namespace vell::editor {

using namespace vell::winlib;

namespace {

// Longest count text that is read; the buffer in OnCommand adds one byte for the terminator.
constexpr int kCountReadLength = 4;
constexpr int kSemiquaver = 4;

// The list index is itself the answer, so this order fixes what the two shifts mean: 2 is a
// crotchet, 4 a semiquaver.
constexpr const char* kDurations[] = {"Semibreve",  "Minim",          "Crotchet",          "Quaver",
                                      "Semiquaver", "DemiSemiquaver", "HemiDemiSemiquaver"};

}  // namespace

NewFileDialog::NewFileDialog(WindowObject* parentObject)
    : Dialog(parentObject, DIALOG_NEW_FILE),
      ok(this, DIALOG_OK),
      cancel(this, DIALOG_CANCEL),
      count(this, NEW_FILE_EDIT, kCountReadLength) {
    RegisterEditorResources();
}

void NewFileDialog::OnInit() {
    SetDlgItemText(handle, NEW_FILE_EDIT, "1");
}

void NewFileDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_CANCEL) {
        EndModal(DIALOG_CANCEL);
        return;
    }
    if (itemId != DIALOG_OK) return;
    char text[kCountReadLength + 1] = {};
    GetDlgItemText(handle, NEW_FILE_EDIT, text, sizeof text);
    // atoi gives 0 for empty or non-numeric text, which the next test refuses, while "12x" counts
    // as 12. A refusal leaves the dialog open and staves unchanged.
    const int value = std::atoi(text);
    if (value <= 0) {
        MessageBox(handle, "There must be at least 1 staff", "Error!", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (value > MAX_STAVES) {
        MessageBox(handle, "There is a maximum of 24 staffs per file", "Error!",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    staves = value;
    EndModal(DIALOG_OK);
}

AboutDialog::AboutDialog(WindowObject* parentObject)
    : Dialog(parentObject, DIALOG_ABOUT), ok(this, DIALOG_OK) {
    RegisterEditorResources();
}

void AboutDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_OK || itemId == DIALOG_CANCEL) EndModal(itemId);
}

QuantizeDialog::QuantizeDialog(WindowObject* parentObject, const std::string& text)
    : Dialog(parentObject, DIALOG_QUANTIZE),
      ok(this, DIALOG_OK),
      cancel(this, DIALOG_CANCEL),
      position(this, QUANTIZE_POSITION_COMBO),
      duration(this, QUANTIZE_DURATION_COMBO),
      caption(text) {
    RegisterEditorResources();
}

void QuantizeDialog::OnInit() {
    SetWindowText(handle, caption.c_str());
    for (ComboBox* list : {&position, &duration}) {
        for (const char* name : kDurations) list->AddString(name);
        SendDlgItemMessage(handle, list->id, CB_SETCURSEL, kSemiquaver, 0);
    }
}

void QuantizeDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_CANCEL) {
        EndModal(DIALOG_CANCEL);
        return;
    }
    if (itemId != DIALOG_OK) return;
    // With nothing selected CB_GETCURSEL returns CB_ERR, which is -1, the value the fields start
    // with.
    positionShift =
        static_cast<int>(SendDlgItemMessage(handle, QUANTIZE_POSITION_COMBO, CB_GETCURSEL, 0, 0));
    durationShift =
        static_cast<int>(SendDlgItemMessage(handle, QUANTIZE_DURATION_COMBO, CB_GETCURSEL, 0, 0));
    EndModal(DIALOG_OK);
}

}  // namespace vell::editor
