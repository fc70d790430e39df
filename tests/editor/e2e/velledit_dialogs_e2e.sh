#!/usr/bin/env bash
# The editing dialogs end to end under a display of their own: each is opened from the
# menu or its key, answered with real X input (xdotool), photographed, and what it did is
# checked in the saved file.
# Usage: velledit_dialogs_e2e.sh VELLEDIT E2E_SCREEN_GRAB   (E2E_KEEP=dir keeps the pictures)
set -euo pipefail

velledit=$(realpath "$1")
grab=$(realpath "$2")
work=$(mktemp -d /tmp/velledit-dialogs-XXXXXX)
xvfb_pid=""
editor_pid=""

cleanup() {
    if [[ -n $editor_pid ]]; then
        kill "$editor_pid" 2>/dev/null || true
        for _ in $(seq 30); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$editor_pid" 2>/dev/null || true
    fi
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    if [[ -n ${E2E_KEEP:-} ]]; then
        mkdir -p "$E2E_KEEP"
        cp "$work"/*.png "$work"/*.log "$work"/*.vlm "$E2E_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [[ -n ${DISPLAY:-} ]] && "$grab" "$work/failure.png" 0 0 1024 768 >/dev/null 2>&1
    exit 1
}

window_named() {  # pattern: waits up to 20 s, prints the id
    local id=""
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [[ -n $id ]] && { echo "$id"; return 0; }
        sleep 0.1
    done
    fail "no window named '$1'"
}
window_gone() {  # id what
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '' 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    fail "$2"
}

# A dialog's item by its template place: dialog units of its 8-point font are 1.5 pixels.
click_item() {  # window x y width height (dialog units): clicks the middle
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + ($2 + $4 / 2) * 3 / 2)) $((Y + ($3 + $5 / 2) * 3 / 2)) click 1
    sleep 0.2
}
shoot() {  # name
    sleep 0.3
    "$grab" "$work/$1.png" 0 0 700 560 >/dev/null
}
# Opens a menu item by its mnemonics, then waits for the dialog of that caption.
menu_dialog() {  # menu-letter item-letter caption
    xdotool key "alt+$1"
    sleep 0.3
    xdotool key "$2"
    window_named "$3"
}
point_at() {  # x: an insertion point on the top stave
    xdotool mousemove "$1" 176 click 1
    sleep 0.3
}

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export VELLUMTIDE_HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p "$work/run" && chmod 700 "$work/run"
if [[ ${LSAN_OPTIONS:-} == *suppressions=* ]]; then
    given=${LSAN_OPTIONS##*suppressions=}
    given=${given%%:*}
    { cat "$given" 2>/dev/null || true; echo "leak:libdbus-1.so"; } >"$work/lsan.supp"
    export LSAN_OPTIONS="${LSAN_OPTIONS/suppressions=$given/suppressions=$work/lsan.supp}"
fi

cd "$work"
"$velledit" >"$work/velledit.log" 2>&1 &
editor_pid=$!
frame=$(window_named '^Vellumtide Editor for Windows')
palette=$(window_named '^Palette$')
sleep 0.5

# A one-stave score with four crotchets from the palette; a right click leaves insert mode.
dialog=$(menu_dialog f n '^New File$')
xdotool key Return
window_gone "$dialog" "New File did not close"
sleep 0.5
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
window_gone "$dialog" "Edit Chord did not close"

# Tuplet over the first three crotchets: 0 is refused with a message, then 2.
xdotool mousemove 127 176 mousedown 1 mousemove 160 176 mousemove 197 176 mouseup 1
sleep 0.3
dialog=$(menu_dialog g t '^Tuplet$')
shoot tuplet
click_item "$dialog" 198 8 20 12
xdotool key ctrl+a type 0
xdotool key Return
box=$(window_named '^Error!$')
shoot tuplet-refused
xdotool key Return
window_gone "$box" "the refusal did not take Return"
xdotool search --onlyvisible --name '^Tuplet$' >/dev/null || fail "the Tuplet dialog closed on 0"
click_item "$dialog" 198 8 20 12
xdotool key ctrl+a type 2
xdotool key Return
window_gone "$dialog" "Tuplet did not close"

# Rename Staff: a name typed.
point_at 128
dialog=$(menu_dialog s r '^Rename Staff$')
xdotool type --delay 10 Violin
shoot rename-staff
xdotool key Return
window_gone "$dialog" "Rename Staff did not close"

# Text Above: the dialog is captioned with the kind's name.
point_at 128
dialog=$(menu_dialog t a '^Text Above$')
xdotool type --delay 10 dolce
shoot enter-text
xdotool key Return
window_gone "$dialog" "Enter Text did not close"

# Time Signature: the numerator's down button, then OK.
point_at 128
dialog=$(menu_dialog b t '^Time Signature$')
click_item "$dialog" 8 10 27 15
shoot time-signature
click_item "$dialog" 8 66 44 14
window_gone "$dialog" "Time Signature did not close"

# Key Signature on its key: two sharps.
point_at 128
xdotool key ctrl+k
dialog=$(window_named '^Key Signature$')
click_item "$dialog" 8 6 27 15
click_item "$dialog" 8 6 27 15
shoot key-signature
click_item "$dialog" 24 76 44 14
window_gone "$dialog" "Key Signature did not close"

# Metronome on its key: a longer beat and 120 to the minute.
point_at 128
xdotool key ctrl+m
dialog=$(window_named '^Metronome$')
click_item "$dialog" 56 8 27 15
click_item "$dialog" 56 8 27 15
click_item "$dialog" 154 22 26 12
xdotool key ctrl+a type 120
shoot metronome
xdotool key Return
window_gone "$dialog" "Metronome did not close"

# Transpose the whole piece (nothing selected after a click above the stave): three up.
xdotool mousemove 300 90 click 1
sleep 0.3
xdotool key alt+g
sleep 0.3
xdotool key Up Up Up Return
dialog=$(window_named '^Transpose Whole Piece$')
for _ in 1 2 3; do click_item "$dialog" 8 8 20 14; done
shoot transpose
click_item "$dialog" 8 32 44 14
window_gone "$dialog" "Transpose did not close"

# Add Staff: the list opened and "Last" chosen with the keys.
dialog=$(menu_dialog s s '^Add Staff$')
shoot add-staff
click_item "$dialog" 66 8 96 12
xdotool key Down Return
sleep 0.3
xdotool key Return
window_gone "$dialog" "Add Staff did not close"
sleep 0.5
# Delete Staff asks; No keeps it.
point_at 128
xdotool key alt+s
sleep 0.3
xdotool key d Return  # "d" is also Disconnect's letter: it only moves to the item
box=$(window_named '^Confirm$')
shoot delete-staff-question
xdotool key n
window_gone "$box" "the question did not take No"

shoot after-all

# Save as, and read back what the dialogs did.
dialog=$(menu_dialog f a '^Save File as$')
sleep 0.5
xdotool key ctrl+a type --delay 10 "$work/dialogs.vlm"
xdotool key Return
for _ in $(seq 50); do [[ -s $work/dialogs.vlm ]] && break; sleep 0.1; done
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
