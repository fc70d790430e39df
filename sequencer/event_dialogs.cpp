/*
 * Turns MIDI events into editable values and back, with one modal dialog per kind of event in
 * between. EditedKind picks the kind, ValuesOf unpacks the event, RunEventDialog lets the user
 * edit the values, and MakeEvent builds a new event from them. The dialogs share EventDialog's
 * helpers: OnInit fills the controls, and Accept reads them into locals through the Read methods,
 * which show a message and answer false on bad input. The values are held by reference, so an
 * accepted edit lands directly in the caller's EventValues, while a refused or cancelled one
 * leaves them alone.
 */
#include "sequencer/event_dialogs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "midi/event_names.h"
#include "platform/user.h"
#include "sequencer/command_ids.h"

namespace vell::sequencer {

using namespace vell::winlib;
namespace {

constexpr int kDataLimit = 127;  // a MIDI data byte
// The stored tempo is three bytes of microseconds per quarter note.
constexpr long kSlowestTempo = 4;
// A minute has 60,000,000 microseconds, so 4 beats per minute store 15,000,000, below the
// three-byte limit of 16,777,215, while 3 would need 20,000,000. At this upper end the stored
// value is 1.
constexpr long kFastestTempo = 60000000;

// Both ends are included. A list that starts at 0 has each number at the index equal to it, which
// FillPitch and ReadPitch rely on for octaves.
std::vector<std::string> Numbers(int first, int last) {
    std::vector<std::string> items;
    for (int n = first; n <= last; ++n) items.push_back(std::to_string(n));
    return items;
}

}  // namespace

const char INVALID_EVENT_TIME[] = "Invalid Event Time";
const char INVALID_EVENT_DURATION[] = "Invalid Event Duration";
const char INVALID_VELOCITY[] = "Invalid Velocity";
const char INVALID_PITCH[] = "Invalid Pitch";
const char INVALID_TEMPO[] = "Invalid Tempo";
const char INVALID_CONTROLLER[] = "Invalid Controller";
const char INVALID_CONTROL_VALUE[] = "Invalid Control Value";

// The order is fixed: TextEventDialog takes an entry's index as the distance from META_TEXT, in
// both directions.
const char* const TEXT_EVENT_KINDS[7] = {
    "Text Event", "Copyright Notice", "Track Name", "Instrument Name",
    "Lyric",      "Text Marker",      "Cue Point"};

// A division of 0 gives "0.00" instead of dividing by it. Two decimals lose ticks: 1 tick at
// division 480 also shows as "0.00", which ReadBeats makes up for.
std::string BeatsText(std::int32_t ticks, int division) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f",
                  division ? static_cast<double>(ticks) / division : 0.0);
    return text;
}

bool BeatsToTicks(const std::string& text, int division, std::int32_t* ticks) {
    // Read as the C library reads a number: what does not read is 0.
    const double beats = std::strtod(text.c_str(), nullptr);
    // The product stays a double until its range is checked, because converting one that does not
    // fit the integer is undefined. At division 480, "1.5" gives 720. strtod also reads "inf" and
    // "nan", which the finite test turns away.
    const double product = std::trunc(static_cast<double>(division) * beats);
    if (!std::isfinite(product) || product < 0 ||
        product > std::numeric_limits<std::int32_t>::max())
        return false;
    *ticks = static_cast<std::int32_t>(product);
    return true;
}

bool ReadWhole(const std::string& text, long* number) {
    // As the C library reads it, except a number too large for any field.
    errno = 0;
    // strtol sets errno on overflow but does not clear it on success, hence the reset before the
    // call. It stops at the first character that is no digit, so "12abc" is 12 and an empty field
    // is 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    *number = value;
    return true;
}

// Metas are told apart by their type, so they are handled before the status is split. For the
// others the high four bits give the kind and the low four the channel: 0x93 is a note on channel
// index 3.
EventKind EditedKind(const MidiEvent* e) {
    if (e->status == MIDI_META) {
        if (e->metaType >= META_TEXT && e->metaType <= META_CUE_POINT) return EventKind::Text;
        return e->metaType == META_TEMPO ? EventKind::Tempo : EventKind::None;
    }
    switch (e->status & 0xF0) {
        case 0x90:
            return EventKind::Note;
        case 0xA0:
            return EventKind::PolyAftertouch;
        case 0xB0:
            return EventKind::Controller;
        case 0xC0:
            return EventKind::ProgramChange;
        case 0xD0:
            return EventKind::ChannelAftertouch;
        default:
            return EventKind::None;
    }
}

// For a channel event the same data byte goes into several fields, since data1 may be a pitch, a
// controller or a program. The dialog of the event's kind uses only the ones that apply.
EventValues ValuesOf(const MidiEvent* e) {
    EventValues v;
    v.time = e->time;
    if (e->status == MIDI_META) {
        v.metaType = e->metaType;
        if (EditedKind(e) == EventKind::Text) v.text = midi::MetaText(e, EVENT_TEXT_LENGTH - 1);
        if (e->metaType == META_TEMPO) v.tempo = Midi_EventConvertTempoToBPM(e);
        return v;
    }
    v.channel = e->status & 0x0F;
    v.pitch = e->data1;
    // Channel aftertouch carries its pressure in the first data byte; notes and polyphonic
    // aftertouch have velocity or pressure in the second, after the pitch.
    v.velocity = (e->status & 0xF0) == 0xD0 ? e->data1 : e->data2;
    v.duration = e->duration;
    v.controller = e->data1;
    v.value = e->data2;
    v.program = e->data1;
    return v;
}

// The reverse of ValuesOf. The casts keep the low 8 bits without any check, so ranges must have
// been enforced before, as the dialogs' Accept methods do. None gives null, which callers have to
// expect.
MidiEvent* MakeEvent(EventKind kind, const EventValues& v) {
    const auto byte = [](int value) { return static_cast<std::uint8_t>(value); };
    switch (kind) {
        case EventKind::Text:
            return Midi_EventCreateTextEvt(byte(v.metaType), v.time, v.text.c_str());
        case EventKind::Tempo:
            return Midi_EventCreateTempoEvt(v.time, v.tempo);
        case EventKind::Note:
            return Midi_EventCreateNote(v.time, byte(v.channel), byte(v.pitch), byte(v.velocity),
                                        v.duration);
        case EventKind::ProgramChange:
            // A program change has a single data byte, so the second is passed as 0; channel
            // aftertouch below does the same.
            return Midi_EventCreateSoundEvt(0xC0, v.time, byte(v.channel), byte(v.program), 0);
        case EventKind::Controller:
            return Midi_EventCreateSoundEvt(0xB0, v.time, byte(v.channel), byte(v.controller),
                                            byte(v.value));
        case EventKind::ChannelAftertouch:
            return Midi_EventCreateSoundEvt(0xD0, v.time, byte(v.channel), byte(v.velocity), 0);
        case EventKind::PolyAftertouch:
            return Midi_EventCreateSoundEvt(0xA0, v.time, byte(v.channel), byte(v.pitch),
                                            byte(v.velocity));
        case EventKind::None:
            break;
    }
    return nullptr;
}

// Each dialog lives only for its case and works on the caller's values by reference. None opens
// nothing and answers as if the user had cancelled.
int RunEventDialog(WindowObject* owner, EventKind kind, EventValues& v, int division) {
    switch (kind) {
        case EventKind::Text: {
            TextEventDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::Tempo: {
            TempoEventDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::Note: {
            NoteEventDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::ProgramChange: {
            ProgramChangeDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::Controller: {
            ControllerEventDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::ChannelAftertouch: {
            ChannelAftertouchDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::PolyAftertouch: {
            PolyAftertouchDialog dialog(owner, v, division);
            return dialog.Execute();
        }
        case EventKind::None:
            break;
    }
    return ID_CANCEL;
}

// ---- EventDialog -------------------------------------------------------------------

EventDialog::EventDialog(WindowObject* parentObject, int templateId, EventValues& shown,
                         int piecesDivision, int helpId)
    : TrackDialog(parentObject, templateId, helpId), values(shown), division(piecesDivision) {}

void EventDialog::OnCommand(int itemId) {
    // Both ids have to be ID_HELP for Help to end the dialog here. Every other command, OK and
    // Cancel included, goes on to TrackDialog.
    if (itemId == ID_HELP && help.id == ID_HELP) {
        EndModal(ID_HELP);
        return;
    }
    TrackDialog::OnCommand(itemId);
}

void EventDialog::ShowTime(int itemId, std::int32_t ticks, int length) {
    const std::string text = BeatsText(ticks, division);
    // The exact ticks are kept beside the very text put in the control, so ReadBeats can tell an
    // untouched field by comparing strings.
    shownTicks_[itemId] = {text, ticks};
    SendDlgItemMessage(handle, itemId, EM_LIMITTEXT, static_cast<WPARAM>(length), 0);
    SetDlgItemText(handle, itemId, text.c_str());
}

// An unchanged text answers the remembered ticks instead of being converted. Without this,
// pressing OK on a time of 1 tick at division 480, shown as "0.00", would move the event to 0.
// Typing the same text again counts as unchanged too.
bool EventDialog::ReadBeats(int itemId, std::int32_t* ticks) {
    const std::string text = GetDlgItemString(handle, itemId);
    const auto shown = shownTicks_.find(itemId);
    if (shown != shownTicks_.end() && shown->second.first == text) {
        *ticks = shown->second.second;
        return true;
    }
    return BeatsToTicks(text, division, ticks);
}

void EventDialog::ShowNumber(int itemId, long number) {
    SendDlgItemMessage(handle, itemId, EM_LIMITTEXT, EVENT_TIME_LENGTH, 0);
    SetDlgItemText(handle, itemId, std::to_string(number).c_str());
}

// Always answers false, so a failed check can show its message and return in one statement.
bool EventDialog::Refuse(const char* message) {
    MessageBox(handle, message, "Error!", MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool EventDialog::ReadTime(int itemId, std::int32_t* ticks) {
    // BeatsToTicks already turns negatives away, but remembered ticks come back unchecked, so the
    // sign is tested here as well. Zero is a valid time.
    if (!ReadBeats(itemId, ticks) || *ticks < 0) return Refuse(INVALID_EVENT_TIME);
    return true;
}

bool EventDialog::ReadDuration(int itemId, std::int32_t* ticks) {
    // Unlike a time, a duration must be at least one tick. At division 240, "0.001" comes to 0.24,
    // is cut to 0 and is refused, as is a duration of 0 left as shown.
    if (!ReadBeats(itemId, ticks) || *ticks <= 0) return Refuse(INVALID_EVENT_DURATION);
    return true;
}

bool EventDialog::ReadInRange(int itemId, long low, long high, const char* message, int* number) {
    long read = 0;
    // The comparison is made on the long, before the narrowing to int, so a large number cannot
    // wrap into the range. Both bounds are allowed, and an empty field reads as 0.
    if (!ReadWhole(GetDlgItemString(handle, itemId), &read) || read < low || read > high)
        return Refuse(message);
    *number = static_cast<int>(read);
    return true;
}

void EventDialog::FillChannels(ComboBox& combo, int channel) {
    FillCombo(combo, ChannelNumbers(), channel);
}

// Splits the pitch into a name index and an octave: 60 gives name 0 in octave 5. ReadPitch puts
// them together again as octave * 12 + name.
void EventDialog::FillPitch(ComboBox& names, ComboBox& octaves, int pitch) {
    FillCombo(names, std::vector<std::string>(std::begin(NOTE_NAMES), std::end(NOTE_NAMES)),
              pitch % 12);
    FillCombo(octaves, Numbers(0, OCTAVES - 1), pitch / 12);
}

// Octave 10 and 11 reach past the highest MIDI note for most names.
bool EventDialog::ReadPitch(int namesId, int octavesId, int* pitch) {
    // Octave 10 with name 7 makes 127 and passes; name 8 makes 128 and is refused, like the whole
    // of octave 11, which starts at 132. A negative index, meaning no selection, is refused here,
    // not replaced by a default.
    const int name = SelectedIndex(namesId);
    const int octave = SelectedIndex(octavesId);
    const int made = octave * 12 + name;
    if (name < 0 || octave < 0 || made > kDataLimit) return Refuse(INVALID_PITCH);
    *pitch = made;
    return true;
}

// ---- 920 ---------------------------------------------------------------------------

SelectTimeDialog::SelectTimeDialog(WindowObject* parentObject, EventValues& shown, int division)
    : EventDialog(parentObject, DIALOG_SELECT_TIME, shown, division) {}

void SelectTimeDialog::OnInit() {
    ShowTime(SELECT_TIME_TIME, values.time);
}

bool SelectTimeDialog::Accept() {
    // Read into a local first, so a refused time leaves values.time untouched. The other Accept
    // methods follow the same pattern.
    std::int32_t time = 0;
    if (!ReadTime(SELECT_TIME_TIME, &time)) return false;
    values.time = time;
    return true;
}

// ---- 810 ---------------------------------------------------------------------------

TextEventDialog::TextEventDialog(WindowObject* parentObject, EventValues& shown, int division,
                                 int textLength)
    : EventDialog(parentObject, DIALOG_TEXT_EVENT, shown, division),
      kindBox(this, TEXT_KIND),
      textEdit(this, TEXT_TEXT, textLength),
      length(textLength) {}

void TextEventDialog::OnInit() {
    ShowTime(TEXT_TIME, values.time);
    // A meta type outside the text range selects the first kind, so the box never opens with an
    // index past the seven entries.
    const int kind = values.metaType >= META_TEXT && values.metaType <= META_CUE_POINT
                         ? values.metaType - META_TEXT
                         : 0;
    FillCombo(kindBox,
              std::vector<std::string>(std::begin(TEXT_EVENT_KINDS), std::end(TEXT_EVENT_KINDS)),
              kind);
    SendDlgItemMessage(handle, TEXT_TEXT, EM_LIMITTEXT, static_cast<WPARAM>(length), 0);
    SetDlgItemText(handle, TEXT_TEXT, values.text.c_str());
}

bool TextEventDialog::Accept() {
    std::int32_t time = 0;
    if (!ReadTime(TEXT_TIME, &time)) return false;
    const int kind = SelectedIndex(TEXT_KIND);
    values.time = time;
    // With no kind selected the event becomes META_TEXT. Otherwise index 2, "Track Name", gives
    // type 3.
    values.metaType = META_TEXT + (kind < 0 ? 0 : kind);
    values.text = GetDlgItemString(handle, TEXT_TEXT);
    // The control's limit only holds back typing, not text set by the program, so the length is
    // enforced again here.
    if (values.text.size() > static_cast<std::size_t>(length))
        values.text.resize(static_cast<std::size_t>(length));
    return true;
}

// ---- 800 ---------------------------------------------------------------------------

NoteEventDialog::NoteEventDialog(WindowObject* parentObject, EventValues& shown, int division)
    : EventDialog(parentObject, DIALOG_NOTE_EVENT, shown, division),
      nameBox(this, NOTE_NAME),
      octaveBox(this, NOTE_OCTAVE),
      channelBox(this, NOTE_CHANNEL) {}

void NoteEventDialog::OnInit() {
    ShowTime(NOTE_TIME, values.time);
    FillPitch(nameBox, octaveBox, values.pitch);
    FillChannels(channelBox, values.channel);
    ShowNumber(NOTE_VELOCITY, values.velocity);
    ShowTime(NOTE_DURATION, values.duration);
}

bool NoteEventDialog::Accept() {
    std::int32_t time = 0, duration = 0;
    int velocity = 0, pitch = 0;
    // The checks stop at the first failure, so the user sees one message at a time, in the order
    // time, velocity, duration, pitch. Nothing is written to values until the last has passed.
    if (!ReadTime(NOTE_TIME, &time) ||
        !ReadInRange(NOTE_VELOCITY, 0, kDataLimit, INVALID_VELOCITY, &velocity) ||
        !ReadDuration(NOTE_DURATION, &duration) || !ReadPitch(NOTE_NAME, NOTE_OCTAVE, &pitch))
        return false;
    values.time = time;
    values.pitch = pitch;
    // A box without a selection gives a negative index, which becomes channel 0 instead of
    // reaching the event's channel bits.
    values.channel = std::max(0, SelectedIndex(NOTE_CHANNEL));
    values.velocity = velocity;
    values.duration = duration;
    return true;
}

// ---- 820 ---------------------------------------------------------------------------

TempoEventDialog::TempoEventDialog(WindowObject* parentObject, EventValues& shown, int division)
    : EventDialog(parentObject, DIALOG_TEMPO_EVENT, shown, division) {}

void TempoEventDialog::OnInit() {
    ShowTime(TEMPO_TIME, values.time);
    ShowNumber(TEMPO_BPM, values.tempo);
}

bool TempoEventDialog::Accept() {
    std::int32_t time = 0;
    if (!ReadTime(TEMPO_TIME, &time)) return false;
    // The whole part of the number; a tempo the event's three bytes cannot hold is refused.
    const double bpm = std::strtod(GetDlgItemString(handle, TEMPO_BPM).c_str(), nullptr);
    // The limits apply to the whole part: "3.9" counts as 3 and is refused, while "120.9" passes
    // and is stored as 120. Text that is no number reads as 0 and fails the lower limit.
    if (!std::isfinite(bpm) || std::trunc(bpm) < kSlowestTempo || std::trunc(bpm) > kFastestTempo)
        return Refuse(INVALID_TEMPO);
    values.time = time;
    values.tempo = static_cast<std::int32_t>(std::trunc(bpm));
    return true;
}

// ---- 830 ---------------------------------------------------------------------------

ControllerEventDialog::ControllerEventDialog(WindowObject* parentObject, EventValues& shown,
                                             int division)
    : EventDialog(parentObject, DIALOG_CONTROLLER_EVENT, shown, division),
      channelBox(this, CONTROLLER_CHANNEL) {}

void ControllerEventDialog::OnInit() {
    ShowTime(CONTROLLER_TIME, values.time);
    FillChannels(channelBox, values.channel);
    ShowNumber(CONTROLLER_NUMBER, values.controller);
    ShowNumber(CONTROLLER_VALUE, values.value);
}

bool ControllerEventDialog::Accept() {
    std::int32_t time = 0;
    int controller = 0, value = 0;
    // Number and value share the 0 to 127 range but have separate messages, so the user can tell
    // which field was refused.
    if (!ReadTime(CONTROLLER_TIME, &time) ||
        !ReadInRange(CONTROLLER_NUMBER, 0, kDataLimit, INVALID_CONTROLLER, &controller) ||
        !ReadInRange(CONTROLLER_VALUE, 0, kDataLimit, INVALID_CONTROL_VALUE, &value))
        return false;
    values.time = time;
    values.channel = std::max(0, SelectedIndex(CONTROLLER_CHANNEL));
    values.controller = controller;
    values.value = value;
    return true;
}

// ---- 840 ---------------------------------------------------------------------------

ChannelAftertouchDialog::ChannelAftertouchDialog(WindowObject* parentObject, EventValues& shown,
                                                 int division)
    : EventDialog(parentObject, DIALOG_CHANNEL_AFTERTOUCH, shown, division, AFTERTOUCH_HELP),
      channelBox(this, CHANNEL_AFTERTOUCH_CHANNEL) {}

void ChannelAftertouchDialog::OnInit() {
    ShowTime(CHANNEL_AFTERTOUCH_TIME, values.time);
    FillChannels(channelBox, values.channel);
    // The pressure travels in the velocity field, where ValuesOf puts it and MakeEvent looks for
    // it.
    ShowNumber(CHANNEL_AFTERTOUCH_PRESSURE, values.velocity);
}

bool ChannelAftertouchDialog::Accept() {
    std::int32_t time = 0;
    int pressure = 0;
    // A bad pressure is reported with the velocity message, the same one the note dialog uses.
    if (!ReadTime(CHANNEL_AFTERTOUCH_TIME, &time) ||
        !ReadInRange(CHANNEL_AFTERTOUCH_PRESSURE, 0, kDataLimit, INVALID_VELOCITY, &pressure))
        return false;
    values.time = time;
    values.channel = std::max(0, SelectedIndex(CHANNEL_AFTERTOUCH_CHANNEL));
    values.velocity = pressure;
    return true;
}

// ---- 850 ---------------------------------------------------------------------------

PolyAftertouchDialog::PolyAftertouchDialog(WindowObject* parentObject, EventValues& shown,
                                           int division)
    : EventDialog(parentObject, DIALOG_POLY_AFTERTOUCH, shown, division, AFTERTOUCH_HELP),
      channelBox(this, POLY_AFTERTOUCH_CHANNEL),
      nameBox(this, POLY_AFTERTOUCH_NOTE),
      octaveBox(this, POLY_AFTERTOUCH_OCTAVE) {}

void PolyAftertouchDialog::OnInit() {
    ShowTime(POLY_AFTERTOUCH_TIME, values.time);
    FillChannels(channelBox, values.channel);
    FillPitch(nameBox, octaveBox, values.pitch);
    ShowNumber(POLY_AFTERTOUCH_PRESSURE, values.velocity);
}

bool PolyAftertouchDialog::Accept() {
    std::int32_t time = 0;
    int pressure = 0, pitch = 0;
    // The pitch is checked last, so a bad time or pressure is reported before an impossible note.
    if (!ReadTime(POLY_AFTERTOUCH_TIME, &time) ||
        !ReadInRange(POLY_AFTERTOUCH_PRESSURE, 0, kDataLimit, INVALID_VELOCITY, &pressure) ||
        !ReadPitch(POLY_AFTERTOUCH_NOTE, POLY_AFTERTOUCH_OCTAVE, &pitch))
        return false;
    values.time = time;
    values.channel = std::max(0, SelectedIndex(POLY_AFTERTOUCH_CHANNEL));
    // MakeEvent sends the pitch as the first data byte and the pressure, held in velocity, as the
    // second.
    values.pitch = pitch;
    values.velocity = pressure;
    return true;
}

// ---- 910 ---------------------------------------------------------------------------

ProgramChangeDialog::ProgramChangeDialog(WindowObject* parentObject, EventValues& shown,
                                         int division, const PatchMap& patchMap)
    : EventDialog(parentObject, DIALOG_PROGRAM_CHANGE, shown, division),
      channelBox(this, PROGRAM_CHANNEL),
      patchList(this, PROGRAM_LIST),
      map(patchMap) {}

// Rows are added in program order because OnInit and Accept use the row index as the program
// number. The list box must therefore not sort its entries.
void ProgramChangeDialog::FillPatches(int channel) {
    // Emptying the list also clears its selection, so callers that want a program highlighted have
    // to select it after this call.
    SendDlgItemMessage(handle, PROGRAM_LIST, LB_RESETCONTENT, 0, 0);
    for (int program = 0; program <= kDataLimit; ++program) {
        // A channel with no patch set in the map lists plain numbers "0" to "127" instead of
        // names.
        const std::string name =
            map.SetOf(channel) ? NameOrNumber(map, channel, program) : std::to_string(program);
        SendDlgItemMessage(handle, PROGRAM_LIST, LB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void ProgramChangeDialog::OnInit() {
    ShowTime(PROGRAM_TIME, values.time, PROGRAM_TIME_LENGTH);
    FillChannels(channelBox, values.channel);
    FillPatches(values.channel);
    // Has to follow FillPatches, since the row does not exist before the list is filled.
    SendDlgItemMessage(handle, PROGRAM_LIST, LB_SETCURSEL, static_cast<WPARAM>(values.program), 0);
}

void ProgramChangeDialog::OnSelChange(int itemId) {
    if (itemId != PROGRAM_CHANNEL) return;
    // The new channel's names, with no program chosen among them yet.
    FillPatches(std::max(0, SelectedIndex(PROGRAM_CHANNEL)));
}

bool ProgramChangeDialog::Accept() {
    std::int32_t time = 0;
    if (!ReadTime(PROGRAM_TIME, &time)) return false;
    values.time = time;
    values.channel = std::max(0, SelectedIndex(PROGRAM_CHANNEL));
    // With no program chosen the one offered stays.
    const auto chosen =
        static_cast<int>(SendDlgItemMessage(handle, PROGRAM_LIST, LB_GETCURSEL, 0, 0));
    // An empty selection reads as a negative number. If program 40 was offered and the user
    // changes only the channel, the refilled list has no selection and the event keeps program 40
    // on the new channel.
    if (chosen >= 0 && chosen <= kDataLimit) values.program = chosen;
    return true;
}

}  // namespace vell::sequencer
