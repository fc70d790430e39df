// The event dialogs: what each accepts and refuses, with its message, and what it writes
// back.
#include "sequencer/event_dialogs.h"

#include "sequencer/patch_map.h"
#include "sequencer/patch_set.h"
#include "track_view_fixture.h"

using namespace seq_test;

namespace {

// Drives the event dialogs as a user would, by typing into fields, choosing from lists and
// pressing buttons, and checks the result, the message boxes and the EventValues left behind.
// Handlers put into onDialog under a dialog's template act on it while it is modal, so each must
// be in place before the dialog runs and must end it. Run wraps this for the common case of one
// action followed by OK; tests that end a dialog otherwise install their own handler. With 480
// ticks to the beat, a typed time of 1.5 becomes tick 720.
constexpr int kDivision = 480;

int TemplateOf(EventKind kind) {
    switch (kind) {
        case EventKind::Text:
            return DIALOG_TEXT_EVENT;
        case EventKind::Tempo:
            return DIALOG_TEMPO_EVENT;
        case EventKind::Note:
            return DIALOG_NOTE_EVENT;
        case EventKind::ProgramChange:
            return DIALOG_PROGRAM_CHANGE;
        case EventKind::Controller:
            return DIALOG_CONTROLLER_EVENT;
        case EventKind::ChannelAftertouch:
            return DIALOG_CHANNEL_AFTERTOUCH;
        case EventKind::PolyAftertouch:
            return DIALOG_POLY_AFTERTOUCH;
        default:
            return DIALOG_SELECT_TIME;
    }
}

class EventDialogTest : public TrackViewTest {
protected:
    void SetUp() override {
        TrackViewTest::SetUp();
        Start();
        Answers({});
    }
    // Runs the dialog of `kind` (None: Select Time) with the user's `act`, then OK, then
    // Cancel if OK was refused; answers how it ended.
    int Run(EventKind kind, EventValues& values, const std::function<void(HWND)>& act) {
        // The handler stays in onDialog after Run returns, so it holds its own copy of act; the
        // next Run of the same kind replaces it.
        onDialog[TemplateOf(kind)] = [this, act](HWND d) {
            act(d);
            // Counted after act and just before OK, so only a box raised by OK itself is taken for
            // a refusal.
            const std::size_t boxes = Boxes().size();
            Ok(d);
            // A refusal leaves the dialog open, and without Cancel its modal loop would not end.
            // This is why a refused case answers ID_CANCEL.
            if (Boxes().size() != boxes) vell::testing::ClickDlgItem(d, ID_CANCEL);
        };
        if (kind != EventKind::None) return RunEventDialog(frame, kind, values, kDivision);
        SelectTimeDialog dialog(frame, values, kDivision);
        return dialog.Execute();
    }
};

}  // namespace

TEST_F(EventDialogTest, EachDialogAcceptsWhatItShouldAndRefusesTheRestWithItsMessage) {
    using Field = long (*)(const EventValues&);
    const Field time = [](const EventValues& v) -> long { return v.time; };
    const Field duration = [](const EventValues& v) -> long { return v.duration; };
    const Field velocity = [](const EventValues& v) -> long { return v.velocity; };
    const Field pitch = [](const EventValues& v) -> long { return v.pitch; };
    const Field tempo = [](const EventValues& v) -> long { return v.tempo; };
    const Field value = [](const EventValues& v) -> long { return v.value; };
    struct Case {
        EventKind kind;
        int item;  // the field typed into; a combo's index for the pitch cases
        const char* text;
        const char* refusal;  // null: accepted
        Field field;
        // For a refused case this is the value held before the dialog, which must survive. In the
        // pitch cases it also picks the note name, see below.
        long written;
        int octave = -1;  // chosen in the pitch cases
    };
    // Times and durations are the whole part of 480 times the number typed. So -0.001 gives -0.48,
    // which becomes 0 and passes, while a duration of 0.001 becomes 0 and is refused. 4473924
    // gives 2147483520, the last whole beat below the 32-bit limit of 2147483647; one beat more
    // gives 2147484000 and is refused. Numbers are read up to the first character that does not
    // fit, so "6x" is 6 and " 2 beats" is 2.
    const Case cases[] = {
        {EventKind::None, SELECT_TIME_TIME, "1.5", nullptr, time, 720},
        {EventKind::None, SELECT_TIME_TIME, "-0.001", nullptr, time, 0},
        {EventKind::None, SELECT_TIME_TIME, " 2 beats", nullptr, time, 960},
        {EventKind::None, SELECT_TIME_TIME, "-1", INVALID_EVENT_TIME, time, 0},
        {EventKind::None, SELECT_TIME_TIME, "1e12", INVALID_EVENT_TIME, time, 0},
        {EventKind::None, SELECT_TIME_TIME, "4473925", INVALID_EVENT_TIME, time, 0},
        {EventKind::None, SELECT_TIME_TIME, "4473924", nullptr, time, 2147483520},
        {EventKind::None, SELECT_TIME_TIME, "two", nullptr, time, 0},  // read as the C library
        {EventKind::None, SELECT_TIME_TIME, "nan", INVALID_EVENT_TIME, time, 0},
        {EventKind::Text, TEXT_TIME, "1.5", nullptr, time, 720},
        {EventKind::Text, TEXT_TIME, "1e12", INVALID_EVENT_TIME, time, 0},
        {EventKind::Tempo, TEMPO_TIME, "1.5", nullptr, time, 720},
        {EventKind::Tempo, TEMPO_BPM, "0.9", INVALID_TEMPO, tempo, 120},
        {EventKind::Tempo, TEMPO_BPM, "-5", INVALID_TEMPO, tempo, 120},
        {EventKind::Tempo, TEMPO_BPM, "3", INVALID_TEMPO, tempo, 120},
        {EventKind::Tempo, TEMPO_BPM, "96.9", nullptr, tempo, 96},
        {EventKind::Note, NOTE_TIME, "1.5", nullptr, time, 720},
        {EventKind::Note, NOTE_TIME, "-3", INVALID_EVENT_TIME, time, 0},
        {EventKind::Note, NOTE_VELOCITY, "128", INVALID_VELOCITY, velocity, 63},
        {EventKind::Note, NOTE_VELOCITY, "127", nullptr, velocity, 127},
        {EventKind::Note, NOTE_VELOCITY, "-1", INVALID_VELOCITY, velocity, 63},
        {EventKind::Note, NOTE_VELOCITY, "6x", nullptr, velocity, 6},
        {EventKind::Note, NOTE_VELOCITY, "99999999999999999999", INVALID_VELOCITY, velocity, 63},
        {EventKind::Note, NOTE_DURATION, "0.001", INVALID_EVENT_DURATION, duration, 240},
        {EventKind::Note, NOTE_DURATION, "1e12", INVALID_EVENT_DURATION, duration, 240},
        {EventKind::Note, NOTE_DURATION, "0.25", nullptr, duration, 120},
        {EventKind::Note, NOTE_NAME, "", INVALID_PITCH, pitch, 60, 11},  // C 11 = 132
        {EventKind::Note, NOTE_NAME, "", nullptr, pitch, 127, 10},       // G 10
        {EventKind::Note, NOTE_NAME, "", INVALID_PITCH, pitch, 60, 10},  // G# 10
        {EventKind::Controller, CONTROLLER_NUMBER, "128", INVALID_CONTROLLER, value, 5},
        {EventKind::Controller, CONTROLLER_VALUE, "128", INVALID_CONTROL_VALUE, value, 5},
        {EventKind::Controller, CONTROLLER_VALUE, "0", nullptr, value, 0},
        {EventKind::ChannelAftertouch, CHANNEL_AFTERTOUCH_PRESSURE, "128", INVALID_VELOCITY,
         velocity, 63},
        {EventKind::ChannelAftertouch, CHANNEL_AFTERTOUCH_PRESSURE, "0", nullptr, velocity, 0},
        {EventKind::PolyAftertouch, POLY_AFTERTOUCH_PRESSURE, "-1", INVALID_VELOCITY, velocity, 63},
        {EventKind::PolyAftertouch, POLY_AFTERTOUCH_NOTE, "", INVALID_PITCH, pitch, 60, 11},
        {EventKind::ProgramChange, PROGRAM_TIME, "-5", INVALID_EVENT_TIME, time, 0},
        {EventKind::ProgramChange, PROGRAM_TIME, "1.5", nullptr, time, 720},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << TemplateOf(c.kind) << " " << c.item << " \"" << c.text
                                        << "\" octave " << c.octave);
        EventValues values;
        // Starting values that the refused duration and controller cases expect to find again, 240
        // and 5.
        values.duration = 240;
        values.value = 5;
        // Boxes pile up over the whole table, so each case compares with the count at its own
        // start.
        const std::size_t before = Boxes().size();
        const int result = Run(c.kind, values, [&c](HWND d) {
            if (c.octave < 0) {
                SetText(d, c.item, c.text);
                return;
            }
            // Pitch cases choose from two lists, and the octave list depends on which dialog the
            // name list belongs to.
            const int octaves = c.item == NOTE_NAME ? NOTE_OCTAVE : POLY_AFTERTOUCH_OCTAVE;
            // A pitch is 12 times the octave plus the name's index. Octave 11 with C gives 132;
            // octave 10 with G, index 7, gives 127, the highest allowed; octave 10 with G sharp,
            // index 8, gives 128 and is refused.
            const int name = c.octave == 11 ? 0 : c.written == 127 ? 7 : 8;
            vell::testing::ChooseDlgListItem(d, c.item, name);
            vell::testing::ChooseDlgListItem(d, octaves, c.octave);
        });
        if (c.refusal) {
            ASSERT_EQ(Boxes().size(), before + 1);
            EXPECT_EQ(Boxes().back().text, c.refusal);
            EXPECT_EQ(Boxes().back().caption, "Error!");
            // In Win32 this icon is two bits, 0x30, which the hand (0x10) and the question mark
            // (0x20) each share in part, so the whole mask is compared.
            EXPECT_EQ(Boxes().back().flags & MB_ICONEXCLAMATION, MB_ICONEXCLAMATION);
            EXPECT_EQ(result, ID_CANCEL);
        } else {
            EXPECT_EQ(Boxes().size(), before);
            EXPECT_EQ(result, ID_OK);
        }
        EXPECT_EQ(c.field(values), c.written) << "written back only when every check passed";
    }
}

TEST_F(EventDialogTest, FieldsLeftAsShownKeepTheirTicksAndTheTimeFieldsHaveTheirLengths) {
    EventValues values;
    // 1001 / 480 is 2.085, and the 7 ticks below are 0.0146 of a beat. Reading the rounded texts
    // back would give 1003 and 4, so a field whose text is unchanged must keep its ticks.
    values.time = 1001;  // shows "2.09"
    values.duration = 7;
    Run(EventKind::Note, values, [&](HWND d) {
        EXPECT_EQ(GetDlgItemString(d, NOTE_TIME), "2.09");
        EXPECT_EQ(GetDlgItemString(d, NOTE_DURATION), "0.01");
        // A change elsewhere proves that OK did write back, and that the time and duration were
        // kept rather than skipped with the rest.
        SetText(d, NOTE_VELOCITY, "10");
    });
    EXPECT_EQ(values.time, 1001);
    EXPECT_EQ(values.duration, 7);
    EXPECT_EQ(values.velocity, 10);
    // Typed into, the field is the whole part of division x value.
    Run(EventKind::Note, values, [](HWND d) { SetText(d, NOTE_TIME, "2.09"); });
    EXPECT_EQ(values.time, 1001) << "the same text as shown";
    // The same number in a different text counts as typed: 2.09 x 480 is 1003.2, cut to 1003.
    Run(EventKind::Note, values, [](HWND d) { SetText(d, NOTE_TIME, "2.090"); });
    EXPECT_EQ(values.time, 1003);

    // Typed keys stop at 8 characters in the Program Change time: "00000001" of "000000015".
    onDialog[DIALOG_PROGRAM_CHANGE] = [](HWND d) {
        const HWND field = GetDlgItem(d, PROGRAM_TIME);
        // Keys are injected one by one because an edit control's length limit holds for typing,
        // not for text set by a message. The field is emptied first so that all eight places are
        // free.
        SetDlgItemText(d, PROGRAM_TIME, "");
        SetFocus(field);
        // For digits the character code is also the virtual key code, so key[0] serves as the key.
        for (const char* key : {"0", "0", "0", "0", "0", "0", "0", "1", "5"})
            vell::testing::InjectKey(field, static_cast<UINT>(key[0]), false, false, false, key);
        const HWND ok = GetDlgItem(d, ID_OK);
        RECT r;
        // OK is pressed at its middle with the mouse, so the typed text goes through the same path
        // as a user's.
        GetClientRect(ok, &r);
        vell::testing::InjectMousePress(ok, r.right / 2, r.bottom / 2, 1);
        vell::testing::InjectMouseRelease(ok, r.right / 2, r.bottom / 2, 1);
    };
    // Called directly, since Run would replace the handler above with its own.
    EXPECT_EQ(RunEventDialog(frame, EventKind::ProgramChange, values, kDivision), ID_OK);
    // "00000001" is one beat, 480 ticks; had the ninth key been taken, 15 beats would give 7200.
    EXPECT_EQ(values.time, kDivision);
}

TEST_F(EventDialogTest, HelpEndsTheDialogWithoutWritingBackExceptInTheAftertouchDialogs) {
    EventValues values;
    onDialog[DIALOG_TEMPO_EVENT] = [](HWND d) {
        SetText(d, TEMPO_BPM, "200");
        vell::testing::ClickDlgItem(d, ID_HELP);
    };
    EXPECT_EQ(RunEventDialog(frame, EventKind::Tempo, values, kDivision), ID_HELP);
    EXPECT_EQ(values.tempo, 120);
    // Here the help button has its own ID and leaves the dialog open, so the same handler can
    // still type a pressure and end with OK.
    onDialog[DIALOG_CHANNEL_AFTERTOUCH] = [](HWND d) {
        vell::testing::ClickDlgItem(d, AFTERTOUCH_HELP);  // nothing happens
        SetText(d, CHANNEL_AFTERTOUCH_PRESSURE, "9");
        Ok(d);
    };
    EXPECT_EQ(RunEventDialog(frame, EventKind::ChannelAftertouch, values, kDivision), ID_OK);
    EXPECT_EQ(values.velocity, 9);
}

TEST_F(EventDialogTest, ProgramChangeListsTheChannelsNamesAndKeepsTheOfferedProgramWithoutAChoice) {
    // The map is given the addresses of both sets. They are declared before it and so outlive it
    // and the dialogs that use it.
    PatchSet drums;
    drums.name = "Drums";
    drums.isPercussion = 1;
    SetName(drums, 36, "Kick");
    PatchSet organ;
    organ.name = "Organ";
    SetName(organ, 1, "Drawbar");
    PatchMap map;
    map.Assign(9, &drums);
    map.Assign(2, &organ);
    EventValues values;
    values.channel = 2;
    values.program = 42;
    std::vector<std::string> shown;
    const auto item = [](HWND d, int index) {
        // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT also writes; that null
        // lands on the string's own terminator.
        std::string text(
            static_cast<std::size_t>(SendDlgItemMessage(d, PROGRAM_LIST, LB_GETTEXTLEN, index, 0)),
            '\0');
        SendDlgItemMessage(d, PROGRAM_LIST, LB_GETTEXT, index,
                           reinterpret_cast<LPARAM>(text.data()));
        return text;
    };
    onDialog[DIALOG_PROGRAM_CHANGE] = [&](HWND d) {
        EXPECT_EQ(SendDlgItemMessage(d, PROGRAM_LIST, LB_GETCOUNT, 0, 0), 128);
        EXPECT_EQ(SendDlgItemMessage(d, PROGRAM_LIST, LB_GETCURSEL, 0, 0), 42);
        // Program 1 has a name in the organ set and 2 has none, so the second line shows its bare
        // number.
        shown = {item(d, 1), item(d, 2)};
        // Changing the channel refills the list with that channel's names and drops the selection,
        // which the LB_ERR check below confirms.
        vell::testing::ChooseDlgListItem(d, PROGRAM_CHANNEL, 9);  // a key map still names
        shown.push_back(item(d, 36));
        shown.push_back(item(d, 37));
        EXPECT_EQ(SendDlgItemMessage(d, PROGRAM_LIST, LB_GETCURSEL, 0, 0), LB_ERR);
        Ok(d);
    };
    // The dialog is built directly because RunEventDialog takes no patch map.
    ProgramChangeDialog dialog(frame, values, kDivision, map);
    EXPECT_EQ(dialog.Execute(), ID_OK);
    EXPECT_EQ(shown, (std::vector<std::string>{"Drawbar", "2", "Kick", "37"}));
    EXPECT_EQ(values.channel, 9);
    EXPECT_EQ(values.program, 42) << "no program chosen: the one offered, never -1";

    onDialog[DIALOG_PROGRAM_CHANGE] = [](HWND d) {
        // The channel comes first: changing it afterwards would clear the program just chosen.
        vell::testing::ChooseDlgListItem(d, PROGRAM_CHANNEL, 0);
        vell::testing::ChooseDlgListItem(d, PROGRAM_LIST, 5);
        Ok(d);
    };
    ProgramChangeDialog again(frame, values, kDivision, map);
    EXPECT_EQ(again.Execute(), ID_OK);
    EXPECT_EQ(values.channel, 0);
    EXPECT_EQ(values.program, 5);
}
