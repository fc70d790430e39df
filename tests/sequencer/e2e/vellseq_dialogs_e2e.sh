#!/usr/bin/env bash
# End to end under a display of its own, with real X input (xdotool): the sequencer's
# device, patch set, play time, mixer, preference, About and pattern library dialogs and
# their message boxes are shown and answered; a CSound score that cannot be written says
# so; and a track copied in one vellseq is pasted in a second one through the clipboard.
# Usage: vellseq_dialogs_e2e.sh VELLSEQ VELLUMTIDE E2E_SCREEN_GRAB EXAMPLES_DIR
#   (E2E_KEEP=dir keeps the screenshots and logs there)
set -euo pipefail

vellseq=$(realpath "$1")
tool=$(realpath "$2")
examples=$(realpath "$4")
first_pid=""
second_pid=""

# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../e2e/e2e_lib.sh"
e2e_begin vellseq-dialogs-e2e "$(realpath "$3")"

title='Vellumtide Sequencer for Windows 1\.0 \(alpha\)'
# Clicks the middle of a dialog item given in dialog units (x, y, width, height) of a
# dialog placed at (ox, oy) dialog units: without a window manager a dialog's client area
# starts 19 pixels down, and a dialog unit of 8-point "MS Sans Serif" is 1.5 pixels.
click_du() {
    local x=$1 y=$2 w=$3 h=$4 ox=${5:-0} oy=${6:-0}
    xdotool mousemove $(((ox + x) * 3 / 2 + w * 3 / 4)) $((19 + (oy + y) * 3 / 2 + h * 3 / 4)) click 1
    sleep 0.3
}
# Waits for a dialog, lets it draw and photographs it.
dialog_shown() {
    window_named "^$1\$" >/dev/null
    sleep 0.4
    shot "$2"
}
# Answers the message box captioned `caption` with `keys`, after photographing it.
answer_box() {
    local caption=$1 name=$2 box
    shift 2
    box=$(window_named "^$caption\$")
    sleep 0.3
    shot "$name"
    xdotool windowfocus --sync "$box" key "$@"
    window_gone "^$caption\$"
}
note_count() { "$tool" dump --one-point "$1" | grep -cE ' 9[0-9A-F] ' || true; }

start_xvfb
export XDG_RUNTIME_DIR=$work/run VELLUMTIDE_MIDI_API=none
export VELLUMTIDE_MIDI_CAPTURE=$work/capture.txt
unset VELLUMTIDE_MIDI_SCRIPT
# Each program its own settings and link directory, as two users' would be.
for who in first second; do
    mkdir -p "$work/$who/run" "$work/$who/home" "$work/$who/seq"
    chmod 700 "$work/$who/run"
    printf '[Common Defaults]\nSeqDir=%s\n[Seq Defaults]\nShowToolBar=1\nOutputDevice=0\nInputDevice=0\n' \
        "$work/$who/seq" >"$work/$who/home/VELL.INI"
done
cp "$examples/chorale.mid" "$work/"
# A pattern library is a MIDI file of its own: beside the song, it is offered with it.
cp "$examples/chorale.mid" "$work/chorale.plb"
cp "$examples/chorale.mid" "$work/lib.plb"
# A score whose file cannot be made: its name is a link into a folder that is not there.
ln -s "$work/missing/chorale.sco" "$work/chorale.sco"
cd "$work"

VELLUMTIDE_HOME=$work/first/home XDG_RUNTIME_DIR=$work/first/run \
    "$vellseq" chorale.mid >"$work/first.log" 2>&1 &
first_pid=$!
started "$first_pid"
frame=$(window_named '^'"$title"' - \[.*chorale.mid\]$')
answer_box 'Open File' box-offer-library alt+y

# 1. MIDI Setup and an output device's capabilities.
menu_item "$frame" m 0
dialog_shown 'MIDI Setup' dialog-700
click_du 134 112 120 14
dialog_shown 'MIDI Output Device Capabilities' dialog-720
xdotool key Return
window_gone '^MIDI Output Device Capabilities$'
click_du 58 134 44 14  # Cancel
window_gone '^MIDI Setup$'

# 2. A new patch set named through its dialogs, written to SeqDir, then deleted.
menu_item "$frame" m 1
dialog_shown 'Patch Set List' dialog-890
click_du 144 26 48 14  # New...
dialog_shown 'Patch Set' dialog-870
click_du 70 6 142 12
xdotool key ctrl+a type --delay 10 "Strings"
xdotool mousemove 60 151 click --repeat 2 --delay 80 1  # line 5
dialog_shown 'Edit Patch Name' dialog-880
click_du 8 34 184 12
xdotool key ctrl+a type --delay 10 "Violin"
xdotool key Return
window_gone '^Edit Patch Name$'
click_du 164 40 48 14  # OK
window_gone '^Patch Set$'
written=$(grep -l 'Strings' "$work"/first/seq/pset*.pat 2>/dev/null || true)
[[ -n $written ]] || fail "the new set was not written to SeqDir"
tr -d '\r' <"$written" | grep -q $'^5\tViolin$' || fail "the set's file lacks the name typed"
shot dialog-890-new
xdotool mousemove 60 64 click 1  # the third line, the new set
sleep 0.3
click_du 144 62 48 14  # Delete
answer_box 'Delete Patch Set\?' box-delete-set alt+y
[[ -e $written ]] && fail "Delete left the set's file"
click_du 144 8 48 14  # OK
window_gone '^Patch Set List$'

# 3. The patch map, and the initial patches by name.
menu_item "$frame" m 2
dialog_shown 'Patch Map' dialog-900
click_du 58 142 44 14  # Cancel
window_gone '^Patch Map$'
menu_item "$frame" m 3
dialog_shown 'Initial Patches' dialog-930
xdotool key Return
window_gone '^Initial Patches$'

# 4. Set Play Times refuses a start past what a tick holds, then takes one.
menu_item "$frame" m 4
dialog_shown 'Set Play Times' dialog-950
click_du 8 10 50 10  # Beginning off
click_du 62 8 70 12
xdotool key ctrl+a type --delay 10 "1e12"
xdotool key Return
answer_box 'Error!' box-invalid-start Return
xdotool search --name '^Set Play Times$' >/dev/null || fail "the refusal closed the dialog"
click_du 62 8 70 12
xdotool key ctrl+a type --delay 10 "2"
xdotool key Return
window_gone '^Set Play Times$'

# 5. The mixer: channel 3 a page down, then OK.
menu_item "$frame" m 6
dialog_shown 'Vellumtide Mixer' dialog-5000
click_du 72 90 10 20  # below the thumb of channel 3
shot dialog-5000-moved
click_du 8 162 44 14  # OK
window_gone '^Vellumtide Mixer$'

# 6. Preferences: a directory that is not there, the font dialog, then Cancel.
menu_item "$frame" o 1
dialog_shown 'Vellumtide Sequencer Preferences' dialog-730
click_du 8 18 224 12
xdotool key ctrl+a type --delay 10 "$work/nowhere"
xdotool key Return
answer_box 'Invalid Directory' box-invalid-directory Return
click_du 116 124 100 14  # Track List Font
dialog_shown 'Select Font' dialog-font
xdotool key Escape
window_gone '^Select Font$'
click_du 58 146 44 14  # Cancel
window_gone '^Vellumtide Sequencer Preferences$'

# 7. About.
xdotool windowfocus --sync "$frame" key alt+h
sleep 0.3
xdotool key Return
dialog_shown 'About Vellumtide Sequencer' dialog-600
xdotool key Return
window_gone '^About Vellumtide Sequencer$'

# 8. A CSound score where no file can be made says so.
menu_item "$frame" o 2
save=$(window_named '^Save File as$')
sleep 0.5
shot save-csound
xdotool windowfocus --sync "$save" key Return  # the name offered, chorale.sco
answer_box 'File Error' box-csound-error Return

# 9. The pattern library offered with the song: the Delete dialog lists it; a Load whose
# No would empty the changed library asks to save it first, and Cancel keeps it. With a
# track selected no item of the menu is greyed (a greyed one is passed over).
xdotool mousemove 50 115 click 1
sleep 0.3
menu_item "$frame" p 4
dialog_shown 'Delete Pattern' dialog-965
click_du 115 58 43 14 18 18  # Cancel
window_gone '^Delete Pattern$'
menu_item "$frame" p 0
open=$(window_named '^Open a file$')
sleep 0.5
xdotool windowfocus --sync "$open" key ctrl+a type --delay 1 "lib.plb"
sleep 0.3
shot open-typed
xdotool key Return
answer_box 'Load Patterns' box-merge alt+n
answer_box "$title" box-save-patterns Escape

# 10. A track copied in this vellseq is pasted into a second one.
VELLUMTIDE_HOME=$work/second/home XDG_RUNTIME_DIR=$work/second/run \
    "$vellseq" >"$work/second.log" 2>&1 &
second_pid=$!
started "$second_pid"
second=$(window_named '^'"$title"'$')
sleep 0.5
menu_item "$second" f 0  # New
second=$(window_named '^'"$title"' - \[Unnamed\]$')
xdotool windowraise "$frame"
sleep 0.3
xdotool mousemove 50 115 click 1  # track 1
sleep 0.3
xdotool windowfocus --sync "$frame" key ctrl+c
sleep 0.5
xdotool windowraise "$second"
sleep 0.3
xdotool windowfocus --sync "$second" key ctrl+v
sleep 0.5
shot pasted
menu_item "$second" f 4  # Save as
save=$(window_named '^Save File as$')
sleep 0.5
xdotool windowfocus --sync "$save" key ctrl+a type --delay 10 "$work/pasted.mid"
xdotool key Return
for _ in $(seq 50); do [[ -s $work/pasted.mid ]] && break; sleep 0.1; done
[[ -s $work/pasted.mid ]] || fail "the second sequencer saved nothing"
tracks=$("$tool" dump pasted.mid | head -1 | sed -n 's/.*, \([0-9]*\) tracks,.*/\1/p')
[[ $tracks == 2 ]] || fail "the second sequencer holds $tracks tracks, not its own and the pasted one"
expected=$("$tool" dump --one-point chorale.mid | awk '/^track/ {t++} t == 2' | grep -cE ' 9[0-9A-F] ' || true)
pasted=$(note_count pasted.mid)
(( pasted == expected && pasted > 0 )) || fail "$pasted notes pasted of track 1's $expected"

# 11. Exit offers the changed pattern library; Yes writes it, then the program ends.
exit_program() {
    xdotool windowraise "$1"
    xdotool windowfocus --sync "$1" key alt+f
    sleep 0.3
    xdotool key x
}
exit_program "$frame"
answer_box "$title" box-exit-save-patterns alt+y
for _ in $(seq 100); do kill -0 "$first_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first_pid" 2>/dev/null && fail "the first vellseq did not exit"
wait "$first_pid" || fail "the first vellseq exited with an error"
ended "$first_pid"
"$tool" dump chorale.plb | grep -q '"Len: ' || fail "Exit did not save the pattern library"
exit_program "$second"
for _ in $(seq 100); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$second_pid" 2>/dev/null && fail "the second vellseq did not exit"
wait "$second_pid" || fail "the second vellseq exited with an error"
ended "$second_pid"
echo "PASS: every dialog shown and answered, $pasted notes pasted between two sequencers, the library saved at Exit"
