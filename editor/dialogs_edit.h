// The dialogs of the editing, bar and group commands: Add Staff (4010), Rename Staff
// (4020), Enter Text (4030), Tuplet (4040), Metronome (4070), Time Signature (4080),
// Edit Chord (4090), Key Signature (4100) and Transpose (4110). The music previews are
// owner-drawn buttons drawn by the notation drawing code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "notation/items.h"
#include "winlib/bitmap_button.h"
#include "winlib/controls.h"
#include "winlib/dialog.h"

namespace vell::editor {

constexpr int DIALOG_ADD_STAFF = 4010;
constexpr int ADD_STAFF_COMBO = 4011;
constexpr int DIALOG_RENAME_STAFF = 4020;
constexpr int RENAME_STAFF_EDIT = 4021;
constexpr int DIALOG_ENTER_TEXT = 4030;
constexpr int ENTER_TEXT_EDIT = 4031;
constexpr int DIALOG_TUPLET = 4040;
constexpr int TUPLET_COMBO = 4041;
constexpr int TUPLET_EDIT = 4042;
constexpr int DIALOG_METRONOME = 4070;
constexpr int METRONOME_EDIT = 4071;
constexpr int METRONOME_LONGER = 4072;
constexpr int METRONOME_SHORTER = 4073;
constexpr int METRONOME_PREVIEW = 4074;
constexpr int DIALOG_TIME_SIGNATURE = 4080;
constexpr int TIME_NUMERATOR_UP = 4081;
constexpr int TIME_NUMERATOR_PREVIEW = 4082;
constexpr int TIME_NUMERATOR_DOWN = 4083;
constexpr int TIME_DENOMINATOR_DOWN = 4084;
constexpr int TIME_DENOMINATOR_PREVIEW = 4085;
constexpr int TIME_DENOMINATOR_UP = 4086;
constexpr int DIALOG_EDIT_CHORD = 4090;
constexpr int CHORD_HEAD_UP = 4091;
constexpr int CHORD_HEAD_DOWN = 4092;
constexpr int CHORD_PREVIEW = 4093;
constexpr int CHORD_PREVIOUS_HEAD = 4094;
constexpr int CHORD_HEAD_LABEL = 4095;
constexpr int CHORD_NEXT_HEAD = 4096;
constexpr int CHORD_SHORTER = 4097;
constexpr int CHORD_LONGER = 4098;
constexpr int DIALOG_KEY_SIGNATURE = 4100;
constexpr int KEY_SHARPER = 4101;
constexpr int KEY_PREVIEW = 4102;
constexpr int KEY_FLATTER = 4103;
constexpr int KEY_COMBO = 4104;
constexpr int DIALOG_TRANSPOSE = 4110;
constexpr int TRANSPOSE_UP = 4111;
constexpr int TRANSPOSE_DOWN = 4112;
constexpr int TRANSPOSE_LABEL = 4113;

// Registers the templates of these dialogs (once).
void RegisterEditDialogTemplates();

// The beat-note steps of the metronome and Edit notation::Chord: type 0 plain, type 0 dotted,
// type 1 plain ... type 6 dotted, stopping at both ends.
notation::Duration LongerDuration(notation::Duration d);
notation::Duration ShorterDuration(notation::Duration d);

// A preview: an owner-drawn button that paints a white, framed box and asks its dialog
// for the music.
class PreviewButton : public winlib::PushButton {
public:
    PreviewButton(winlib::WindowObject* parent, int id) : winlib::PushButton(parent, id) {}
    void DrawEntire(DRAWITEMSTRUCT& item) override;
    void DrawFocus(DRAWITEMSTRUCT& item) override { DrawEntire(item); }
    void DrawSelect(DRAWITEMSTRUCT& item) override { DrawEntire(item); }
};

class EditDialog : public winlib::Dialog {
public:
    EditDialog(winlib::WindowObject* parent, int templateId);
    // Draws preview `id` inside a width x height box on `device` (already framed).
    virtual void DrawPreview(int id, notation::DrawingPrimitives& device, int width, int height);
    // Repaints preview `id`.
    void RedrawPreview(int id);

    winlib::PushButton ok;
    winlib::PushButton cancel;
};

class AddStaffDialog : public EditDialog {
public:
    AddStaffDialog(winlib::WindowObject* parent, bool afterCurrent);
    void OnInit() override;
    void OnCommand(int itemId) override;
    winlib::ComboBox position;
    bool afterCurrent;
    int choice = 0;
};

// Rename Staff (4020, 32 characters) and Enter notation::Text (4030, 256, captioned by the caller).
class TextEntryDialog : public EditDialog {
public:
    TextEntryDialog(winlib::WindowObject* parent, int templateId, const std::string& caption);
    void OnInit() override;
    void OnCommand(int itemId) override;
    winlib::EditControl field;
    std::string caption;
    std::string text;
};

struct TupletChoice {
    std::string text;
    int type;
    bool dotted;
    int count;
};
// The choices for items of total length `total`, and the default among them.
std::vector<TupletChoice> TupletChoices(std::uint32_t total, int* defaultIndex);
// "In the time of" for a count: count - 1 from 3 up, count + 1 below.
int SimpleTupletNumber(int count);

class TupletDialog : public EditDialog {
public:
    TupletDialog(winlib::WindowObject* parent, std::vector<TupletChoice> choices, int defaultIndex);
    void OnInit() override;
    void OnCommand(int itemId) override;
    winlib::ComboBox list;
    winlib::EditControl number;
    std::vector<TupletChoice> choices;
    int chosen;
    int timeOf = 0;
};

class MetronomeDialog : public EditDialog {
public:
    // Starts from and updates `beat` (also on Cancel) and, on OK, `perMinute`.
    MetronomeDialog(winlib::WindowObject* parent, notation::Duration* beat, int* perMinute);
    ~MetronomeDialog() override;
    void OnInit() override;
    void OnCommand(int itemId) override;
    void DrawPreview(int id, notation::DrawingPrimitives& device, int width, int height) override;
    winlib::BitmapButton longer;
    winlib::BitmapButton shorter;
    PreviewButton preview;
    winlib::EditControl field;
    notation::Duration* beat;
    int* perMinute;
    notation::Chord* chord;  // the beat note shown

private:
    void Step(bool lengthen);
};

class TimeSignatureDialog : public EditDialog {
public:
    TimeSignatureDialog(winlib::WindowObject* parent, int numerator, int denominator);
    void OnInit() override;
    void OnCommand(int itemId) override;
    void DrawPreview(int id, notation::DrawingPrimitives& device, int width, int height) override;
    winlib::BitmapButton numeratorUp, numeratorDown, denominatorDown, denominatorUp;
    PreviewButton numeratorPreview, denominatorPreview;
    int numerator;
    int denominator;
};

class EditChordDialog : public EditDialog {
public:
    // Works on `working` (taken over) with `clef` (taken over, may be null).
    EditChordDialog(winlib::WindowObject* parent, notation::Chord* working, notation::Clef* clef);
    ~EditChordDialog() override;
    void OnInit() override;
    void OnCommand(int itemId) override;
    void DrawPreview(int id, notation::DrawingPrimitives& device, int width, int height) override;
    winlib::BitmapButton headUp, headDown, previousHead, nextHead, shorter, longer;
    PreviewButton preview;
    winlib::StaticText label;
    notation::Chord* working;
    notation::Clef* clef;
    std::vector<notation::Voice> voices;
    int head = 0;

private:
    void Rebuild(int type, bool dotted);
    void ShowHead();
};

class KeySignatureDialog : public EditDialog {
public:
    explicit KeySignatureDialog(winlib::WindowObject* parent);
    ~KeySignatureDialog() override;
    void OnInit() override;
    void OnCommand(int itemId) override;
    void OnSelChange(int itemId) override;
    void DrawPreview(int id, notation::DrawingPrimitives& device, int width, int height) override;
    winlib::BitmapButton sharper, flatter;
    PreviewButton preview;
    winlib::ComboBox list;
    int keyIndex = notation::DEFAULT_KEY_INDEX;
    notation::Clef* clef;

private:
    void ChooseKey(int index);
    void StepAccidentals(int delta);
};
// The key names as the dialog lists them: "A major or F# minor" and so on.
std::string KeyDialogName(const char* tableName);

class TransposeDialog : public EditDialog {
public:
    TransposeDialog(winlib::WindowObject* parent, const std::string& title);
    void OnInit() override;
    void OnCommand(int itemId) override;
    winlib::PushButton up, down, help;
    winlib::StaticText label;
    std::string title;
    int semitones = 0;

private:
    void ShowLabel();
};

}  // namespace vell::editor
