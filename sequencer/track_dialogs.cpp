/*
 * Runs the modal dialogs of the track commands on the OK and Cancel handling they share through
 * TrackDialog. OnInit fills the controls, OnCommand takes the clicks, and Accept copies what the
 * controls show into public fields while the window is still open. A dialog that reacts to clicks
 * of its own handles those identifiers first and passes the rest to TrackDialog::OnCommand, which
 * ends the dialog once Accept agrees. Most combo boxes are read by position, so the order in which
 * items are filled in gives an index its meaning.
 */
#include "sequencer/track_dialogs.h"

#include <cstdio>
#include <cstdlib>

#include "platform/user.h"
#include "sequencer/command_ids.h"
#include "sequencer/resources/sequencer_resources.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

constexpr int kGridItems = 7;
// Index into kGrids, so 5 is the demisemiquaver. It is both the item selected at first and the
// fallback when a combo has no selection.
constexpr int kDefaultGrid = 5;
// Serves as an item index, which equals the octave itself because the octave lists start at 0.
constexpr int kDefaultOctave = 5;
// The limit in both directions: the transposition stays within -100 to 100.
constexpr int kMostSemitones = 100;

// The position in this table is the value the quantize dialog answers. Each entry is half as long
// as the one before, so index n is a semibreve divided by 2^n: index 3, the quaver, is an eighth.
const char* const kGrids[kGridItems] = {
    "Semibreve",  "Minim",          "Crotchet",          "Quaver",
    "Semiquaver", "DemiSemiquaver", "HemiDemiSemiquaver"};

// Both ends are included, so Numbers(0, 11) gives twelve items. A first above last gives an empty
// list.
std::vector<std::string> Numbers(int first, int last) {
    std::vector<std::string> items;
    for (int n = first; n <= last; ++n) items.push_back(std::to_string(n));
    return items;
}

std::vector<std::string> NoteNames() {
    return std::vector<std::string>(std::begin(NOTE_NAMES), std::end(NOTE_NAMES));
}

std::vector<std::string> GridNames() {
    return std::vector<std::string>(std::begin(kGrids), std::end(kGrids));
}

}  // namespace

const char* const NOTE_NAMES[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                    "F#", "G",  "G#", "A",  "A#", "B"};

// The order is fixed by the mask: entry n names bit n, so a name moved here without its box would
// label the wrong kind.
const char* const FILTER_EVENT_NAMES[FILTER_EVENT_BOXES] = {"Note Off",
                                                            "Note On",
                                                            "Polyphonic Aftertouch",
                                                            "Controller Change",
                                                            "Program Change",
                                                            "Channel Aftertouch",
                                                            "Pitch Change",
                                                            "System Exclusive",
                                                            "Text Event",
                                                            "Set Tempo",
                                                            "Set SMPTE Offset",
                                                            "Time Signature",
                                                            "Key Signature",
                                                            "Sequencer Specific",
                                                            "Copyright Notice",
                                                            "Track Name",
                                                            "Instrument Name",
                                                            "Lyric",
                                                            "Text Marker",
                                                            "Cue Point"};

// Item n reads n + 1, so a selected index is already the zero-based channel: "10" stands at index
// 9.
std::vector<std::string> ChannelNumbers() {
    return Numbers(1, 16);
}

// ---- TrackDialog -------------------------------------------------------------------

TrackDialog::TrackDialog(WindowObject* parentObject, int templateId, int helpId)
    : Dialog(parentObject, templateId),
      ok(this, ID_OK),
      cancel(this, ID_CANCEL),
      help(this, helpId) {
    RegisterSequencerResources();
}

// Accept is virtual, so OK runs the check of the derived dialog and the window stays open when it
// returns false. Cancel skips Accept, but fields changed by earlier clicks keep their new values,
// so a caller should read them only after ID_OK.
void TrackDialog::OnCommand(int itemId) {
    if (itemId == ID_CANCEL) {
        EndModal(ID_CANCEL);
        return;
    }
    if (itemId == ID_OK && Accept()) EndModal(ID_OK);
}

// CB_GETCURSEL answers CB_ERR, which is -1, when nothing is selected; callers that need a choice
// test for a negative index.
int TrackDialog::SelectedIndex(int comboId) const {
    return static_cast<int>(SendDlgItemMessage(handle, comboId, CB_GETCURSEL, 0, 0));
}

void TrackDialog::FillCombo(ComboBox& combo, const std::vector<std::string>& items, int selected) {
    combo.Clear();
    for (const std::string& item : items) combo.AddString(item.c_str());
    // Selecting by message does not send the parent a selection change notification. With an empty
    // list nothing gets selected, and SelectedIndex then gives -1.
    SendDlgItemMessage(handle, combo.id, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// ---- 620 ---------------------------------------------------------------------------

FilterEventDialog::FilterEventDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_FILTER_EVENT, FILTER_EVENT_HELP) {}

bool FilterEventDialog::Accept() {
    // Starts from zero so that a bit left by an earlier Accept cannot survive.
    mask = 0;
    // The loop counter is both the control identifier and the bit number. With boxes 0 and 3
    // checked the mask is 1 + 8 = 9; with none checked it is 0, which is accepted too.
    for (int box = 0; box < FILTER_EVENT_BOXES; ++box)
        if (IsDlgButtonChecked(handle, box) == BST_CHECKED) mask |= 1u << box;
    return true;
}

// ---- 630 ---------------------------------------------------------------------------

FilterChannelDialog::FilterChannelDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_FILTER_CHANNEL), channelBox(this, FILTER_CHANNEL_COMBO) {}

void FilterChannelDialog::OnInit() {
    FillCombo(channelBox, ChannelNumbers(), 0);
}

// Takes the channel from the item's text and not from its position, so the answer does not depend
// on the order of the list. The text "10" gives channel 9.
bool FilterChannelDialog::Accept() {
    const int index = SelectedIndex(FILTER_CHANNEL_COMBO);
    if (index < 0) return false;
    char text[16] = {};
    // CB_GETLBTEXT copies without knowing the buffer size, so the length is checked first. It does
    // not count the terminating null, hence 15 characters are the most that fit.
    if (SendDlgItemMessage(handle, FILTER_CHANNEL_COMBO, CB_GETLBTEXTLEN, index, 0) >=
        static_cast<LRESULT>(sizeof text))
        return false;
    SendDlgItemMessage(handle, FILTER_CHANNEL_COMBO, CB_GETLBTEXT, index,
                       reinterpret_cast<LPARAM>(text));
    // atoi gives 0 for text that does not start with a number, and the range check turns that
    // away. The same happens if nothing was copied, because the buffer starts zeroed.
    const int number = std::atoi(text);
    if (number < 1 || number > 16) return false;
    channel = number - 1;
    return true;
}

// ---- 640 ---------------------------------------------------------------------------

FilterPitchDialog::FilterPitchDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_FILTER_PITCH),
      directionButton(this, FILTER_PITCH_DIRECTION),
      noteBox(this, FILTER_PITCH_NOTE),
      octaveBox(this, FILTER_PITCH_OCTAVE) {}

void FilterPitchDialog::OnInit() {
    // This text must agree with the starting value of direction, which is 1.
    SetDlgItemText(handle, FILTER_PITCH_DIRECTION, "Above");
    FillCombo(noteBox, NoteNames(), 0);
    FillCombo(octaveBox, Numbers(0, 11), kDefaultOctave);
}

void FilterPitchDialog::OnCommand(int itemId) {
    if (itemId == FILTER_PITCH_DIRECTION) {
        // The button works as a toggle: the field changes at once and the caption is rewritten
        // from it, so Accept has no need to read the button.
        direction = direction ? 0 : 1;
        SetDlgItemText(handle, FILTER_PITCH_DIRECTION, direction ? "Above" : "Below");
        return;
    }
    TrackDialog::OnCommand(itemId);
}

// Direction is already up to date from the clicks; only the two combo boxes are read here. Their
// indexes are the answers, as the names start at C and the octaves at 0.
bool FilterPitchDialog::Accept() {
    note = SelectedIndex(FILTER_PITCH_NOTE);
    octave = SelectedIndex(FILTER_PITCH_OCTAVE);
    return true;
}

// ---- 650 ---------------------------------------------------------------------------

TrackInfoDialog::TrackInfoDialog(WindowObject* parentObject, const TrackInfo& shown)
    : TrackDialog(parentObject, DIALOG_TRACK_INFO), info(shown) {}

void TrackInfoDialog::OnInit() {
    char text[64];
    SetDlgItemText(handle, TRACK_INFO_NAME, info.name.c_str());
    SetDlgItemText(handle, TRACK_INFO_INSTRUMENT, info.instrument.c_str());
    std::snprintf(text, sizeof text, "%d", info.events);
    SetDlgItemText(handle, TRACK_INFO_EVENTS, text);
    // Two decimals, padded with blanks to at least five characters: 3.5 shows as " 3.50" and 12.25
    // as "12.25".
    std::snprintf(text, sizeof text, "%5.2f", info.beats);
    SetDlgItemText(handle, TRACK_INFO_LENGTH, text);
    SetDlgItemText(handle, TRACK_INFO_HIGHEST, info.highest.c_str());
    SetDlgItemText(handle, TRACK_INFO_LOWEST, info.lowest.c_str());
}

// ---- 660 ---------------------------------------------------------------------------

RenameDialog::RenameDialog(WindowObject* parentObject, const std::string& current)
    : TrackDialog(parentObject, DIALOG_RENAME),
      edit(this, RENAME_EDIT, RENAME_LENGTH),
      name(current) {}

void RenameDialog::OnInit() {
    // The limit holds for what the user types, not for text set by the program, so a longer
    // current name still appears in full.
    SendDlgItemMessage(handle, RENAME_EDIT, EM_LIMITTEXT, RENAME_LENGTH, 0);
    SetDlgItemText(handle, RENAME_EDIT, name.c_str());
}

bool RenameDialog::Accept() {
    name = GetDlgItemString(handle, RENAME_EDIT);
    // Cuts a name that was already too long when it was put into the box, which EM_LIMITTEXT does
    // not prevent. An empty name is accepted.
    if (name.size() > RENAME_LENGTH) name.resize(RENAME_LENGTH);
    return true;
}

// ---- 670 ---------------------------------------------------------------------------

MergeDialog::MergeDialog(WindowObject* parentObject, int selectedTrack, int count)
    : TrackDialog(parentObject, DIALOG_MERGE),
      trackBox(this, MERGE_COMBO),
      selected(selectedTrack),
      trackCount(count) {}

void MergeDialog::OnInit() {
    char label[48];
    std::snprintf(label, sizeof label, "Merge Track %d with", selected);
    SetDlgItemText(handle, MERGE_LABEL, label);
    // Leaves out the selected track, so item positions run one behind the track numbers from there
    // on. Accept undoes this shift and relies on the items keeping this order.
    std::vector<std::string> others;
    for (int track = 0; track < trackCount; ++track)
        if (track != selected) others.push_back(std::to_string(track));
    FillCombo(trackBox, others, 0);
}

bool MergeDialog::Accept() {
    const int index = SelectedIndex(MERGE_COMBO);
    // With a single track the list is empty, so OK does nothing and only Cancel ends the dialog.
    if (index < 0) return false;
    // The items are the other tracks in order, so the index says which one.
    other = index < selected ? index : index + 1;
    return other >= 0 && other < trackCount;
}

// ---- 680 ---------------------------------------------------------------------------

QuantizeTrackDialog::QuantizeTrackDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_QUANTIZE),
      positionCheck(this, QUANTIZE_POSITION_CHECK),
      durationCheck(this, QUANTIZE_DURATION_CHECK),
      positionBox(this, QUANTIZE_POSITION_COMBO),
      durationBox(this, QUANTIZE_DURATION_COMBO) {}

// Both check boxes start unchecked, so their combo boxes start disabled to match; OnCommand keeps
// each pair in step afterwards.
void QuantizeTrackDialog::OnInit() {
    FillCombo(positionBox, GridNames(), kDefaultGrid);
    FillCombo(durationBox, GridNames(), kDefaultGrid);
    CheckDlgButton(handle, QUANTIZE_POSITION_CHECK, BST_UNCHECKED);
    CheckDlgButton(handle, QUANTIZE_DURATION_CHECK, BST_UNCHECKED);
    EnableWindow(GetDlgItem(handle, QUANTIZE_POSITION_COMBO), FALSE);
    EnableWindow(GetDlgItem(handle, QUANTIZE_DURATION_COMBO), FALSE);
}

void QuantizeTrackDialog::OnCommand(int itemId) {
    if (itemId == QUANTIZE_POSITION_CHECK || itemId == QUANTIZE_DURATION_CHECK) {
        const int combo =
            itemId == QUANTIZE_POSITION_CHECK ? QUANTIZE_POSITION_COMBO : QUANTIZE_DURATION_COMBO;
        // Reads the mark after the click, so it relies on the box having changed its own mark
        // before the command arrives, as an automatic check box does.
        EnableWindow(GetDlgItem(handle, combo), IsDlgButtonChecked(handle, itemId) == BST_CHECKED);
        return;
    }
    TrackDialog::OnCommand(itemId);
}

bool QuantizeTrackDialog::Accept() {
    quantizePosition = IsDlgButtonChecked(handle, QUANTIZE_POSITION_CHECK) == BST_CHECKED;
    quantizeDuration = IsDlgButtonChecked(handle, QUANTIZE_DURATION_CHECK) == BST_CHECKED;
    // The grids are read even when their boxes are unchecked, since a disabled combo box keeps its
    // selection. The two flags tell whether a grid applies.
    positionGrid = SelectedIndex(QUANTIZE_POSITION_COMBO);
    durationGrid = SelectedIndex(QUANTIZE_DURATION_COMBO);
    if (positionGrid < 0) positionGrid = kDefaultGrid;
    if (durationGrid < 0) durationGrid = kDefaultGrid;
    return true;
}

// ---- 690 ---------------------------------------------------------------------------

TransposeDialog::TransposeDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_TRANSPOSE),
      up(this, TRANSPOSE_UP),
      down(this, TRANSPOSE_DOWN) {}

void TransposeDialog::OnInit() {
    ShowSemitones();
}

void TransposeDialog::ShowSemitones() {
    char text[32];
    // Only 1 and -1 take the singular; zero reads "0 semitones".
    std::snprintf(text, sizeof text,
                  semitones == 1 || semitones == -1 ? "%d semitone" : "%d semitones", semitones);
    SetDlgItemText(handle, TRANSPOSE_LABEL, text);
}

void TransposeDialog::OnCommand(int itemId) {
    if (itemId == TRANSPOSE_UP || itemId == TRANSPOSE_DOWN) {
        if (itemId == TRANSPOSE_UP && semitones < kMostSemitones) ++semitones;
        // Steps down from -99 to -100 and stops there, mirroring the upper limit of 100.
        if (itemId == TRANSPOSE_DOWN && semitones >= 1 - kMostSemitones) --semitones;
        ShowSemitones();
        return;
    }
    TrackDialog::OnCommand(itemId);
}

// ---- 750, 755, 980 -----------------------------------------------------------------

ChangeChannelDialog::ChangeChannelDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_CHANGE_CHANNEL),
      fromBox(this, CHANGE_CHANNEL_FROM),
      toBox(this, CHANGE_CHANNEL_TO) {}

void ChangeChannelDialog::OnInit() {
    FillCombo(fromBox, ChannelNumbers(), 0);
    FillCombo(toBox, ChannelNumbers(), 0);
}

// The index is the zero-based channel, so "16" gives 15. A missing selection leaves -1 in the
// field and keeps the dialog open. Equal channels are accepted.
bool ChangeChannelDialog::Accept() {
    from = SelectedIndex(CHANGE_CHANNEL_FROM);
    to = SelectedIndex(CHANGE_CHANNEL_TO);
    return from >= 0 && from < 16 && to >= 0 && to < 16;
}

SplitChannelDialog::SplitChannelDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_SPLIT_CHANNEL), channelBox(this, SPLIT_CHANNEL_COMBO) {}

void SplitChannelDialog::OnInit() {
    FillCombo(channelBox, ChannelNumbers(), 0);
}

// Answers the index as the channel, with the same range check as ChangeChannelDialog.
bool SplitChannelDialog::Accept() {
    channel = SelectedIndex(SPLIT_CHANNEL_COMBO);
    return channel >= 0 && channel < 16;
}

SplitPitchDialog::SplitPitchDialog(WindowObject* parentObject)
    : TrackDialog(parentObject, DIALOG_SPLIT_PITCH),
      noteBox(this, SPLIT_PITCH_NOTE),
      octaveBox(this, SPLIT_PITCH_OCTAVE) {}

void SplitPitchDialog::OnInit() {
    FillCombo(noteBox, NoteNames(), 0);
    // The list starts at 0, so the index Accept reads is the octave number itself.
    FillCombo(octaveBox, Numbers(0, 11), kDefaultOctave);
}

bool SplitPitchDialog::Accept() {
    note = SelectedIndex(SPLIT_PITCH_NOTE);
    octave = SelectedIndex(SPLIT_PITCH_OCTAVE);
    return true;
}

}  // namespace vell::sequencer
