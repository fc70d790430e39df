#!/usr/bin/env bash
# The editing dialogs end to end under a display of their own: each is opened from the
# menu or its key, answered with real X input (xdotool), photographed, and what it did is
# checked in the saved file.
# Usage: velledit_dialogs_e2e.sh VELLEDIT E2E_SCREEN_GRAB   (E2E_KEEP=dir keeps the pictures)
set -euo pipefail

velledit=$(realpath "$1")
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../e2e/e2e_lib.sh"
e2e_begin velledit-dialogs "$(realpath "$2")"

# A dialog's item by its template place: dialog units of its 8-point font are 1.5 pixels.
click_item() {  # window x y width height (dialog units): clicks the middle
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + ($2 + $4 / 2) * 3 / 2)) $((Y + ($3 + $5 / 2) * 3 / 2)) click 1
    sleep 0.2
}
shoot() {  # name
    sleep 0.3
    shot "$1" 0 0 700 560
}
# Opens a menu item by its mnemonics, then waits for the dialog of that caption to take
# the keys; prints its id.
menu_dialog() {  # menu-letter item-letter caption
    local dialog
    open_menu "$1"
    xdotool key "$2"
    dialog=$(window_named "$3")
    focus_on "$dialog" "'$3' did not take the keys"
    echo "$dialog"
}
# The dialog or box has gone and the keys are back with the frame.
dialog_done() {  # id what
    window_closed "$1" "$2"
    focus_on "$frame" "the keys did not come back to the frame ($2)"
}
point_at() {  # x: an insertion point on the top stave
    xdotool mousemove "$1" 176 click 1
    sleep 0.3
}

start_xvfb
export VELLUMTIDE_HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$work/run" && chmod 700 "$work/run"

cd "$work"
"$velledit" >"$work/velledit.log" 2>&1 &
editor_pid=$!
started "$editor_pid"
frame=$(window_named '^Vellumtide Editor for Windows')
palette=$(window_named '^Palette$')

# A one-stave score with four crotchets from the palette; a right click leaves insert mode.
empty=$(dark_pixels 0 60 600 390)
dialog=$(menu_dialog f n '^New File$')
xdotool key Return
dialog_done "$dialog" "New File did not close"
staves() { (( $(dark_pixels 0 60 600 390) > empty + 800 )); }
wait_for 30 "no score view appeared" staves
eval "$(xdotool getwindowgeometry --shell "$palette")"
xdotool mousemove $((X + 41)) 282 click 1
sleep 0.3
for _ in 1 2 3 4; do
    xdotool mousemove 128 176 click 1
    sleep 0.3
done
xdotool mousemove 400 250 click 3
sleep 0.3
# The crotchets now stand at x 137, 161, 185 and 209.

# Edit Chord on the last crotchet: raised with a sharp and made longer.
xdotool mousemove 197 176 mousedown 1 mousemove 210 176 mousemove 221 176 mouseup 1
sleep 0.3
dialog=$(menu_dialog e e '^Edit Chord$')
click_item "$dialog" 60 4 27 15
click_item "$dialog" 126 56 18 15
shoot edit-chord
click_item "$dialog" 20 150 44 14
dialog_done "$dialog" "Edit Chord did not close"

# Tuplet over the first three crotchets: 0 is refused with a message, then 2.
xdotool mousemove 127 176 mousedown 1 mousemove 160 176 mousemove 197 176 mouseup 1
sleep 0.3
dialog=$(menu_dialog g t '^Tuplet$')
shoot tuplet
click_item "$dialog" 198 8 20 12
xdotool key ctrl+a type 0
xdotool key Return
box=$(window_named '^Error!$')
focus_on "$box" "the refusal did not take the keys"
shoot tuplet-refused
xdotool key Return
window_closed "$box" "the refusal did not take Return"
focus_on "$dialog" "the keys did not come back to the Tuplet dialog after the refusal"
shows "$dialog" || fail "the Tuplet dialog closed on 0"
click_item "$dialog" 198 8 20 12
xdotool key ctrl+a type 2
xdotool key Return
dialog_done "$dialog" "Tuplet did not close"

# Rename Staff: a name typed.
point_at 128
dialog=$(menu_dialog s r '^Rename Staff$')
xdotool type --delay 10 Violin
shoot rename-staff
xdotool key Return
dialog_done "$dialog" "Rename Staff did not close"

# Text Above: the dialog is captioned with the kind's name.
point_at 128
dialog=$(menu_dialog t a '^Text Above$')
xdotool type --delay 10 dolce
shoot enter-text
xdotool key Return
dialog_done "$dialog" "Enter Text did not close"

# Time Signature: the numerator's down button, then OK.
point_at 128
dialog=$(menu_dialog b t '^Time Signature$')
click_item "$dialog" 8 10 27 15
shoot time-signature
click_item "$dialog" 8 66 44 14
dialog_done "$dialog" "Time Signature did not close"

# Key Signature on its key: two sharps.
point_at 128
xdotool key ctrl+k
dialog=$(window_named '^Key Signature$')
focus_on "$dialog" "Key Signature did not take the keys"
click_item "$dialog" 8 6 27 15
click_item "$dialog" 8 6 27 15
shoot key-signature
click_item "$dialog" 24 76 44 14
dialog_done "$dialog" "Key Signature did not close"

# Metronome on its key: a longer beat and 120 to the minute.
point_at 128
xdotool key ctrl+m
dialog=$(window_named '^Metronome$')
focus_on "$dialog" "Metronome did not take the keys"
click_item "$dialog" 56 8 27 15
click_item "$dialog" 56 8 27 15
click_item "$dialog" 154 22 26 12
xdotool key ctrl+a type 120
shoot metronome
xdotool key Return
dialog_done "$dialog" "Metronome did not close"

# Transpose the whole piece (nothing selected after a click above the stave): three up.
xdotool mousemove 300 90 click 1
sleep 0.3
open_menu g
xdotool key Up Up Up Return
dialog=$(window_named '^Transpose Whole Piece$')
focus_on "$dialog" "Transpose did not take the keys"
for _ in 1 2 3; do click_item "$dialog" 8 8 20 14; done
shoot transpose
click_item "$dialog" 8 32 44 14
dialog_done "$dialog" "Transpose did not close"

# Add Staff: the list opened and "Last" chosen with the keys.
dialog=$(menu_dialog s s '^Add Staff$')
shoot add-staff
click_item "$dialog" 66 8 96 12
xdotool key Down Return
sleep 0.3
xdotool key Return
dialog_done "$dialog" "Add Staff did not close"
# Delete Staff asks; No keeps it.
point_at 128
open_menu s
xdotool key d Return  # "d" is also Disconnect's letter: it only moves to the item
box=$(window_named '^Confirm$')
focus_on "$box" "the question did not take the keys"
shoot delete-staff-question
xdotool key n
dialog_done "$box" "the question did not take No"

shoot after-all

# Save as, and read back what the dialogs did.
dialog=$(menu_dialog f a '^Save File as$')
xdotool key ctrl+a type --delay 10 "$work/dialogs.vlm"
xdotool key Return
for _ in $(seq 300); do [[ -s $work/dialogs.vlm ]] && break; sleep 0.1; done
[[ -s $work/dialogs.vlm ]] || fail "the score was not saved"
score=$(tr -d '\r' <"$work/dialogs.vlm")
expect() {  # pattern what
    grep -qE "$1" <<<"$score" || fail "$2 not in the saved score"
}
expect '^Staves 2$' "a second stave"
expect '^Name Violin$' "the new name"
expect '^Name unnamed$' "the added stave, last"
expect '^	String dolce$' "the text"
expect '^	Indication 3 4$' "the 3/4 time signature"
expect '^	Key Name D  maj / B  min$' "the two-sharp key"
expect '^	Minim 120$' "the metronome mark"
expect '^	3 Tupled 32 3$' "the tuplet of three in the time of two"
expect '^: Dotted crotchet ' "the lengthened chord"
kill -0 "$editor_pid" 2>/dev/null || fail "velledit ended"
echo "PASS: nine dialogs and two boxes answered with real input"
