#!/usr/bin/env bash
# End to end under a display of its own, with real X input (xdotool): the event list of
# chorale.mid's track 1 inserts an event through each event dialog of the Event menu, the
# refusals of the Note dialog and of Tempo Event outside track 0 are shown and answered,
# a line is copied and pasted at a time chosen in Select Time, and Save as writes a file
# that reads back to the track with exactly those events added.
# Usage: event_dialogs_e2e.sh VELLSEQ VELLUMTIDE E2E_SCREEN_GRAB EXAMPLES_DIR
#   (E2E_KEEP=dir keeps the screenshots and logs there)
set -euo pipefail

vellseq=$(realpath "$1")
tool=$(realpath "$2")
examples=$(realpath "$4")

# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../e2e/e2e_lib.sh"
e2e_begin vellseq-event-dialogs-e2e "$(realpath "$3")"

title='Vellumtide Sequencer for Windows 1\.0 \(alpha\)'
# Clicks the middle of a dialog item given in dialog units (1.5 pixels each here), in a
# dialog shown at the top left below its 19-pixel caption.
click_du() {
    local x=$1 y=$2 w=$3 h=$4
    xdotool mousemove $((x * 3 / 2 + w * 3 / 4)) $((19 + y * 3 / 2 + h * 3 / 4)) click 1
    sleep 0.3
}
# The event dialogs' rows: a control at x 60, row r at y 8 + 16 r.
field() { click_du 60 $((8 + 16 * $1)) "${2:-60}" 12; }
dialog_shown() {
    window_named "^$1\$" >/dev/null
    sleep 0.4
    shot "$2"
}
answer_box() {
    local caption=$1 name=$2 box
    shift 2
    box=$(window_named "^$caption\$")
    sleep 0.3
    shot "$name"
    xdotool windowfocus --sync "$box" key "$@"
}
# Item `index` of the Event menu (Modify, Text, Tempo, Note, Controller, Channel
# Aftertouch, Polyphonic Aftertouch, Program Change, Pitch Change).
event_menu() { menu_item "$frame" v "$1"; }
events_of_track() {  # track number as the tool counts them
    "$tool" dump --one-point "$1" | awk -v t="$2" '/^track / { on = ($2 == t ",") ; next } on'
}

start_xvfb
export VELLUMTIDE_HOME=$work/home XDG_RUNTIME_DIR=$work/run
export VELLUMTIDE_MIDI_CAPTURE=$work/capture.txt VELLUMTIDE_MIDI_API=none
unset VELLUMTIDE_MIDI_SCRIPT
mkdir -p "$work/run" "$work/home" && chmod 700 "$work/run"
printf '[Seq Defaults]\nShowToolBar=1\nOutputDevice=0\nInputDevice=0\n' >"$work/home/VELL.INI"
cp "$examples/chorale.mid" "$work/"
cd "$work"

"$vellseq" chorale.mid >"$work/vellseq.log" 2>&1 &
seq_pid=$!
started "$seq_pid"
frame=$(window_named '^'"$title"' - \[.*chorale.mid\]$')
sleep 0.5

# 1. Track 1's event list (its line clicked, then Ctrl+E); Home and Down select its second
# line, the note at 0, which Ctrl+C copies.
xdotool mousemove 50 115 click 1
sleep 0.3
xdotool windowfocus --sync "$frame" key ctrl+e
sleep 1
xdotool key Home Down
sleep 0.3
xdotool key ctrl+c
sleep 0.3

# 2. Text Event at the selected line's time, before it: a marker "Coda".
event_menu 1
dialog_shown 'Text Event' dialog-810
field 1 80
xdotool key End Up Return  # the kinds' list: Cue Point, then one up, Text Marker
sleep 0.3
field 2 150
xdotool type --delay 20 "Coda"
shot dialog-810-typed
xdotool key Return
window_gone '^Text Event$'

# 3. Tempo Event outside track 0 is refused.
event_menu 2
answer_box 'Error!' box-tempo-track Return
window_gone '^Error!$'

# 4. Note Event: C in octave 11 is no MIDI pitch; octave 10 is, C 10 = 120.
event_menu 3
dialog_shown 'Note Event' dialog-800
field 2 40
xdotool key End Return
sleep 0.3
xdotool key Return
answer_box 'Error!' box-invalid-pitch Return
window_gone '^Error!$'
xdotool search --name '^Note Event$' >/dev/null || fail "the refusal closed the Note dialog"
field 2 40
xdotool key Up Return
sleep 0.3
field 4 40
xdotool key ctrl+a type --delay 20 "100"
shot dialog-800-fixed
xdotool key Return
window_gone '^Note Event$'

# 5. Controller Change: controller 7, value 101.
event_menu 4
dialog_shown 'Controller Change Event' dialog-830
field 2 40
xdotool key ctrl+a type --delay 20 "7"
field 3 40
xdotool key ctrl+a type --delay 20 "101"
xdotool key Return
window_gone '^Controller Change Event$'

# 6. Channel Aftertouch with pressure 50; its Help does nothing.
event_menu 5
dialog_shown 'Channel Aftertouch' dialog-840
click_du 108 60 44 14  # Help
xdotool search --name '^Channel Aftertouch$' >/dev/null || fail "Help closed the dialog"
field 2 40
xdotool key ctrl+a type --delay 20 "50"
xdotool key Return
window_gone '^Channel Aftertouch$'

# 7. Polyphonic Aftertouch as offered: the note last given (120), the pressure 50.
event_menu 6
dialog_shown 'Polyphonic Aftertouch' dialog-850
xdotool key Return
window_gone '^Polyphonic Aftertouch$'

# 8. Program Change: another channel empties the choice; OK keeps the program offered.
event_menu 7
dialog_shown 'Program Change Event' dialog-910
field 1 40
xdotool key Down Return
sleep 0.3
shot dialog-910-channel
xdotool key Return
window_gone '^Program Change Event$'

# 9. No line is selected since the last insert refreshed the list: Paste asks for the
# time, beat 2.
xdotool key ctrl+v
dialog_shown 'Select Time' dialog-920
field 0
xdotool key ctrl+a type --delay 20 "2"
xdotool key Return
window_gone '^Select Time$'
sleep 0.5
shot list-after

# 10. Save as, and the file read back: the track with exactly the new events.
menu_item "$frame" f 4
save=$(window_named '^Save File as$')
sleep 0.5
xdotool windowfocus --sync "$save" key ctrl+a type --delay 10 "$work/saved.mid"
xdotool key Return
for _ in $(seq 50); do [[ -s $work/saved.mid ]] && break; sleep 0.1; done
[[ -s $work/saved.mid ]] || fail "Save as wrote nothing"
# Each event as "time status data...": the original ones, then exactly the new ones.
timed() { events_of_track "$1" 2 | awk '{ $2 = ""; print }'; }
timed chorale.mid >"$work/original.txt"
timed saved.mid >"$work/saved.txt"
{
    cat "$work/original.txt"
    printf '%s\n' '0  FF 06 "Coda"' '0  90 78 64 dur 160' '0  B0 07 65' '0  D0 32' \
        '0  A0 78 32' '0  C1 00' '320  90 47 40 dur 160'
} | sort >"$work/expected.txt"
sort "$work/saved.txt" | diff "$work/expected.txt" - >"$work/diff.txt" ||
    fail "the saved track is not the original with exactly the new events: $(cat "$work/diff.txt")"
# The marker went in before the selected note, the rest after the events at 0.
sed -n 2,3p "$work/saved.txt" | tr '\n' '|' | grep -qF '0  FF 06 "Coda"|0  90 47 40 dur 160|' ||
    fail "the marker is not before the selected line: $(head -4 "$work/saved.txt")"
echo "PASS: every event dialog shown and answered; the saved track holds exactly the new events"
