/*
 * Implements the modal dialogs that edit staves, text, tuplets, tempo, time, chords, keys and
 * transposition. Commands change a dialog's members, or variables its caller lent it, and EndModal
 * reports OK or Cancel; since many steps take effect before OK, the caller must go by that answer.
 * For previews, a step changes the state and calls RedrawPreview, which invalidates the button;
 * when it is painted, PreviewButton wraps the device context and calls back the dialog's
 * DrawPreview with the control's id. Chords and clefs held by a dialog are released with Destroy.
 */
#include "editor/dialogs_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/resources/editor_resources.h"
#include "notation/screen_drawing.h"
#include "platform/user.h"
#include "score_drawing/gdi_drawing.h"

namespace vell::editor {

using namespace vell::notation;
using namespace vell::winlib;
using namespace vell::score_drawing;

namespace {

constexpr int kUpBitmap = 2039;
constexpr int kDownBitmap = 2010;
constexpr int kRightBitmap = 2027;
constexpr int kLeftBitmap = 3134;

// The first `readLength` characters of an item's text (UTF-8: room for four bytes each,
// and never a character cut in two).
std::string ItemText(HWND dialog, int id, int readLength) {
    std::vector<char> text(4 * static_cast<std::size_t>(readLength) + 1, '\0');
    GetDlgItemText(dialog, id, text.data(), static_cast<int>(text.size()));
    std::string read(text.data());
    int characters = 0;
    for (std::size_t i = 0; i < read.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx; skipping them counts each character once, at
        // its first byte.
        if ((static_cast<unsigned char>(read[i]) & 0xC0) == 0x80) continue;
        // The count is compared before it grows: with a readLength of 2, "abc" returns at index 2
        // with "ab".
        if (characters++ == readLength) return read.substr(0, i);
    }
    // A last character whose bytes the buffer cut off goes too.
    std::size_t end = read.size();
    // Walks back over trailing continuation bytes, so that start - 1 is the index of the last
    // character's lead byte.
    std::size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(read[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
        const unsigned char lead = static_cast<unsigned char>(read[start - 1]);
        // The lead byte tells how long the character should be. If the text ends in E2 82, the
        // lead asks for 3 bytes but 2 are there, so both are dropped.
        const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (end - (start - 1) < need) end = start - 1;
    }
    return read.substr(0, end);
}

// `format` must take exactly one int; the result is cut to 31 characters.
void SetItemNumber(HWND dialog, int id, const char* format, int value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    SetDlgItemText(dialog, id, text);
}

// Answers -1 (CB_ERR) when nothing is selected.
int Selected(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0));
}

// Shows the shown accidentals of every head and measures them as layout would.
void ShowOwnAccidentals(Chord* chord) {
    for (int v = 0; v < chord->voiceCount; ++v)
        chord->voices[v].shown = chord->voices[v].accidentals;
    // Measured after the loop, once every head has its `shown` value.
    chord->accidentalWidth = ShownAccidentalWidth(*chord);
}

// Installs a device for measuring while a preview draws.
class DrawingScope {
public:
    // The device found here is put back by the destructor, so scopes can nest and an early return
    // still restores it.
    explicit DrawingScope(DrawingPrimitives* device) : previous_(CurrentDrawing()) {
        SetCurrentDrawing(device);
    }
    ~DrawingScope() { SetCurrentDrawing(previous_); }
    // A copy would put the previous device back a second time, at another moment.
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

private:
    DrawingPrimitives* previous_;
};

}  // namespace

// Walks plain, dotted, next type: 2, 2 dotted, 3, 3 dotted. The last type with a dot is the end
// and comes back unchanged.
Duration LongerDuration(Duration d) {
    if (!d.dotted) return Duration{d.type, true};
    if (d.type >= DURATION_TYPES - 1) return d;
    return Duration{d.type + 1, false};
}

// The same walk backwards: 3, 2 dotted, 2. Type 0 without a dot is the end and comes back
// unchanged.
Duration ShorterDuration(Duration d) {
    if (d.dotted) return Duration{d.type, false};
    if (d.type <= 0) return d;
    return Duration{d.type - 1, true};
}

// ---- the common parts ------------------------------------------------------------------

void PreviewButton::DrawEntire(DRAWITEMSTRUCT& item) {
    // Null when the button sits in some other kind of dialog; then only the white ground and the
    // frame are drawn.
    auto* dialog = dynamic_cast<EditDialog*>(ParentDialog());
    if (!item.hDC) return;
    const int width = item.rcItem.right - item.rcItem.left;
    const int height = item.rcItem.bottom - item.rcItem.top;
    GdiDrawing device(item.hDC);
    // Declared after `device`, so it is destroyed first and the current drawing does not outlive
    // the GdiDrawing it points to.
    DrawingScope scope(&device);
    device.FillWhite(0, 0, width, height);
    // The frame lies inside the item: its last column and row are width - 1 and height - 1.
    device.Line(LINE_PLAIN, 0, 0, width - 1, 0);
    device.Line(LINE_PLAIN, width - 1, 0, width - 1, height - 1);
    device.Line(LINE_PLAIN, width - 1, height - 1, 0, height - 1);
    device.Line(LINE_PLAIN, 0, height - 1, 0, 0);
    // The control id lets a dialog with two previews, such as the time signature, tell which one
    // is being painted.
    if (dialog) dialog->DrawPreview(static_cast<int>(item.CtlID), device, width, height);
}

// The dialogs below all come through this constructor with just a template id, so the templates
// and bitmaps are registered here.
EditDialog::EditDialog(WindowObject* parentObject, int templateId)
    : Dialog(parentObject, templateId), ok(this, DIALOG_OK), cancel(this, DIALOG_CANCEL) {
    RegisterEditorResources();
    RegisterEditDialogTemplates();
}

// The default for dialogs without a preview.
void EditDialog::DrawPreview(int, DrawingPrimitives&, int, int) {}

void EditDialog::RedrawPreview(int id) {
    const HWND item = GetDlgItem(handle, id);
    // Nothing to redraw while the dialog has no such item.
    if (!item) return;
    // This only marks the item; DrawPreview runs when the paint reaches the button, so the state
    // to be shown must be set by then.
    InvalidateRect(item, nullptr, TRUE);
    ShowWindow(item, SW_SHOWNA);
}

// ---- Add Staff -----------------------------------------------------------------------

AddStaffDialog::AddStaffDialog(WindowObject* parentObject, bool after)
    : EditDialog(parentObject, DIALOG_ADD_STAFF),
      position(this, ADD_STAFF_COMBO),
      afterCurrent(after) {}

void AddStaffDialog::OnInit() {
    // The order of the strings gives `choice` its meaning: 0 first, 1 last, 2 after the current
    // staff. The last is possible only with `afterCurrent`.
    position.AddString("First");
    position.AddString("Last");
    if (afterCurrent) position.AddString("After current staff");
    SendDlgItemMessage(handle, ADD_STAFF_COMBO, CB_SETCURSEL, 0, 0);
}

void AddStaffDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_CANCEL) return EndModal(DIALOG_CANCEL);
    if (itemId != DIALOG_OK) return;
    // No selection (-1) counts as 0, "First".
    choice = std::max(0, Selected(handle, ADD_STAFF_COMBO));
    EndModal(DIALOG_OK);
}

// ---- Rename Staff and Enter Text ----------------------------------------------------------

TextEntryDialog::TextEntryDialog(WindowObject* parentObject, int templateId,
                                 const std::string& text)
    : EditDialog(parentObject, templateId),
      field(this, templateId == DIALOG_RENAME_STAFF ? RENAME_STAFF_EDIT : ENTER_TEXT_EDIT,
            templateId == DIALOG_RENAME_STAFF ? 32 : 256),
      caption(text) {}

void TextEntryDialog::OnInit() {
    // One class serves both dialogs: Enter Text takes its window title from the caller, while
    // Rename Staff keeps its template's.
    if (id == DIALOG_ENTER_TEXT) SetWindowText(handle, caption.c_str());
    SetDlgItemText(handle, field.id, "");
}

void TextEntryDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_CANCEL) return EndModal(DIALOG_CANCEL);
    if (itemId != DIALOG_OK) return;
    // Cut by characters, not bytes: 32 for a staff name and 256 for other text. Cancel leaves
    // `text` as it was.
    text = ItemText(handle, field.id, field.readLength);
    EndModal(DIALOG_OK);
}

// ---- Tuplet --------------------------------------------------------------------------

std::vector<TupletChoice> TupletChoices(std::uint32_t total, int* defaultIndex) {
    // Lists the durations that divide `total` evenly into two or more parts, in order of type,
    // with the plain form before the dotted one.
    std::vector<TupletChoice> choices;
    int lastPlain = -1;
    for (int type = 0; type < DURATION_TYPES; ++type) {
        // Type 0 is tried without a dot only.
        for (int dotted = 0; dotted <= (type >= 1 ? 1 : 0); ++dotted) {
            const std::uint32_t length = DurationLength(type, dotted != 0);
            // With a total of 12, a length of 4 gives a count of 3, 5 leaves a remainder, and 12
            // itself goes in only once. A total of 0 yields no choices.
            if (total % length != 0 || total / length <= 1) continue;
            const int count = static_cast<int>(total / length);
            char text[64];
            std::snprintf(text, sizeof text, "%d %ss", count,
                          DurationInfoFor(type, dotted != 0).name);
            // Lowers a capital that follows a space, so a name like "Eighth Note" would read "6
            // eighth notes".
            for (char* c = text + 1; *c; ++c)
                if (c[-1] == ' ' && std::isupper(static_cast<unsigned char>(*c)))
                    *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
            // Caps the entry at 40 bytes; a shorter text already ended earlier.
            text[40] = '\0';
            // Taken before push_back, so the size is the index the new entry will get.
            if (!dotted) lastPlain = static_cast<int>(choices.size());
            choices.push_back({text, type, dotted != 0, count});
        }
    }
    // The default is the last undotted choice. If that is entry 0 or there is none, the last entry
    // is taken instead; an empty list gives -1.
    int chosen = lastPlain;
    if (chosen <= 0) chosen = static_cast<int>(choices.size()) - 1;
    if (defaultIndex) *defaultIndex = chosen;
    return choices;
}

// The number of notes in whose time the tuplet is played: 3 gives 2, 6 gives 5, and 2 gives 3. A
// count of 0 gives 1, so the field starts with a value that OK accepts.
int SimpleTupletNumber(int count) {
    return count >= 3 ? count - 1 : count + 1;
}

TupletDialog::TupletDialog(WindowObject* parentObject, std::vector<TupletChoice> list_,
                           int defaultIndex)
    : EditDialog(parentObject, DIALOG_TUPLET),
      list(this, TUPLET_COMBO),
      number(this, TUPLET_EDIT, 2),
      choices(std::move(list_)),
      chosen(defaultIndex) {}

void TupletDialog::OnInit() {
    for (const TupletChoice& choice : choices) list.AddString(choice.text.c_str());
    SendDlgItemMessage(handle, TUPLET_COMBO, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    // `chosen` is -1 for an empty list, so it is checked before it is used as an index.
    const int count = chosen >= 0 && chosen < static_cast<int>(choices.size())
                          ? choices[static_cast<std::size_t>(chosen)].count
                          : 0;
    SetItemNumber(handle, TUPLET_EDIT, "%d", SimpleTupletNumber(count));
}

void TupletDialog::OnCommand(int itemId) {
    if (itemId == DIALOG_CANCEL) return EndModal(DIALOG_CANCEL);
    if (itemId != DIALOG_OK) return;
    // Two characters at most, so the value cannot exceed 99; text that does not start with a
    // number reads as 0 and is refused below.
    const int value = std::atoi(ItemText(handle, TUPLET_EDIT, number.readLength).c_str());
    // Played in the time of nothing, a tuplet would have no length.
    if (value <= 0) {
        MessageBox(handle, "The notes must be played in the time of at least 1", "Error!",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Stored only once the number is accepted, so a refused OK changes neither result.
    chosen = Selected(handle, TUPLET_COMBO);
    timeOf = value;
    EndModal(DIALOG_OK);
}

// ---- Metronome -----------------------------------------------------------------------

namespace {

// The voice comes from new[] because the chord takes it over and releases it.
Chord* BeatChord(Duration beat) {
    Voice* voice = new Voice[1]{Voice{3, 0, 0}};
    return new Chord(voice, 1, 0, beat.type, beat.dotted);
}

}  // namespace

// Both pointers belong to the caller and must outlive the dialog. The duration is written at every
// step, the beats per minute only on OK.
MetronomeDialog::MetronomeDialog(WindowObject* parentObject, Duration* remembered, int* bpm)
    : EditDialog(parentObject, DIALOG_METRONOME),
      longer(this, METRONOME_LONGER, kUpBitmap, BitmapButton::Momentary),
      shorter(this, METRONOME_SHORTER, kDownBitmap, BitmapButton::Momentary),
      preview(this, METRONOME_PREVIEW),
      field(this, METRONOME_EDIT, 4),
      beat(remembered),
      perMinute(bpm),
      chord(BeatChord(*remembered)) {}

MetronomeDialog::~MetronomeDialog() {
    chord->Destroy();
}

void MetronomeDialog::OnInit() {
    SetItemNumber(handle, METRONOME_EDIT, "%d", *perMinute);
}

void MetronomeDialog::Step(bool lengthen) {
    *beat = lengthen ? LongerDuration(*beat) : ShorterDuration(*beat);
    // Each chord owns its voices: the rebuilt one gets a copy.
    Voice* voices = new Voice[static_cast<std::size_t>(std::max<int>(1, chord->voiceCount))];
    // Copied while the old chord still lives, since its voices go with it.
    std::memcpy(voices, chord->voices, sizeof(Voice) * static_cast<std::size_t>(chord->voiceCount));
    // The marks are carried over as well, so only the duration differs.
    Chord* rebuilt = new Chord(voices, chord->voiceCount, chord->marks, beat->type, beat->dotted);
    chord->Destroy();
    chord = rebuilt;
    RedrawPreview(METRONOME_PREVIEW);
}

void MetronomeDialog::OnCommand(int itemId) {
    switch (itemId) {
        case METRONOME_LONGER:
            return Step(true);
        case METRONOME_SHORTER:
            return Step(false);
        case DIALOG_CANCEL:
            return EndModal(DIALOG_CANCEL);
        case DIALOG_OK: {
            // An empty field reads as 0 and falls to the test below. A refusal leaves the dialog
            // open and the caller's number untouched.
            const long value =
                std::atol(ItemText(handle, METRONOME_EDIT, field.readLength).c_str());
            // The mark is stored in 16 bits and exported as a tempo: 0 has no meaning.
            if (value < 1) {
                MessageBox(handle, "There must be at least 1 beat per minute", "Error!",
                           MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            if (value > 65535) {
                MessageBox(handle, "There is a maximum of 65535 beats per minute", "Error!",
                           MB_OK | MB_ICONEXCLAMATION);
                return;
            }
            *perMinute = static_cast<int>(value);
            return EndModal(DIALOG_OK);
        }
        default:
            return;
    }
}

void MetronomeDialog::DrawPreview(int, DrawingPrimitives& device, int width, int) {
    chord->Draw(&device, width / 2 - 9, 4, 0, static_cast<int>(chord->Width()), nullptr);
}

// ---- Time Signature ------------------------------------------------------------------------

TimeSignatureDialog::TimeSignatureDialog(WindowObject* parentObject, int n, int d)
    : EditDialog(parentObject, DIALOG_TIME_SIGNATURE),
      numeratorUp(this, TIME_NUMERATOR_UP, kRightBitmap, BitmapButton::Momentary),
      numeratorDown(this, TIME_NUMERATOR_DOWN, kLeftBitmap, BitmapButton::Momentary),
      denominatorDown(this, TIME_DENOMINATOR_DOWN, kLeftBitmap, BitmapButton::Momentary),
      denominatorUp(this, TIME_DENOMINATOR_UP, kRightBitmap, BitmapButton::Momentary),
      numeratorPreview(this, TIME_NUMERATOR_PREVIEW),
      denominatorPreview(this, TIME_DENOMINATOR_PREVIEW),
      numerator(n),
      denominator(d) {}

void TimeSignatureDialog::OnInit() {
    // The numbers are kept as the items' text too, padded to three places; OK reads them back from
    // there.
    SetItemNumber(handle, TIME_NUMERATOR_PREVIEW, "%3d", numerator);
    SetItemNumber(handle, TIME_DENOMINATOR_PREVIEW, "%3d", denominator);
}

void TimeSignatureDialog::OnCommand(int itemId) {
    // Each step notes which item it changed, so the code after the switch can refresh that one.
    int preview = 0;
    switch (itemId) {
        case TIME_NUMERATOR_UP:
            // Stops at the ends, 1 and 99, without wrapping.
            numerator = std::min(numerator + 1, 99);
            preview = TIME_NUMERATOR_PREVIEW;
            break;
        case TIME_NUMERATOR_DOWN:
            numerator = std::max(numerator - 1, 1);
            preview = TIME_NUMERATOR_PREVIEW;
            break;
        case TIME_DENOMINATOR_UP:
            // Doubling and halving keep a power of two within 1 to 64: 4, 8, 16, 32, 64, then 64
            // again.
            denominator = std::min(denominator * 2, 64);
            preview = TIME_DENOMINATOR_PREVIEW;
            break;
        case TIME_DENOMINATOR_DOWN:
            denominator = std::max(denominator / 2, 1);
            preview = TIME_DENOMINATOR_PREVIEW;
            break;
        case DIALOG_CANCEL:
            return EndModal(DIALOG_CANCEL);
        case DIALOG_OK:
            // atoi skips the padding of "%3d", so "  4" reads as 4.
            numerator = std::atoi(ItemText(handle, TIME_NUMERATOR_PREVIEW, 8).c_str());
            denominator = std::atoi(ItemText(handle, TIME_DENOMINATOR_PREVIEW, 8).c_str());
            return EndModal(DIALOG_OK);
        default:
            return;
    }
    // Needed besides the redraw: painting uses the members, but OK reads this text.
    SetItemNumber(handle, preview, "%3d",
                  preview == TIME_NUMERATOR_PREVIEW ? numerator : denominator);
    RedrawPreview(preview);
}

void TimeSignatureDialog::DrawPreview(int id, DrawingPrimitives& device, int, int height) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", id == TIME_NUMERATOR_PREVIEW ? numerator : denominator);
    device.TextOut(TEXT_STYLE_TIMESIG, 12, height - 8, text, static_cast<int>(std::strlen(text)));
}

// ---- Edit Chord ----------------------------------------------------------------------------

EditChordDialog::EditChordDialog(WindowObject* parentObject, Chord* chord, Clef* clefCopy)
    : EditDialog(parentObject, DIALOG_EDIT_CHORD),
      headUp(this, CHORD_HEAD_UP, kUpBitmap, BitmapButton::Momentary),
      headDown(this, CHORD_HEAD_DOWN, kDownBitmap, BitmapButton::Momentary),
      previousHead(this, CHORD_PREVIOUS_HEAD, kLeftBitmap, BitmapButton::Momentary),
      nextHead(this, CHORD_NEXT_HEAD, kRightBitmap, BitmapButton::Momentary),
      shorter(this, CHORD_SHORTER, kLeftBitmap, BitmapButton::Momentary),
      longer(this, CHORD_LONGER, kRightBitmap, BitmapButton::Momentary),
      preview(this, CHORD_PREVIEW),
      label(this, CHORD_HEAD_LABEL),
      working(chord),
      clef(clefCopy),
      voices(chord->voices, chord->voices + chord->voiceCount) {}

// The dialog owns both objects. Rebuild may already have destroyed the chord given to the
// constructor, so a caller must look at `working`, not at its old pointer.
EditChordDialog::~EditChordDialog() {
    if (working) working->Destroy();
    if (clef) clef->Destroy();
}

void EditChordDialog::OnInit() {
    SetDlgItemText(handle, CHORD_HEAD_LABEL, "Head 0");
}

void EditChordDialog::ShowHead() {
    // `head` counts from 0, this label from 1: head 2 shows as "Head 3".
    SetItemNumber(handle, CHORD_HEAD_LABEL, "Head %d", head + 1);
}

// Edits to pitch, accidentals and duration all end here: a new chord is made from `voices` and
// takes the place of the old one.
void EditChordDialog::Rebuild(int type, bool dotted) {
    // The working chord owns a copy; `voices` stays the dialog's.
    Voice* copy = nullptr;
    // A chord without heads gets a null array and a count of 0.
    if (!voices.empty()) {
        copy = new Voice[voices.size()];
        std::copy(voices.begin(), voices.end(), copy);
    }
    // The old chord's marks are read here, so it can be destroyed only afterwards.
    Chord* rebuilt = new Chord(copy, static_cast<int>(voices.size()), working->marks, type, dotted);
    working->Destroy();
    working = rebuilt;
    // Read back from the new chord, so that `head` means the same entry in `voices`, which is
    // edited, and in working->voices, which the arrow follows.
    voices.assign(working->voices, working->voices + working->voiceCount);
    // Keeps the index within the heads there are; with none it is 0, and OnCommand's hasHead is
    // false.
    head = std::clamp(head, 0, std::max(0, static_cast<int>(voices.size()) - 1));
    RedrawPreview(CHORD_PREVIEW);
}

namespace {

// A head one step up: no accidental to sharp, flat to none, sharp to the next step with a
// flat; down the other way.
void StepHead(Voice& v, bool up) {
    const std::int16_t toward = up ? ACCIDENTAL_SHARP : ACCIDENTAL_FLAT;
    const std::int16_t away = up ? ACCIDENTAL_FLAT : ACCIDENTAL_SHARP;
    // Going up from pitch 5 gives 5 sharp, 6 flat, 6 plain: three presses for one step. Each
    // branch sets the whole accidental field, so other flags in it are lost.
    if (v.accidentals & toward) {
        v.pitch = static_cast<std::int16_t>(v.pitch + (up ? 1 : -1));
        v.accidentals = away;
    } else if (v.accidentals & away) {
        v.accidentals = 0;
    } else {
        v.accidentals = toward;
    }
}

}  // namespace

void EditChordDialog::OnCommand(int itemId) {
    const Duration now{working->Type(), working->Dotted()};
    // False for a chord without heads, where a step would have nothing to change.
    const bool hasHead = head >= 0 && head < static_cast<int>(voices.size());
    switch (itemId) {
        case CHORD_HEAD_UP:
        case CHORD_HEAD_DOWN:
            if (!hasHead) return;
            StepHead(voices[static_cast<std::size_t>(head)], itemId == CHORD_HEAD_UP);
            return Rebuild(now.type, now.dotted);
        case CHORD_LONGER: {
            const Duration d = LongerDuration(now);
            return Rebuild(d.type, d.dotted);
        }
        case CHORD_SHORTER: {
            const Duration d = ShorterDuration(now);
            return Rebuild(d.type, d.dotted);
        }
        case CHORD_NEXT_HEAD:
            // With no heads the upper bound is 0, not -1. Choosing a head moves only the label and
            // the arrow, so no rebuild is needed.
            head = std::min(head + 1, std::max(0, static_cast<int>(voices.size()) - 1));
            ShowHead();
            return RedrawPreview(CHORD_PREVIEW);
        case CHORD_PREVIOUS_HEAD:
            head = std::max(head - 1, 0);
            ShowHead();
            return RedrawPreview(CHORD_PREVIEW);
        case DIALOG_CANCEL:
            return EndModal(DIALOG_CANCEL);
        case DIALOG_OK:
            // Nothing to copy: the edited chord is already in `working`.
            return EndModal(DIALOG_OK);
        default:
            return;
    }
}

void EditChordDialog::DrawPreview(int, DrawingPrimitives& device, int width, int height) {
    const int s = (height - 37) / 2;
    const int offset = clef ? ClefDrawingOffset(clef->clef) : 0;
    // Done at every paint, before the chord's width is asked for, because a rebuilt chord starts
    // without these values.
    ShowOwnAccidentals(working);
    if (clef) {
        clef->Draw(&device, 10, s, 0, static_cast<int>(clef->Width()), nullptr);
        working->Draw(&device, width - 41, s, offset, static_cast<int>(working->Width()), nullptr);
    } else {
        working->Draw(&device, width / 2 - 10, s, 0, static_cast<int>(working->Width()), nullptr);
    }
    for (int line = 0; line < 5; ++line)
        device.Line(LINE_PLAIN, 6, s + 9 * line, width - 24, s + 9 * line);
    // Without a chosen head there is no arrow.
    if (head < 0 || head >= working->voiceCount) return;
    const int p = working->voices[head].pitch + offset;
    // Lines are 9 pixels apart and heads half of that. For p = 0 this gives s + 36, the bottom
    // line; 1 gives s + 32, the space above; 8 gives s, the top line. Below the staff, division
    // rounds toward zero and the even/odd test turns round, which the extra 5 makes up for: -1
    // gives s + 41 and -2 gives s + 46.
    const int y = s + 40 + (p < 0 ? 5 : 0) - 9 * (p / 2) - (p / 2 == (p + 1) / 2 ? 4 : 8);
    // The tip points left, toward the chord, in the strip right of the staff lines, which end at
    // width - 24.
    const DrawPoint arrow[] = {{width - 13, y - 3}, {width - 16, y}, {width - 13, y + 3}};
    device.Polyline(LINE_PLAIN, arrow, 3);
    device.Line(LINE_PLAIN, width - 16, y, width - 8, y);
}

// ---- Key Signature -------------------------------------------------------------------------

std::string KeyDialogName(const char* tableName) {
    // Squeezes each run of spaces to one by keeping only its last space, so the second pass sees
    // single spaces.
    std::string spaced;
    for (const char* c = tableName; *c; ++c)
        if (!(c[0] == ' ' && c[1] == ' ')) spaced += *c;
    std::string out;
    for (char c : spaced) {
        if (c == '/') {
            out += "or";
            continue;
        }
        out += c;
        // Completes "maj" to "major" and "min" to "minor": "C maj /  A min" comes out as "C major
        // or A minor". Every j or n in a name is treated this way.
        if (c == 'j' || c == 'n') out += "or";
    }
    return out;
}

KeySignatureDialog::KeySignatureDialog(WindowObject* parentObject)
    : EditDialog(parentObject, DIALOG_KEY_SIGNATURE),
      sharper(this, KEY_SHARPER, kUpBitmap, BitmapButton::Momentary),
      flatter(this, KEY_FLATTER, kDownBitmap, BitmapButton::Momentary),
      preview(this, KEY_PREVIEW),
      list(this, KEY_COMBO),
      clef(new Clef(0)) {}

KeySignatureDialog::~KeySignatureDialog() {
    clef->Destroy();
}

void KeySignatureDialog::OnInit() {
    // Added in table order, since a position in the list is used directly as the key's index; a
    // sorted list would break that.
    for (int k = 0; k < KEY_RECORDS; ++k) list.AddString(KeyDialogName(KeyTable()[k].name).c_str());
    SendDlgItemMessage(handle, KEY_COMBO, CB_SETCURSEL, DEFAULT_KEY_INDEX, 0);
}

// Setting the selection from code sends no change notice, so the index and the preview are updated
// here too.
void KeySignatureDialog::ChooseKey(int index) {
    keyIndex = index;
    SendDlgItemMessage(handle, KEY_COMBO, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    RedrawPreview(KEY_PREVIEW);
}

void KeySignatureDialog::StepAccidentals(int delta) {
    const KeyInfo& key = KeyTable()[keyIndex];
    // Puts keys on one scale from -7 (flats) to 7 (sharps). From one sharp, two steps flatter lead
    // through 0 to -1, one flat.
    const int n = key.sharps ? key.count : -key.count;
    const int target = std::clamp(n + delta, -7, 7);
    // Entry 0 is the answer when no record matches.
    int found = 0;
    for (int k = 0; k < KEY_RECORDS; ++k) {
        const KeyInfo& info = KeyTable()[k];
        // A target of 0 is looked for among the records marked as sharps.
        const bool sharps = target >= 0;
        if ((info.sharps != 0) == sharps && info.count == (sharps ? target : -target)) {
            // The first match wins where several records share a signature.
            found = k;
            break;
        }
    }
    ChooseKey(found);
}

void KeySignatureDialog::OnCommand(int itemId) {
    switch (itemId) {
        case KEY_SHARPER:
            return StepAccidentals(1);
        case KEY_FLATTER:
            return StepAccidentals(-1);
        case DIALOG_CANCEL:
            return EndModal(DIALOG_CANCEL);
        case DIALOG_OK: {
            const int chosen = Selected(handle, KEY_COMBO);
            // With nothing selected, the last valid index stays.
            if (chosen >= 0 && chosen < KEY_RECORDS) keyIndex = chosen;
            return EndModal(DIALOG_OK);
        }
        default:
            return;
    }
}

void KeySignatureDialog::OnSelChange(int itemId) {
    if (itemId != KEY_COMBO) return;
    const int chosen = Selected(handle, KEY_COMBO);
    if (chosen < 0 || chosen >= KEY_RECORDS) return;
    // The list already shows the choice, so ChooseKey and its message back to the list are not
    // needed.
    keyIndex = chosen;
    RedrawPreview(KEY_PREVIEW);
}

void KeySignatureDialog::DrawPreview(int, DrawingPrimitives& device, int width, int) {
    clef->Draw(&device, 20, 15, 0, static_cast<int>(clef->Width()), nullptr);
    // Made afresh at each paint, so it follows `keyIndex` without being kept in step.
    Key key(keyIndex);
    key.Draw(&device, width / 2 - 25, 15, 0, static_cast<int>(key.Width()), nullptr);
    for (int line = 0; line < 5; ++line)
        device.Line(LINE_PLAIN, 8, 15 + 9 * line, width - 16, 15 + 9 * line);
}

// ---- Transpose -----------------------------------------------------------------------------

TransposeDialog::TransposeDialog(WindowObject* parentObject, const std::string& text)
    : EditDialog(parentObject, DIALOG_TRANSPOSE),
      up(this, TRANSPOSE_UP),
      down(this, TRANSPOSE_DOWN),
      help(this, DIALOG_HELP),
      label(this, TRANSPOSE_LABEL),
      title(text) {}

void TransposeDialog::OnInit() {
    SetWindowText(handle, title.c_str());
    ShowLabel();
}

void TransposeDialog::ShowLabel() {
    // Only 1 and -1 take the singular; 0 reads "0 semitones".
    SetItemNumber(handle, TRANSPOSE_LABEL,
                  semitones == 1 || semitones == -1 ? "%d semitone" : "%d semitones", semitones);
}

void TransposeDialog::OnCommand(int itemId) {
    switch (itemId) {
        case TRANSPOSE_UP:
            // The range is -100 to 100, and further presses stay at the end.
            semitones = std::min(semitones + 1, 100);
            return ShowLabel();
        case TRANSPOSE_DOWN:
            semitones = std::max(semitones - 1, -100);
            return ShowLabel();
        case DIALOG_CANCEL:
            // `semitones` keeps its steps after Cancel, so only the answer tells the caller to
            // ignore it.
            return EndModal(DIALOG_CANCEL);
        case DIALOG_OK:
            return EndModal(DIALOG_OK);
        default:
            return;
    }
}

}  // namespace vell::editor
