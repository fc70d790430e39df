#!/usr/bin/env bash
# End to end under a display of its own, with real X input (xdotool) and no scripted answers:
# a damaged file's failure box answered by Return and by a click; a 3-stave score created,
# saved, filled with notes from the palette and saved again; a 2-stave score edited with
# Delete, Undo and Redo (and no Undo behind an open menu) and saved; then Exit of the modified
# score asks, Cancel keeps the editor running, and No exits without saving.
# Usage: velledit_e2e.sh VELLEDIT E2E_SCREEN_GRAB   (E2E_KEEP=dir keeps the screenshots there)
set -euo pipefail

velledit=$(realpath "$1")
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "$0")/../../e2e/e2e_lib.sh"
e2e_begin velledit-e2e "$(realpath "$2")"

start_xvfb
export VELLUMTIDE_HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$work/run" && chmod 700 "$work/run"

cd "$work"
echo garbage >"$work/damaged.vlm"
"$velledit" >"$work/velledit.log" 2>&1 &
editor_pid=$!
started "$editor_pid"
frame=$(window_named '^Vellumtide Editor for Windows')
palette=$(window_named '^Palette$')

known=$(shown_windows | tr '\n' ' ')

# File > Open... the damaged file: "File failed to load", answered with Return. No
# windowfocus anywhere: after each box or dialog the keys come back to the frame.
open_damaged() {
    open_menu f
    xdotool key o
    local dialog
    dialog=$(window_named '^Open a file$')
    focus_on "$dialog" "the Open dialog did not take the keys"
    sleep 0.3
    shot open-dialog
    xdotool key ctrl+a type --delay 10 "$work/damaged.vlm"
    xdotool key Return
    window_named '^bugger$'
}
# File > Save as... to a name; waits for the file to be written.
save_as() {
    open_menu f
    xdotool key a
    focus_on "$(window_named '^Save File as$')" "the Save as dialog did not take the keys"
    xdotool key ctrl+a type --delay 10 "$1"
    xdotool key Return
    for _ in $(seq 300); do [[ -s $1 ]] && break; sleep 0.1; done
}
# The view is drawn once its staves darken the client area.
view_drawn() {  # dark pixels more than
    for _ in $(seq 300); do
        dark_pixels 0 60 600 390 >"$work/view.count"
        (( $(cat "$work/view.count") > $1 )) && return 0
        sleep 0.1
    done
    fail "no score view appeared"
}

box=$(open_damaged)
focus_on "$box" "the failure box did not take the keys"
sleep 0.3
shot load-failed 0 0 700 570
xdotool key Return
window_closed "$box" "the failure box did not take Return"
focus_on "$frame" "the keys did not come back to the frame after the box"

# Once more, and a click on its OK button (at the box's lower right).
box=$(open_damaged)
focus_on "$box" "the failure box did not take the keys"
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove $((X + WIDTH - 52)) $((Y + HEIGHT - 24)) click 1
window_closed "$box" "the failure box did not take a click on OK"
focus_on "$frame" "the keys did not come back to the frame after the box"
kill -0 "$editor_pid" 2>/dev/null || fail "velledit ended"

# File > New..., 3 staves.
empty=$(dark_pixels 0 60 600 390)
open_menu f
xdotool key n
dialog=$(window_named '^New File$')
focus_on "$dialog" "the New File dialog did not take the keys"
sleep 0.3
shot new-file 0 0 700 570
xdotool key ctrl+a type 3
xdotool key Return
view_drawn $((empty + 2500))
cp "$work/view.count" "$work/before.count"
shot before 0 60 600 390
focus_on "$frame" "the keys did not come back to the frame after New File"

# The first key after the dialog's Return reaches the frame: File > Save as...
save_as "$work/three.vlm"
[[ -s $work/three.vlm ]] || fail "the score was not saved"

# The crotchet tool (fifth from the top), then three clicks into the first bar of the top stave. Without a window
# manager windows have no decorations, so these places are fixed: the view cascades to
# the client's corner below the toolbar.
eval "$(xdotool getwindowgeometry --shell "$palette")"
crotchet_x=$((X + 41))
xdotool mousemove "$crotchet_x" 282 click 1
sleep 0.3
for y in 176 167 190; do
    xdotool mousemove 128 "$y" click 1
    sleep 0.3
done
before=$(cat "$work/before.count")
for _ in $(seq 300); do
    "$grab" "$work/after.png" 0 60 600 390 >"$work/after.count"
    (( $(cat "$work/after.count") > before + 40 )) && break
    sleep 0.1
done
after=$(cat "$work/after.count")
(( after > before + 40 )) || fail "the notes did not show: $before dark pixels before, $after after"

# File > Save, to the name it has now.
open_menu f
xdotool key s
chords=0
for _ in $(seq 300); do
    chords=$(tr -d '\r' <"$work/three.vlm" | grep -c '^: Crotchet ' || true)  # one line per chord
    (( chords == 3 )) && break
    sleep 0.1
done
score=$(tr -d '\r' <"$work/three.vlm")
grep -q '^#!Vellumtide' <<<"$score" || fail "no notation file preamble"
grep -q '^Staves 3$' <<<"$score" || fail "the saved score has not 3 staves"
(( chords == 3 )) || fail "expected 3 crotchets in the saved score, found $chords"
shot saved 0 0 800 570

# Editing and its undo: close the saved score, New with two staves, four crotchets from
# the palette, a drag over the middle two, Delete, Delete again, and the history.
open_menu f
xdotool key c
open_menu f
xdotool key n
dialog=$(window_named '^New File$')
focus_on "$dialog" "the New File dialog did not take the keys"
xdotool key ctrl+a type 2
xdotool key Return
view_drawn $((empty + 1500))
focus_on "$frame" "the keys did not come back to the frame after New File"
xdotool mousemove 400 250 click 3  # no tool: the palette's crotchet, chosen afresh
sleep 0.3
xdotool mousemove "$crotchet_x" 282 click 1
sleep 0.3
# Each click just inside the bar's end adds a crotchet at the stave's end.
for _ in 1 2 3 4; do
    xdotool mousemove 128 176 click 1
    sleep 0.3
done
xdotool mousemove 400 250 click 3
sleep 0.3
ink() {  # dark pixels over the top stave's notes, waiting for a change from $1
    local n
    for _ in $(seq 100); do
        n=$("$grab" "$work/notes.png" 120 140 130 60)
        [[ $n != "${1:-}" ]] && break
        sleep 0.1
    done
    echo "$n"
}
four=$(ink)
shot four 0 0 700 570
# The crotchets stand at x 137, 161, 185 and 209: drag from between the first two to
# between the last two.
xdotool mousemove 149 176 mousedown 1
sleep 0.1
xdotool mousemove 175 176
sleep 0.1
xdotool mousemove 197 176
sleep 0.1
xdotool mouseup 1
sleep 0.3
shot two-selected 0 0 700 570
xdotool key Delete
two=$(ink "$four")
(( two < four )) || fail "Delete took nothing away ($four, then $two dark pixels)"
shot deleted 0 0 700 570
xdotool key Delete
sleep 0.5
again=$(ink)
(( again == two )) || fail "the second Delete changed the stave ($two, then $again)"
xdotool key ctrl+z
back=$(ink "$again")
(( back == four )) || fail "Ctrl+Z did not bring the two crotchets back ($back, not $four)"
xdotool key ctrl+z
three=$(ink "$back")
(( three < four && three > two )) || fail "Ctrl+Z did not take the fourth crotchet ($three)"
shot undone 0 0 700 570
xdotool key ctrl+y
redone=$(ink "$three")
(( redone == four )) || fail "Ctrl+Y did not bring the fourth crotchet back ($redone)"
# An open menu keeps the keys: Ctrl+Z behind the Edit menu does nothing, Escape closes it.
xdotool key alt+e
sleep 0.3
xdotool key ctrl+z
sleep 0.3
xdotool key Escape
sleep 0.5
behind=$(ink)
(( behind == four )) || fail "Ctrl+Z acted behind the open Edit menu ($behind, not $four)"
save_as "$work/two.vlm"
edited=$(tr -d '\r' <"$work/two.vlm" 2>/dev/null || true)
grep -q '^Staves 2$' <<<"$edited" || fail "the edited score has not 2 staves"
kept=$(grep -c '^: Crotchet ' <<<"$edited" || true)
(( kept == 4 )) || fail "expected 4 crotchets in the edited score, found $kept"
xdotool mousemove "$crotchet_x" 282 click 1  # the crotchet tool again for what follows
sleep 0.3

# A fourth note modifies the score: Exit asks, and Cancel keeps the editor and the work.
xdotool mousemove 150 176 click 1
sleep 0.3
exit_question() {
    open_menu f
    xdotool key x
    new_window $known "$frame" "$palette" "$menu_popup"
}
box=$(exit_question)
focus_on "$box" "the question did not take the keys"
sleep 0.3
shot exit-question 0 0 700 570
xdotool key Escape
window_closed "$box" "the question did not take Escape"
focus_on "$frame" "the keys did not come back to the frame after the question"
kill -0 "$editor_pid" 2>/dev/null || fail "velledit exited although the question was cancelled"

# Still modified, so Exit asks again; No exits without saving.
box=$(exit_question)
focus_on "$box" "the question did not take the keys"
xdotool key n
for _ in $(seq 300); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$editor_pid" 2>/dev/null; then fail "velledit did not exit on No"; fi
wait "$editor_pid" || fail "velledit exited with an error"
ended "$editor_pid"
unsaved=$(tr -d '\r' <"$work/three.vlm" | grep -c '^: Crotchet ' || true)
(( unsaved == 3 )) || fail "No saved the score anyway ($unsaved crotchets)"
grep -q '^MakeBackups=1' <(tr -d '\r' <"$work/home/VELL.INI") || fail "settings not written"
echo "PASS: two failure boxes answered, $chords chords saved; $kept kept through Delete, Undo and Redo; Exit asked twice; $before dark pixels before the notes, $after after"
